// Settings files: the shipped defaults against the built-in defaults and
// gemmi's element data, byte-exact round trips of every format, damaged
// files, and where the files are found and seeded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/core/settings_files.h"
#include "app/core/settings_paths.h"
#include "reader_fixture.h"
#include "run_oracle.h"

namespace {

std::filesystem::path shipped(const std::string& name) { return dvztest::viewershare() / name; }

}  // namespace

TEST(SettingsFiles, ShippedDefaultsAreTheBuiltInOnesAndRoundTrip) {
  dvztest::ScratchDir dir("settings_defaults");
  const dvz::DisplaySettings builtin;
  dvz::DisplayStyleValues style{};
  ASSERT_TRUE(dvz::ReadDisplayStyle(shipped("DefaultSettings.txt"), style));
  dvz::DisplaySettings read;
  read.BondColor = {0, 0, 0};
  dvz::TakeDisplayStyle(style, read);
  dvz::ColorValues colors{};
  ASSERT_TRUE(dvz::ReadColors(shipped("DefaultColors.txt"), colors));
  dvz::TakeColors(colors, read);
  EXPECT_EQ(read.DisplayStyle, builtin.DisplayStyle);
  EXPECT_EQ(read.BondColor, builtin.BondColor);
  EXPECT_EQ(read.ScaledFactor, builtin.ScaledFactor);
  EXPECT_EQ(read.MapCylinderSize, builtin.MapCylinderSize);
  EXPECT_EQ(read.LoadMapSettings, builtin.LoadMapSettings);
  EXPECT_EQ(read.PrimaryLayerColor, builtin.PrimaryLayerColor);
  EXPECT_EQ(read.SecondaryLayerColor, builtin.SecondaryLayerColor);
  EXPECT_EQ(read.BackgroundColor, builtin.BackgroundColor);
  // Written back from what was read, each file is the same to the byte.
  ASSERT_TRUE(dvz::WriteDisplayStyle(dir.path / "Settings.txt", style));
  EXPECT_EQ(dir.read("Settings.txt"), dvztest::readtext(shipped("DefaultSettings.txt")));
  ASSERT_TRUE(dvz::WriteColors(dir.path / "Colors.txt", colors));
  EXPECT_EQ(dir.read("Colors.txt"), dvztest::readtext(shipped("DefaultColors.txt")));
}

TEST(SettingsFiles, ResolutionsBeyondAnyDrawingAreHeld) {
  // A sphere of resolution n holds 2n(n + 1) vertices: 100000 would ask for
  // hundreds of GB when the scene is first drawn, 256 a few GB for 2000
  // atoms. Read as the bound, 24 for spheres and 16 for cylinders; below 3
  // (a flat sphere) as the default.
  dvztest::ScratchDir dir("settings_resolution");
  std::string text = dvztest::readtext(shipped("DefaultSettings.txt"));
  for (const auto& [from, to] : {std::pair{"BallResolution\t\t16.000000", "BallResolution\t\t100000"},
                                 std::pair{"CylinderResolution\t12.000000", "CylinderResolution\t1e30"},
                                 std::pair{"ScaledBallResolution\t20.000000", "ScaledBallResolution\t2"},
                                 std::pair{"MapCylinderResolution\t6.000000", "MapCylinderResolution\t256"}}) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), std::string(from).size(), to);
  }
  dvz::DisplayStyleValues style{};
  ASSERT_TRUE(dvz::ReadDisplayStyle(dir.write("Settings.txt", text), style));
  dvz::DisplaySettings display;
  dvz::TakeDisplayStyle(style, display);
  EXPECT_EQ(display.BallResolution, 24.0f);
  EXPECT_EQ(display.CylinderResolution, 16.0f);
  EXPECT_EQ(display.ScaledBallResolution, 20.0f);
  EXPECT_EQ(display.MapCylinderResolution, 16.0f);
}

