// The viewer's command line: cutting into tokens, the options in their
// order, files into the two slots, the walk's early ends and the levels set last.
#include <gtest/gtest.h>

#include <sstream>

#include "app/core/command_line.h"
#include "model_fixture.h"
#include "reader_fixture.h"

using dvz::CDVZDataEngine;

namespace {

// An engine, a scratch folder holding copies of the map fixtures, and the
// output of one command line.
struct CommandLineFixture {
  explicit CommandLineFixture(const std::string& name)
      : dir(name), engine({dvztest::viewershare(), dir.path / "config"}) {
    for (const char* file : {"oblique.fou", "cartesian.fou", "xd3d.grd", "linear.fob", "linear.EXP"})
      std::filesystem::copy_file(dvztest::mapfixture(file), dir.path / file);
  }
  std::string run(const std::string& text) {
    std::ostringstream out;
    dvz::ReadCommandLine(text, engine, mode, out);
    return out.str();
  }
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  dvztest::ScratchDir dir;
  CDVZDataEngine engine;
  int mode = 0;
  dvztest::MessageRecorder messages;
};

}  // namespace

TEST(CommandLine, Tokens) {
  using V = std::vector<std::string>;
  EXPECT_EQ(dvz::CutCommandLine("  \t "), V{});
  EXPECT_EQ(dvz::CutCommandLine(" -s  a.fou\t"), (V{"-s", "a.fou"}));
  EXPECT_EQ(dvz::CutCommandLine("\"c:\\my folder\\map1.fou\" -i"), (V{"c:\\my folder\\map1.fou", "-i"}));
  // A tab inside a token belongs to it; an unclosed quote gives an empty token.
  EXPECT_EQ(dvz::CutCommandLine("a\tb c"), (V{"a\tb", "c"}));
  EXPECT_EQ(dvz::CutCommandLine("-v \"my map.fou x"), (V{"-v", "", "my", "map.fou", "x"}));
}