TEST(SettingsFiles, ChoicesOutsideTheirValuesReadAsTheDefault) {
  // Each style and tick of the shipped file set to one value: what is none of
  // its values (a number beyond an int does not scan at all, and a value that
  // is not wholly an integer is none either) is read as the built-in default,
  // which the display-style dialog then writes back.
  dvztest::ScratchDir dir("settings_choices");
  const std::string shipped = dvztest::readtext(::shipped("DefaultSettings.txt"));
  struct Choice {
    const char* key;
    int dvz::DisplaySettings::*field;
    int last;
  };
  const Choice choices[] = {{"DisplayStyle", &dvz::DisplaySettings::DisplayStyle, 5},
                            {"BondsVisible", &dvz::DisplaySettings::BondsVisible, 1},
                            {"BondsColorStyle", &dvz::DisplaySettings::BondsColorStyle, 1},
                            {"MapDisplayStyle", &dvz::DisplaySettings::MapDisplayStyle, 1},
                            {"UnitCellVisible", &dvz::DisplaySettings::UnitCellVisible, 1},
                            {"Organic", &dvz::DisplaySettings::Organic, 1},
                            {"LoadMapSettings", &dvz::DisplaySettings::LoadMapSettings, 1}};
  const char* const values[] = {"2",   "-1",  "6",   "2147483647", "-2147483648", "99999999999", "1",
                                "0",   "1e50", "2.5", "1.0",        "0x1",         "1 0"};
  const dvz::DisplaySettings builtin;
  for (const char* value : values) {
    SCOPED_TRACE(value);
    std::string text = shipped;
    for (const Choice& c : choices) text = dvztest::withvalue(text, c.key, value);
    dvz::DisplayStyleValues style = dvz::DisplayStyleOf(builtin);
    ASSERT_TRUE(dvz::ReadDisplayStyle(dir.write("Settings.txt", text), style));
    dvz::DisplaySettings display;
    dvz::TakeDisplayStyle(style, display);
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    for (const Choice& c : choices) {
      const bool within = *end == '\0' && number >= 0 && number <= c.last;
      EXPECT_EQ(display.*c.field, within ? static_cast<int>(number) : builtin.*c.field) << c.key;
    }
    if (std::string(value) == "2") {
      ASSERT_TRUE(dvz::WriteDisplayStyle(dir.path / "back.txt", dvz::DisplayStyleOf(display)));
      const std::string back = dir.read("back.txt");
      EXPECT_NE(back.find("\nDisplayStyle\t\t2\n"), std::string::npos);
      EXPECT_EQ(back.substr(back.find("\nBondsVisible")), shipped.substr(shipped.find("\nBondsVisible")));
    }
  }
}

TEST(SettingsFiles, DisplayStyleRoundTripAndDamagedLines) {
  dvztest::ScratchDir dir("settings_style");
  dvz::DisplayStyleValues v{5, 0, 1.5f, 0.3f, 0.125f, 0.7f, 10, 8, 24, 1, 255, 12.5f, 0, 1, 2, 0.05f, 9, 0, 3, 0, 1};
  ASSERT_TRUE(dvz::WriteDisplayStyle(dir.path / "a.txt", v));
  const std::string text = dir.read("a.txt");
  // The layout: a key, its tabs and the value, one line each after four lines.
  EXPECT_NE(text.find("\nCylinderResolution\t8.000000\n"), std::string::npos);
  EXPECT_NE(text.find("\nRed\t\t\t255.000000\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 18), "LoadMapSettings\t1\n");
  dvz::DisplayStyleValues back{};
  ASSERT_TRUE(dvz::ReadDisplayStyle(dir.path / "a.txt", back));
  ASSERT_TRUE(dvz::WriteDisplayStyle(dir.path / "b.txt", back));
  EXPECT_EQ(dir.read("b.txt"), text);

  // Read by position with CR LF ends: a line that does not scan keeps its
  // value, and so do the lines missing at the end.
  std::string damaged;
  int line = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++line) {
    if (line == 22) break;  // up to UnitCellVisible
    damaged += (line == 7 ? std::string("BallSize\t\tbig") : text.substr(start, end - start)) + "\r\n";
  }
  dvz::DisplayStyleValues partial{};
  partial.BallSize = 7;
  partial.UnitCellLineSize = 4;
  ASSERT_TRUE(dvz::ReadDisplayStyle(dir.write("c.txt", damaged), partial));
  EXPECT_EQ(partial.BallSize, 7.0f);
  EXPECT_EQ(partial.LineSize, 1.5f);
  EXPECT_EQ(partial.Red, 255.0f);
  EXPECT_EQ(partial.MapCylinderResolution, 9.0f);
  EXPECT_EQ(partial.UnitCellLineSize, 4.0f);
  EXPECT_FALSE(dvz::ReadDisplayStyle(dir.path / "none.txt", partial));
}

TEST(SettingsFiles, ColorsRoundTripAndDamagedLine) {
  dvztest::ScratchDir dir("settings_colors");
  dvz::ColorValues colors{};
  for (int n = 0; n < 7; ++n) colors[n] = {n * 10.0f, 255.0f - n, 0.5f * n};
  ASSERT_TRUE(dvz::WriteColors(dir.path / "Colors.txt", colors));
  const std::string text = dir.read("Colors.txt");
  EXPECT_NE(text.find("\nSecondaryLayer1Color\t\t40.00\t251.00\t2.00\n"), std::string::npos);
  dvz::ColorValues back{};
  ASSERT_TRUE(dvz::ReadColors(dir.path / "Colors.txt", back));
  EXPECT_EQ(back, colors);
  std::string damaged = text;
  damaged.replace(damaged.find("30.00"), 5, "x");
  back[3] = {1, 2, 3};
  ASSERT_TRUE(dvz::ReadColors(dir.write("d.txt", damaged), back));
  EXPECT_EQ(back[3], (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(back[4], colors[4]);
}

TEST(SettingsFiles, ColourComponentsAreHeldToTheirRange) {
  // The bond colour of Settings.txt and every colour of Colors.txt: a
  // component below 0 is 0 and one above 255 is 255; text, and a number
  // beyond a float, keep the default.
  dvztest::ScratchDir dir("settings_colour_range");
  const std::pair<const char*, float> rows[] = {{"-5", 0},      {"3.4e38", 1},  {"300", 1},      {"1e39", 0.5f},
                                                {"-inf", 0.5f}, {"inf", 0.5f},  {"127.5", 0.5f}, {"255", 1},
                                                {"0", 0},       {"nan", 0.5f},  {"grey", 0.5f}};
  const dvz::DisplaySettings builtin;
  ASSERT_EQ(builtin.BondColor, (dvz::Vec3{0.5f, 0.5f, 0.5f}));
  for (const auto& [value, held] : rows) {
    SCOPED_TRACE(value);
    std::string text = dvztest::readtext(shipped("DefaultSettings.txt"));
    for (const char* key : {"Red", "Green", "blue"}) text = dvztest::withvalue(text, key, value);
    dvz::DisplayStyleValues style = dvz::DisplayStyleOf(builtin);
    ASSERT_TRUE(dvz::ReadDisplayStyle(dir.write("Settings.txt", text), style));
    dvz::DisplaySettings display;
    dvz::TakeDisplayStyle(style, display);
    EXPECT_EQ(display.BondColor, (dvz::Vec3{held, held, held}));

    std::string colors = dvztest::readtext(shipped("DefaultColors.txt"));
    const std::string background = "BackgroundColor\t\t\t0.00\t0.00\t0.00";
    ASSERT_NE(colors.find(background), std::string::npos);
    colors.replace(colors.find(background), background.size(),
                   std::string("BackgroundColor\t\t\t") + value + "\t" + value + "\t" + value);
    dvz::ColorValues read = dvz::ColorsOf(display);
    read[0] = {127.5f, 127.5f, 127.5f};
    ASSERT_TRUE(dvz::ReadColors(dir.write("Colors.txt", colors), read));
    dvz::TakeColors(read, display);
    EXPECT_EQ(display.BackgroundColor, (dvz::Vec3{held, held, held}));
  }
}

TEST(SettingsFiles, ShippedElementsAgreeWithGemmi) {
  const auto result = dvztest::runoracle("default_elements_gemmi.py", {shipped("DefaultAtomar2.txt").string()});
  EXPECT_EQ(result.status, 0) << result.output;
}

TEST(SettingsFiles, ElementFileForTheEngineAndThePeriodicTable) {
  dvztest::ScratchDir dir("settings_elements");
  std::array<dvz::ElementRecord, dvz::MAXELEMENTS> records{};
  int count = 0;
  ASSERT_TRUE(dvz::ReadElementRecords(shipped("DefaultAtomar2.txt"), records, count));
  EXPECT_EQ(count, 104);
  EXPECT_EQ(records[5].elementSymbol, "C");
  EXPECT_FLOAT_EQ(records[5].covalentRadius, 0.76f);
  EXPECT_FLOAT_EQ(records[5].vdwRadius, 1.70f);
  EXPECT_FLOAT_EQ(records[7].red, 1.0f);
  EXPECT_FLOAT_EQ(records[7].green, 13.0f / 255);
  EXPECT_FLOAT_EQ(records[0].bondTolerance, 0.2f);

  // Load default, then Save properties with the default file as template:
  // the same file again.
  dvz::PeriodicEntries entries{};
  ASSERT_TRUE(dvz::LoadDefaultElements(shipped("DefaultAtomar2.txt"), entries));
  EXPECT_FLOAT_EQ(entries[6].GRAR, 0.76f);
  ASSERT_TRUE(dvz::SaveElementFile(shipped("DefaultAtomar2.txt"), dir.path / "atomar2.txt", entries));
  EXPECT_EQ(dir.read("atomar2.txt"), dvztest::readtext(shipped("DefaultAtomar2.txt")));

  // Entries taken from the engine carry GRAR -1, written as -100.0; a
  // changed colour comes back to the engine.
  dvz::PeriodicEntries fromengine{};
  dvz::PeriodicEntriesFromRecords(records, count, fromengine);
  EXPECT_EQ(fromengine[6].GRAR, -1.0f);
  fromengine[6].red = 10;
  ASSERT_TRUE(dvz::SaveElementFile(shipped("DefaultAtomar2.txt"), dir.path / "e.txt", fromengine));
  EXPECT_NE(dir.read("e.txt").find("\n6\t76.0\t-100.0\t170.0\t0.20\tC\t12.011000\t 10\t144\t144\n"), std::string::npos);
  dvz::PeriodicEntriesToRecords(fromengine, count, records);
  EXPECT_FLOAT_EQ(records[5].red, 10.0f / 255);

  // A value that is no finite number is read as text would be: carbon's
  // line, with any of them as its VDWR, gives no record, and no record holds it.
  const std::string carbon = "\n6\t76.0\t76.0\t170.0\t";
  const std::string text = dvztest::readtext(shipped("DefaultAtomar2.txt"));
  ASSERT_NE(text.find(carbon), std::string::npos);
  for (const char* vdwr : {"nan", "-nan", "inf", "1e39", "wide"}) {
    SCOPED_TRACE(vdwr);
    std::string damaged = text;
    damaged.replace(damaged.find(carbon), carbon.size(), "\n6\t76.0\t76.0\t" + std::string(vdwr) + "\t");
    ASSERT_TRUE(dvz::ReadElementRecords(dir.write("damaged.txt", damaged), records, count));
    EXPECT_EQ(count, 103);
    EXPECT_EQ(records[5].elementSymbol, "N");
    for (int k = 0; k < count; ++k) {
      const dvz::ElementRecord& r = records[static_cast<std::size_t>(k)];
      for (float value : {r.covalentRadius, r.vdwRadius, r.bondTolerance, r.weight, r.red, r.green, r.blue})
        EXPECT_TRUE(std::isfinite(value)) << r.elementSymbol;
    }
  }

  // A file without the closing line ends at its end.
  ASSERT_TRUE(dvz::ReadElementRecords(dir.write("short.txt", "head\n1\t31\t31\t120\t0.2\tH\t1.008\t255\t255\t255\n"),
                                      records, count));
  EXPECT_EQ(count, 1);
}

TEST(SettingsPaths, ConfigFolderFromTheEnvironmentAndSeeding) {
  dvztest::ScratchDir dir("settings_paths");
  const char* oldxdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = oldxdg ? oldxdg : "";
  setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
  dvz::SettingsPaths paths = dvz::StandardSettingsPaths(dir.path / "bin");
  EXPECT_EQ(paths.configDir, dir.path / "config" / "dvz");
  EXPECT_EQ(paths.shareDir, dir.path / "bin");
  // Installed: the defaults in share/dvz beside bin.
  std::filesystem::create_directories(dir.path / "share" / "dvz");
  EXPECT_EQ(dvz::StandardSettingsPaths(dir.path / "bin").shareDir, dir.path / "share" / "dvz");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    EXPECT_EQ(dvz::StandardSettingsPaths(dir.path / "bin").configDir,
              std::filesystem::path(home) / ".config" / "dvz");
  }
  if (oldxdg)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  // Seeding copies the missing files and keeps the user's own.
  paths.shareDir = shipped("");
  std::filesystem::create_directories(paths.configDir);
  dir.write("config/dvz/Colors.txt", "mine\n");
  dvz::SeedUserFiles(paths);
  EXPECT_EQ(dir.read("config/dvz/Settings.txt"), dvztest::readtext(shipped("DefaultSettings.txt")));
  EXPECT_EQ(dir.read("config/dvz/Colors.txt"), "mine\n");
  EXPECT_EQ(dvz::ReadableSettingsFile(paths, "atomar2.txt", "DefaultAtomar2.txt"), paths.user("atomar2.txt"));
  std::filesystem::remove(paths.user("atomar2.txt"));
  EXPECT_EQ(dvz::ReadableSettingsFile(paths, "atomar2.txt", "DefaultAtomar2.txt"), paths.shipped("DefaultAtomar2.txt"));
  // A folder in the file's place is not read as an empty element list.
  std::filesystem::create_directory(paths.user("atomar2.txt"));
  EXPECT_EQ(dvz::ReadableSettingsFile(paths, "atomar2.txt", "DefaultAtomar2.txt"), paths.shipped("DefaultAtomar2.txt"));
}