TEST(CommandLine, OptionsAndTheirOutput) {
  struct Case {
    const char* line;
    const char* output;  // after the first line
  };
  const Case cases[] = {
      {"", ""},
      {"-s", "-s: ActualDisplayMode=StereoHW\n"},
      {"dvz.exe -v", "-v: ActualDisplayMode=StereoVertical\n"},
      {"-lcp 1 2", "-lcp: primary map settings\nNot enought arguments!\n"},
      {"-lcs 1 2 3", ""},
      {"-color bg 0 0", "Not enought arguments!\n"},
      {"-uca", "-uca [0|1] unit cell axes visibility; 1=visible, 0=hidden\nNot enought arguments!\n"},
      {"-uca 0", "-uca [0|1] unit cell axes visibility; 1=visible, 0=hidden\nunit cell axes disabled\n"},
      {"-color plevel1 255 0 0 -color bg 1 2 3 -color slevel3 0 127.5 9",
       "plevel1=255 0 0\nslevel3=0 127.5 9\n"},
      {"-eld_mode foo 2 -s", "unexpected argument for -eld_mode parameter: foo\n"},
      {"-eld_normals foo 1 -s", ""},
      {"-inorganic -organic", "-inorganic\n-organic\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandLineFixture f("cmd_options");
    EXPECT_EQ(f.run(c.line), std::string("reading command line: ") + c.line + "\n" + c.output);
  }
}

TEST(CommandLine, OptionsSetTheEngine) {
  CommandLineFixture f("cmd_values");
  const std::string out = f.run("-i -mds 7 -eld_line_style 2 -uca 5 -eld_normals sec -1 -eld_mode prim 2 -inorganic "
                                "-color slevel2 255 0 51 -color plevel9 1 1 1");
  EXPECT_EQ(f.mode, 2);
  EXPECT_EQ(f.engine.Display.DisplayStyle, 4);
  EXPECT_EQ(f.engine.Display.MapDisplayStyle, 0);
  EXPECT_EQ(f.engine.Display.UnitCellVisible, 1);
  EXPECT_NE(out.find("unit cell axes enabled\n"), std::string::npos);
  EXPECT_EQ(f.engine.ReverseNormals[1], 1);
  EXPECT_EQ(f.engine.MapMode(0), 2);
  EXPECT_EQ(f.engine.Display.Organic, 0);
  EXPECT_FLOAT_EQ(f.engine.Display.SecondaryLayerColor[3], 1.0f);
  EXPECT_FLOAT_EQ(f.engine.Display.SecondaryLayerColor[5], 0.2f);
  EXPECT_EQ(f.engine.Display.PrimaryLayerColor, dvz::DisplaySettings{}.PrimaryLayerColor);
  CommandLineFixture g("cmd_values_mds");
  g.run("-mds 5 -eld_line_style 1");
  EXPECT_EQ(g.engine.Display.DisplayStyle, 5);
  EXPECT_EQ(g.engine.Display.MapDisplayStyle, 1);
}

TEST(CommandLine, FilesGoToTheSlotsInOrder) {
  CommandLineFixture f("cmd_files");
  const std::string out = f.run("-lcp 1 2 3 " + f.path("oblique.fou") + " -color plevel2 0 0 0 \"" +
                                f.path("xd3d.grd") + "\" " + f.path("cartesian.fou") + " -lcs 7 8 999");
  ASSERT_TRUE(f.engine.Maps[0] && f.engine.Maps[1]);
  EXPECT_EQ(f.engine.Maps[0]->mapType, 0);
  EXPECT_EQ(f.engine.Maps[1]->mapType, 3);
  // The levels asked for are set after the loads, not limited to the range.
  EXPECT_EQ(f.engine.Maps[0]->levels, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(f.engine.Maps[1]->levels, (std::array<float, 3>{7, 8, 999}));
  // A colour given after a map reaches it.
  EXPECT_EQ(f.engine.Maps[0]->levelColors[1], (dvz::Vec3{0, 0, 0}));
  EXPECT_NE(out.find("this argument left: " + f.path("cartesian.fou") +
                     ". Try to read it as a file\nDVZ can read only two files. This file will be ignored...\n"),
            std::string::npos);
}

TEST(CommandLine, LoaderChosenByANameAnywhereInTheToken) {
  CommandLineFixture f("cmd_loaders");
  std::filesystem::copy_file(dvztest::mapfixture("cellgrid.grd"), f.dir.path / "x.grd.fou");
  std::filesystem::copy_file(dvztest::mapfixture("linear.fob"), f.dir.path / "gsas.bin");
  std::filesystem::copy_file(dvztest::mapfixture("linear.EXP"), f.dir.path / "gsas.exp");
  f.run(f.path("x.grd.fou") + " " + f.path("gsas.bin"));
  ASSERT_TRUE(f.engine.Maps[0] && f.engine.Maps[1]);
  EXPECT_EQ(f.engine.Maps[0]->mapType, 1);
  EXPECT_EQ(f.engine.Maps[1]->mapType, 0);
  EXPECT_FALSE(f.engine.Maps[1]->grid.empty());
}

TEST(CommandLine, WalkEndsEarlyAndFailedLoadsStillCount) {
  CommandLineFixture f("cmd_early");
  f.run(f.path("oblique.fou") + " -eld_mode foo 2 " + f.path("xd3d.grd"));
  EXPECT_TRUE(f.engine.Maps[0]);
  EXPECT_FALSE(f.engine.Maps[1]);
  // A file that cannot be read still takes slot 0; the next goes to slot 1.
  CommandLineFixture g("cmd_failed");
  g.run(g.path("none.fou") + " " + g.path("xd3d.grd") + " -lcp 1 2 3");
  EXPECT_EQ(g.messages.messages.back(), "Can't load data from file.");
  ASSERT_TRUE(g.engine.Maps[1]);
  EXPECT_EQ(g.engine.Maps[1]->mapType, 3);
  // Slot 0 stays empty, as the failed load found it.
  EXPECT_FALSE(g.engine.Maps[0]);
  EXPECT_FALSE(g.engine.Structures[0]);
}

TEST(CommandLine, AnErrorThatEndsTheWalkIsShownAsWell) {
  // The window of a viewer started from a desktop shows no standard output:
  // the error that leaves the map unloaded goes to a message box too.
  struct Case {
    const char* options;
    const char* error;  // nullptr: the map loads, nothing is shown
  };
  const Case cases[] = {
      {"-lcp 0.1", "Not enought arguments!"},
      {"-color bg 1", "Not enought arguments!"},
      {"-eld_mode xyz 1", "unexpected argument for -eld_mode parameter: xyz"},
      {"-lcp 0.1 0.2 0.3 -eld_mode sec 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    CommandLineFixture f("cmd_errors");
    const std::string out = f.run(c.options + std::string(" ") + f.path("oblique.fou"));
    if (c.error == nullptr) {
      EXPECT_TRUE(f.messages.messages.empty());
      EXPECT_TRUE(f.engine.Maps[0]);
    } else {
      EXPECT_EQ(f.messages.messages, std::vector<std::string>{c.error});
      EXPECT_NE(out.find(std::string(c.error) + "\n"), std::string::npos);
      EXPECT_FALSE(f.engine.Maps[0]);
    }
  }
}

TEST(CommandLine, HelpAndArgumentsCutBySystem) {
  CommandLineFixture f("cmd_help");
  const std::string out = f.run("-h");
  EXPECT_EQ(out.rfind("reading command line: -h\nDVZ cmd option:\n------------------------------------------\n", 0),
            0u);
  EXPECT_NE(out.find("\n-eld_mode [prim|sec] [0|1|2|3]  Map mode: 0=contour lines, 1=surface,\n"), std::string::npos);
  EXPECT_NE(out.find("\n-organic\t\t\t\t\t\tData type\n"), std::string::npos);
  EXPECT_NE(out.find("\n" + std::string(32, ' ') + "2=contour and surface, 3=off\n"), std::string::npos);
  EXPECT_NE(out.find("\ne.g. dvz.exe \"c:\\my folder\\map1.fou\"\n------------------------------------------\n"),
            std::string::npos);
  // Arguments the system has cut stay whole, blanks and all.
  std::filesystem::copy_file(f.dir.path / "oblique.fou", f.dir.path / "my map.fou");
  std::ostringstream text;
  dvz::ReadCommandLineArguments({"-s", f.path("my map.fou")}, f.engine, f.mode, text);
  EXPECT_EQ(f.mode, 1);
  ASSERT_TRUE(f.engine.Maps[0]);
  EXPECT_EQ(f.engine.Maps[0]->nx, 4);
}
