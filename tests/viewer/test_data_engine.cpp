// The data engine: settings at construction, loading maps into the two
// slots, atoms, cavities, the peak list and its export, and the last map
// settings with their acceptance rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/core/data_engine.h"
#include "app/core/last_map_settings.h"
#include "app/core/pov_export.h"
#include "app/core/vrml_export.h"
#include "model_fixture.h"
#include "reader_fixture.h"

using dvz::CDVZDataEngine;
using dvztest::mapfixture;

namespace {

// An engine with the shipped defaults and its own config folder.
struct EngineFixture {
  explicit EngineFixture(const std::string& name) : dir(name) {}
  dvz::SettingsPaths paths() const { return {dvztest::viewershare(), dir.path / "config"}; }
  dvztest::ScratchDir dir;
};

}  // namespace

TEST(DataEngine, ConstructionReadsTheSettingsAndSeedsTheUserFiles) {
  EngineFixture f("engine_construct");
  {
    // The inner block ends the first engine before its Settings.txt is edited, and a second engine
    // then reads the edited file.
    CDVZDataEngine engine(f.paths());
    EXPECT_EQ(engine.ElementCount, 104);
    EXPECT_EQ(engine.Elements[103].elementSymbol, "Q");
    EXPECT_EQ(engine.Display.DisplayStyle, dvz::DisplaySettings{}.DisplayStyle);
    EXPECT_EQ(engine.Peaks->GetName(), "peaks");
    EXPECT_EQ(engine.SgSetup.symbol, "P1");
    EXPECT_EQ(engine.DataLoaded, 0);
    // Building the engine on an empty config folder writes Settings.txt there, and the edits below
    // start from that file.
    EXPECT_TRUE(std::filesystem::exists(f.dir.path / "config" / "Settings.txt"));
  }
  // The user's own settings win; the bond colour is read 0 to 255.
  std::string settings = f.dir.read("config/Settings.txt");
  // The replace count is the length of the searched text: 15 letters, two tabs and one digit make
  // 18, so only the value changes. If find returned npos, replace would throw std::out_of_range
  // and end the test.
  settings.replace(settings.find("BondsColorStyle\t\t0"), 18, "BondsColorStyle\t\t1");
  // Likewise, "Red", three tabs and ten characters make 16. find takes the first Red entry in the
  // file.
  settings.replace(settings.find("Red\t\t\t127.500000"), 16, "Red\t\t\t255.000000");
  f.dir.write("config/Settings.txt", settings);
  CDVZDataEngine engine(f.paths());
  EXPECT_EQ(engine.Display.BondsColorStyle, 1);
  // 255 on the 0 to 255 scale reads as 255 / 255 = 1.0, and an unedited 127.5 reads as 0.5.
  EXPECT_FLOAT_EQ(engine.Display.BondColor[0], 1.0f);
  EXPECT_FLOAT_EQ(engine.Display.BondColor[1], 0.5f);
  EXPECT_FLOAT_EQ(engine.Display.PrimaryLayerColor[2], 1.0f);
}

TEST(DataEngine, NoSettingsFilesAtAllGiveTheBuiltInDefaults) {
  dvztest::ScratchDir dir("engine_nofiles");
  // The share folder does not exist and the config folder is empty, so no element is read and the
  // display keeps a default-constructed DisplaySettings.
  CDVZDataEngine engine({dir.path / "noshare", dir.path / "config"});
  EXPECT_EQ(engine.ElementCount, 0);
  EXPECT_EQ(engine.Display.CylinderResolution, dvz::DisplaySettings{}.CylinderResolution);
  EXPECT_EQ(engine.Display.BondColor, dvz::DisplaySettings{}.BondColor);
  // Organic = 1 is the built-in default; later tests set 0 for atom mode and 1 for molecule mode.
  EXPECT_EQ(engine.Display.Organic, 1);
}

TEST(DataEngine, LoadingAFouMapFillsTheSlotAndExpandsTheStructure) {
  EngineFixture f("engine_fou");
  CDVZDataEngine engine(f.paths());
  // A peak is placed before any map is loaded, to show that a successful load empties the peak
  // list.
  engine.PickPosition = {1, 2, 3};
  engine.AddPeakAtPick();
  ASSERT_EQ(engine.Peaks->GetAtomCount(), 1);
  EXPECT_EQ(engine.Peaks->GetAtom(0)->label, "Q");  // labels are kept upper-cased
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  EXPECT_EQ(engine.Peaks->GetAtomCount(), 0);
  EXPECT_EQ(engine.DataLoaded, 1);
  EXPECT_EQ(engine.MapListsDirty, 1);
  EXPECT_EQ(engine.SgSetup.SgSetupFlag, 1);
  const dvz::DensityMap& map = *engine.Maps[0];
  EXPECT_FLOAT_EQ(map.minimum, 0.5f);
  EXPECT_FLOAT_EQ(map.maximum, 324.5f);
  // With minimum 0.5 and maximum 324.5 the range is 324, so the middle level is 0.5 + 0.4 × 324 =
  // 130.1.
  EXPECT_FLOAT_EQ(map.levels[1], 0.5f + 0.4f * 324.0f);
  // Slot 0 starts its levels blue; slot 1 starts them yellow, as the grid test below checks.
  EXPECT_EQ(map.levelColors[0], (dvz::Vec3{0, 0, 1}));
  // Molecule mode: the two atoms, as one generated molecule in the cell.
  EXPECT_TRUE(engine.Structures[0]->moleculeMode);
  EXPECT_FALSE(engine.Structures[0]->generatedMolecules.empty());
  // The elements of the engine reach the structure's atoms.
  EXPECT_EQ(engine.Structures[0]->inputMolecules[0]->GetAtom(1)->elementSymbol, "n");
}

// A map loaded only into slot 1 leaves slot 0 empty and skips the space-group setup and the cell
// filling, for a grid file and for a fou file alike.
TEST(DataEngine, SecondaryGridWithoutPrimaryIsNotExpanded) {
  EngineFixture f("engine_grd");
  CDVZDataEngine engine(f.paths());
  ASSERT_TRUE(engine.LoadGrdMap(mapfixture("xd3d.grd"), 1));
  EXPECT_FALSE(engine.Maps[0]);
  EXPECT_EQ(engine.SgSetup.SgSetupFlag, 0);
  EXPECT_TRUE(engine.Structures[1]->generatedMolecules.empty());
  EXPECT_EQ(engine.Structures[1]->GetCellAtomCount(), 0);
  EXPECT_EQ(engine.Maps[1]->levelColors[0], (dvz::Vec3{1, 1, 0}));
  // A secondary .fou map with no primary neither.
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 1));
  EXPECT_TRUE(engine.Structures[1]->generatedMolecules.empty());
  // Loaded as primary, the cell grid is expanded as a .fou map.
  ASSERT_TRUE(engine.LoadGrdMap(mapfixture("cellgrid.grd"), 0));
  // mapType 1 is the type the fou loader gives its maps; this grid file gets the same type here.
  EXPECT_EQ(engine.Maps[0]->mapType, 1);
}

TEST(DataEngine, PrimaryLoadAsksWhetherToCloseTheSecondary) {
  EngineFixture f("engine_ask");
  CDVZDataEngine engine(f.paths());
  std::vector<std::string> questions;
  bool answer = false;
  // The callback records each question as "title: text" and answers from a variable the test flips
  // later.
  engine.AskYesNo = [&](const std::string& title, const std::string& text) {
    questions.push_back(title + ": " + text);
    return answer;
  };
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  const std::size_t molecules = engine.Structures[0]->generatedMolecules.size();
  ASSERT_TRUE(engine.LoadGrdMap(mapfixture("xd2d.grd"), 1));
  // Neither load asks: the first had no secondary map to close, and the second is itself the
  // secondary.
  EXPECT_TRUE(questions.empty());
  // The secondary load expands the primary structure again, to the same contents.
  EXPECT_EQ(engine.Structures[0]->generatedMolecules.size(), molecules);
  EXPECT_TRUE(engine.Structures[1]->generatedMolecules.empty());
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  // Reloading slot 0 while slot 1 holds a map asks exactly once; the answer no keeps slot 1.
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Ask: The first map was closed. Do you want to close Second map too?");
  EXPECT_TRUE(engine.Maps[1]);
  answer = true;
  // The answer yes frees both the map and the structure of slot 1.
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  EXPECT_FALSE(engine.Maps[1]);
  EXPECT_FALSE(engine.Structures[1]);
}

TEST(DataEngine, FailuresReportAndReturnFalse) {
  EngineFixture f("engine_fail");
  dvztest::MessageRecorder messages;
  CDVZDataEngine engine(f.paths());
  // Atoms and cavities need a primary structure, so before any map both loads fail with the same
  // message.
  EXPECT_FALSE(engine.LoadZelkAtoms(mapfixture("atoms.m40")));
  EXPECT_EQ(messages.messages.back(), "Load data firstly.");
  EXPECT_FALSE(engine.LoadCavities(mapfixture("cavities.txt")));
  EXPECT_EQ(messages.messages.back(), "Load data firstly.");
  EXPECT_FALSE(engine.LoadGsasMap(f.dir.path / "none.fob", 0));
  EXPECT_EQ(messages.messages.back(), "Can't load data from file.");
  EXPECT_EQ(engine.DataLoaded, 0);
  // The slot stays empty, as it was.
  EXPECT_FALSE(engine.Maps[0]);
  EXPECT_FALSE(engine.Structures[0]);
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  // With a map loaded, a missing atom file now fails with the file message instead.
  EXPECT_FALSE(engine.LoadZelkAtoms(f.dir.path / "none.m40"));
  EXPECT_EQ(messages.messages.back(), "Can't load data from file.");
}

TEST(DataEngine, AnOpenThatFailsLeavesBothSlotsAndThePeaks) {
  // A file that does not read, or reads but whose structure does not fill
  // the cell, asks nothing about the secondary map and leaves both slots and
  // the peaks as they were: the same objects, exported to the same bytes.
  EngineFixture f("engine_failed_open");
  CDVZDataEngine engine(f.paths());
  int questions = 0;
  // The lambda returns true on every call, because the count is at least one after the increment.
  // Any question would therefore be counted and would also close the secondary map; the check that
  // the count stays at zero covers both effects.
  engine.AskYesNo = [&](const std::string&, const std::string&) { return ++questions > 0; };
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  ASSERT_TRUE(engine.LoadGrdMap(mapfixture("xd3d.grd"), 1));
  engine.AddPeakAtPick();
  // Raw pointers are kept so the checks below prove the slots still hold the very same objects,
  // not equal replacements.
  const std::array<const dvz::DensityMap*, 2> maps = {engine.Maps[0].get(), engine.Maps[1].get()};
  const dvz::CrystalStructure* primary = engine.Structures[0].get();
  // The grid is copied by value so its contents can be compared after each failed open.
  const std::vector<float> grid = engine.Maps[0]->grid;
  // Both scene files are written and their bytes joined, so any change to maps, structures or
  // peaks that reaches the output shows up as a string difference.
  auto exports = [&] {
    // The sixteen values form the 4 by 4 identity matrix, so the view adds no transformation.
    const dvz::SceneInputs scene = dvz::SceneOf(engine, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(dvz::WritePovRayScene(f.dir.path / "scene.pov", scene));
    EXPECT_TRUE(dvz::WriteVrmlScene(f.dir.path / "scene.wrl", scene));
    return f.dir.read("scene.pov") + f.dir.read("scene.wrl");
  };
  const std::string before = exports();
  const std::string cantload = "Can't load data from file.";
  struct Row {
    const char* what;
    std::function<bool()> open;
    std::vector<std::string> messages;  // the last ones, after what the reader says
  };
  const Row rows[] = {
      {"empty .fou", [&] { return engine.LoadFouMap(f.dir.write("empty.fou", ""), 0); }, {cantload}},
      {"no grid", [&] { return engine.LoadGrdMap(f.dir.write("broken.grd", "no grid\n"), 0); }, {cantload}},
      {"no GSAS map", [&] { return engine.LoadGsasMap(f.dir.path / "none.fob", 1); }, {cantload}},
      {"reads, does not fill",
       [&] { return engine.LoadFouMap(f.dir.write("bonds.fou", dvztest::overbondedfou()), 0); },
       {"There is more than 8000 bonds!", "FillInUnitCell returns false"}},
      {"atoms that stop halfway",
       [&] {
         return engine.LoadZelkAtoms(f.dir.write("half.m40", "2 0 0 0\nend\ns\ns\ns\nC9 1 1 1.0 0.1 0.2 0.3\n"));
       },
       {cantload}},
  };
  // Each row gets a fresh recorder, and every check repeats the state captured before the loop.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dvztest::MessageRecorder messages;
    EXPECT_FALSE(row.open());
    // Only the tail of the messages is compared, reading both lists from the end, because a reader
    // may report its own errors first.
    ASSERT_GE(messages.messages.size(), row.messages.size());
    EXPECT_TRUE(std::equal(row.messages.rbegin(), row.messages.rend(), messages.messages.rbegin()))
        << messages.messages.back();
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(engine.Maps[0].get(), maps[0]);
    EXPECT_EQ(engine.Maps[1].get(), maps[1]);
    EXPECT_EQ(engine.Structures[0].get(), primary);
    EXPECT_EQ(engine.Maps[0]->grid, grid);
    // The primary keeps the two input atoms of oblique.fou.
    EXPECT_EQ(engine.Structures[0]->inputMolecules[0]->GetAtomCount(), 2);
    EXPECT_EQ(engine.Peaks->GetAtomCount(), 1);
    EXPECT_EQ(exports(), before);
  }
  // One that loads replaces the slot, with the question, as before.
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  // This load asks once and the lambda answers yes, so slot 1 is closed, and the new primary
  // empties the peak list.
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(engine.Maps[1]);
  EXPECT_EQ(engine.Peaks->GetAtomCount(), 0);
}

TEST(DataEngine, ASecondaryOpenWhosePrimaryDoesNotFillLeavesBoth) {
  // The secondary open fills the primary structure again, here in molecule
  // mode where atom mode filled it: that fails, and the primary structure
  // stays as it was shown, the secondary slot empty.
  EngineFixture f("engine_failed_secondary");
  CDVZDataEngine engine(f.paths());
  // Organic = 0 is atom mode. In this mode the overbonded file fills the cell, although in
  // molecule mode it failed in the table above.
  engine.Display.Organic = 0;
  ASSERT_TRUE(engine.LoadFouMap(f.dir.write("bonds.fou", dvztest::overbondedfou()), 0));
  const dvz::CrystalStructure* primary = engine.Structures[0].get();
  ASSERT_EQ(primary->GetCellAtomCount(), 200);
  const std::size_t bonds = primary->cellBonds.size();
  // Switching to molecule mode before the secondary open makes the refill of the primary exceed
  // 8000 bonds.
  engine.Display.Organic = 1;
  dvztest::MessageRecorder messages;
  EXPECT_FALSE(engine.LoadFouMap(mapfixture("oblique.fou"), 1));
  // The whole message list is compared: the bond limit first, then the fill failure, and nothing
  // else.
  EXPECT_EQ(messages.messages, (std::vector<std::string>{"There is more than 8000 bonds!", "FillInUnitCell returns false"}));
  EXPECT_FALSE(engine.Maps[1]);
  EXPECT_FALSE(engine.Structures[1]);
  EXPECT_EQ(engine.Structures[0].get(), primary);
  EXPECT_FALSE(primary->moleculeMode);
  EXPECT_TRUE(primary->generatedMolecules.empty());
  EXPECT_EQ(primary->GetCellAtomCount(), 200);
  EXPECT_EQ(primary->cellBonds.size(), bonds);
  // In atom mode the secondary map loads, and the primary is filled anew.
  engine.Display.Organic = 0;
  // Back in atom mode the refill succeeds and gives the same 200 atoms and the same bond count as
  // the first fill.
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 1));
  EXPECT_EQ(engine.Structures[0]->GetCellAtomCount(), 200);
  EXPECT_EQ(engine.Structures[0]->cellBonds.size(), bonds);
}

TEST(DataEngine, AnElementFileWithoutElementsGivesWayToTheDefault) {
  // The user's atomar2.txt that yields no element record is named once and
  // left as it is; the shipped elements are read in its place. One record
  // is enough to be read as it stands.
  struct Row {
    const char* name;
    std::string text;
    int count;  // elements read; 104 are the shipped ones
  };
  // The first five rows hold no usable record and fall back to the 104 shipped elements; the last
  // row holds one tab-separated record, which is used alone.
  const Row rows[] = {
      {"empty", "", 104},
      {"header only", "Number COVR GRAR VDWR tolerance symbol weight R G B\n", 104},
      {"closed at once", "head\n-1 0 0 0 0 end 0 0 0 0\n", 104},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x01\n\x02\x03", 22), 104},
      {"numbers without symbols", "head\n1\n6 76.0 76.0 170.0 0.20\n7\n-1\n", 104},
      {"one element", "head\n1\t31\t31\t120\t0.2\tH\t1.008\t255\t255\t255\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh fixture, so each engine sees only this row's file.
    EngineFixture f("engine_elements");
    const std::filesystem::path user = f.dir.path / "config" / "atomar2.txt";
    // The config folder is made before the engine exists, so the user file is already there when
    // the engine seeds that folder.
    std::filesystem::create_directories(user.parent_path());
    f.dir.write("config/atomar2.txt", row.text);
    dvztest::MessageRecorder messages;
    CDVZDataEngine engine(f.paths());
    EXPECT_EQ(engine.ElementCount, row.count);
    // The user's file is compared byte for byte, to show the fallback does not rewrite it.
    EXPECT_EQ(dvztest::readtext(user), row.text);
    if (row.count == 1) {
      EXPECT_TRUE(messages.messages.empty());
      continue;
    }
    // The shipped table has C at index 5.
    EXPECT_EQ(engine.Elements[5].elementSymbol, "C");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "The element file " + user.string() +
                                        " holds no element record; the elements of " +
                                        (dvztest::viewershare() / "DefaultAtomar2.txt").string() + " are used.");
  }
}

TEST(DataEngine, AtomsAndCavitiesJoinThePrimaryStructure) {
  EngineFixture f("engine_atoms");
  CDVZDataEngine engine(f.paths());
  ASSERT_TRUE(engine.LoadGsasMap(mapfixture("linear.fob"), 0));
  EXPECT_EQ(engine.SgSetup.SgSetupFlag, 1);
  // Loading the GSAS map set the flag; it is cleared by hand so the atom load can be seen setting
  // it again.
  engine.SgSetup.SgSetupFlag = 0;
  ASSERT_TRUE(engine.LoadZelkAtoms(mapfixture("atoms.m40")));
  EXPECT_EQ(engine.SgSetup.SgSetupFlag, 1);
  EXPECT_EQ(engine.Structures[0]->inputMolecules[0]->GetAtomCount(), 6);
  ASSERT_TRUE(engine.LoadCavities(mapfixture("cavities.txt")));
  EXPECT_EQ(engine.Structures[0]->cellCavities.size(), 2u);
  // More than the 2000 cavities that a cell holds: refused, and the
  // structure keeps the cavities it had.
  std::string many;
  // Writes 2001 identical cavity lines, one past the limit of 2000.
  for (int k = 0; k < 2001; ++k) many += "0.1\t0.2 0.3 1.5 1 void\n";
  const dvz::CrystalStructure* before = engine.Structures[0].get();
  dvztest::MessageRecorder recorder;
  EXPECT_FALSE(engine.LoadCavities(f.dir.write("many.txt", many)));
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"There is more than 2000 cavities in unit cell!"});
  // The structure object and its two earlier cavities are unchanged, so the refused load altered
  // nothing.
  EXPECT_EQ(engine.Structures[0].get(), before);
  EXPECT_EQ(engine.Structures[0]->cellCavities.size(), 2u);
}

TEST(DataEngine, PeakListExportsFractionalAndStaysCartesian) {
  EngineFixture f("engine_peaks");
  CDVZDataEngine engine(f.paths());
  std::vector<dvz::Vec3> written;
  // The writer records the coordinates it is handed instead of writing a file.
  auto writer = [&](const std::filesystem::path&, const dvz::Molecule& peaks) {
    for (const auto& atom : peaks.atoms) written.push_back({atom->x, atom->y, atom->z});
    return true;
  };
  engine.PickPosition = {2.0f, 3.0f, 4.0f};
  engine.AddPeakAtPick();
  // Without a primary structure the peaks are written as they are.
  engine.ExportPeakList("peaks.dat", writer);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (dvz::Vec3{2, 3, 4}));
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("cartesian.fou"), 0));
  // The load emptied the peak list, so this adds the only peak again at the same pick position.
  engine.AddPeakAtPick();
  written.clear();
  engine.ExportPeakList("peaks.dat", writer);
  // The fractional coordinates of gemmi for (2, 3, 4) in the same cell.
  const auto rows = dvztest::expected("cartesian.fou");
  ASSERT_EQ(written.size(), 1u);
  // rows[0][2] and rows[0][4] are the reference values compared with the exported x and z.
  EXPECT_NEAR(written[0][0], std::stof(rows[0][2]), 1e-5f);
  EXPECT_NEAR(written[0][2], std::stof(rows[0][4]), 1e-5f);
  const dvz::Atom& peak = *engine.Peaks->GetAtom(0);
  // The engine's own peak is still Cartesian after the export.
  EXPECT_NEAR(peak.x, 2.0f, 1e-5f);
  EXPECT_NEAR(peak.z, 4.0f, 1e-5f);
}

TEST(LastMapSettings, WrittenForEachLoadedMap) {
  EngineFixture f("lastmap_write");
  CDVZDataEngine engine(f.paths());
  // With no map loaded nothing is saved, and no file appears.
  engine.SaveLastMapSettings();
  EXPECT_FALSE(std::filesystem::exists(f.dir.path / "config" / "LastMapSetting.txt"));
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  // MapMode returns an assignable reference per slot.
  engine.MapMode(0) = 2;
  engine.SurfaceLikeLines[0] = 1;
  engine.Maps[0]->levels = {1.5f, 2.25f, 300};
  engine.Maps[0]->levelVisible = {1, 0, 1};
  engine.Maps[0]->is2D = 1;
  engine.Maps[0]->section2D = 3;
  engine.SaveLastMapSettings();
  // The expected file is a fixed two-line header and a blank line, then one block per loaded map
  // with tab-aligned keys and floats printed to six decimals.
  const std::string header = "\t\t-- DVZ Last Map settings --\t\t\n\t\t     -- generated by DVZ --\t\t\t\n\n";
  EXPECT_EQ(f.dir.read("config/LastMapSetting.txt"),
            header +
                "Map_NB:\t\t\t\t0\nMap_Mode:\t\t\t2\nReverse_normals:\t\t0\nSurface_like_lines:\t\t1\n"
                "Map_limits:\t\t\t1.500000, 2.250000, 300.000000\nMap_visibility:\t\t\t1, 0, 1\n2DMap:\t\t\t\t1, 3\n");
  ASSERT_TRUE(engine.LoadGrdMap(mapfixture("xd3d.grd"), 1));
  engine.SaveLastMapSettings();
  // Once slot 1 holds a map, the saved file also carries a block numbered 1.
  EXPECT_NE(f.dir.read("config/LastMapSetting.txt").find("Map_NB:\t\t\t\t1\n"), std::string::npos);
}

TEST(LastMapSettings, AcceptanceTable) {
  // The map of oblique.fou: values 0.5 to 324.5, five sections.
  struct Case {
    const char* name;
    std::array<float, 3> levels;
    int height;
    bool levelsapplied;
    bool heightapplied;
    const char* message;  // start of the message, or empty
  };
  // Levels must lie within 0.5 to 324.5, ends included, and the height within 0 to 4 for five
  // sections. A bad level rejects the whole block, height included, with one message; a bad height
  // rejects only the height.
  const Case cases[] = {
      {"inside", {1, 2, 3}, 2, true, true, ""},
      {"level at the maximum", {0.5f, 2, 324.5f}, 0, true, true, ""},
      {"level above the maximum", {1, 2, 324.6f}, 0, false, false, "Can't load previous map settings"},
      {"level below the minimum", {0.4f, 2, 3}, 0, false, false, "Can't load previous map settings"},
      {"last section", {1, 2, 3}, 4, true, true, ""},
      {"height equal to the sections", {1, 2, 3}, 5, true, false, "Can't load previous map 'Height'"},
      {"negative height", {1, 2, 3}, -1, true, false, "Can't load previous map 'Height'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f("lastmap_table");
    dvz::MapSettingBlock block{0, 1, 1, 1, c.levels, {0, 1, 0}, 1, c.height};
    std::filesystem::create_directories(f.dir.path / "config");
    ASSERT_TRUE(dvz::WriteLastMapSettings(f.dir.path / "config" / "LastMapSetting.txt", {block}));
    CDVZDataEngine engine(f.paths());
    // The last map settings are read on load only when this display flag is set.
    engine.Display.LoadMapSettings = 1;
    dvztest::MessageRecorder messages;
    ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
    const dvz::DensityMap& map = *engine.Maps[0];
    EXPECT_EQ(map.levels == c.levels, c.levelsapplied);
    // Applied settings show in the mode, the normals and the visibility of level 0; a rejected
    // block leaves mode 0, normals 0 and the level visible.
    EXPECT_EQ(engine.MapMode(0), c.levelsapplied ? 1 : 0);
    EXPECT_EQ(engine.ReverseNormals[0], c.levelsapplied ? 1 : 0);
    EXPECT_EQ(map.levelVisible[0], c.levelsapplied ? 0 : 1);
    EXPECT_EQ(map.is2D, c.heightapplied ? 1 : 0);
    EXPECT_EQ(map.section2D, c.heightapplied ? c.height : 0);
    // An empty expected message is recognised by its first character.
    if (*c.message == '\0') {
      EXPECT_TRUE(messages.messages.empty());
    } else {
      ASSERT_EQ(messages.messages.size(), 1u);
      // rfind with start position 0 is a starts-with test.
      EXPECT_EQ(messages.messages[0].rfind(c.message, 0), 0u);
    }
  }
}

TEST(LastMapSettings, MapModeOutsideItsValuesReadsAsContourLines) {
  // The stored modes 7, -1 and INT_MAX fall outside the accepted values and read as 0, while 3 is
  // kept; the levels are applied in every case.
  for (const auto& [stored, taken] : {std::pair{7, 0}, {-1, 0}, {2147483647, 0}, {3, 3}}) {
    SCOPED_TRACE(stored);
    EngineFixture f("lastmap_mode");
    std::filesystem::create_directories(f.dir.path / "config");
    const dvz::MapSettingBlock block{0, stored, 0, 0, {1, 2, 3}, {1, 1, 1}, 0, 0};
    ASSERT_TRUE(dvz::WriteLastMapSettings(f.dir.path / "config" / "LastMapSetting.txt", {block}));
    CDVZDataEngine engine(f.paths());
    engine.Display.LoadMapSettings = 1;
    // The mode is set to 2 first, so reading 0 afterwards shows the stored value replaced it.
    engine.MapMode(0) = 2;
    ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
    EXPECT_EQ(engine.MapMode(0), taken);
    EXPECT_EQ(engine.Maps[0]->levels, (std::array<float, 3>{1, 2, 3}));
  }
}

TEST(LastMapSettings, SecondarySlotNeedsItsOwnBlock) {
  EngineFixture f("lastmap_secondary");
  CDVZDataEngine engine(f.paths());
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 0));
  engine.Maps[0]->levels = {5, 6, 7};
  engine.SaveLastMapSettings();  // one block, for slot 0
  ASSERT_TRUE(engine.LoadFouMap(mapfixture("oblique.fou"), 1));
  const auto before = engine.Maps[1]->levels;
  // The file holds only slot 0's block, so loading slot 1 finds nothing and leaves its levels.
  engine.LoadLastMapSettings(1);
  EXPECT_EQ(engine.Maps[1]->levels, before);
  engine.Maps[0]->levels = {1, 1, 1};
  engine.LoadLastMapSettings(0);
  EXPECT_EQ(engine.Maps[0]->levels, (std::array<float, 3>{5, 6, 7}));
  // Two blocks: the secondary one is found after the primary one.
  engine.Maps[1]->levels = {8, 9, 10};
  // Saving now writes blocks for both slots, slot 1's after slot 0's.
  engine.SaveLastMapSettings();
  engine.Maps[1]->levels = before;
  engine.LoadLastMapSettings(1);
  EXPECT_EQ(engine.Maps[1]->levels, (std::array<float, 3>{8, 9, 10}));
  // Without the file nothing changes.
  std::filesystem::remove(f.dir.path / "config" / "LastMapSetting.txt");
  // With the file gone, the levels set before the last save stay.
  engine.LoadLastMapSettings(1);
  EXPECT_EQ(engine.Maps[1]->levels, (std::array<float, 3>{8, 9, 10}));
}

TEST(DataEngine, RestraintExportComputesBondsOfThePrimaryMolecules) {
  EngineFixture f("engine_restraints");
  CDVZDataEngine engine(f.paths());
  int calls = 0;
  auto writer = [&](const std::filesystem::path& path, const dvz::CrystalStructure& s) {
    ++calls;
    EXPECT_EQ(path, "restr.txt");
    EXPECT_EQ(&s, engine.Structures[0].get());
    return true;
  };
  engine.ExportZelkRestraints("restr.txt", writer);
  // With no structure loaded, the writer is not called and there are no restraints.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(engine.HasRestraints());
  // Two oxygens 1.2 Angstrom apart in a cubic cell of 10 Angstrom; 3
  // Angstrom apart they are not bonded and there is nothing to restrain.
  auto oxygens = [](const char* x2) {
    // The oxygens sit at x = 0.10 and x2 in a cell of edge 10: x2 = 0.40 puts them (0.40 − 0.10) ×
    // 10 = 3.0 apart, and x2 = 0.22 puts them 0.12 × 10 = 1.2 apart.
    return "t\nt\n10\n0\n0\n0\n10\n0\n0\n0\n10\n0\n0\n0\nc\n10\n10\n10\n1.5707963268\n1.5707963268\n1.5707963268\na\n"
           "0\n1\n1\n0\n0\n1\n1\n0\n0\n1\n1\n0\ns\n2\n2\n1\ns\ns\n1\n2\n3\n4\natoms\n2\n14\n"
           "O1\n8\n1\nx\n0.10\n0.1\n0.1\n0\n0\n0\n0\n0\n0\n0\n"
           "O2\n8\n1\nx\n" + std::string(x2) + "\n0.1\n0.1\n0\n0\n0\n0\n0\n0\n0\n";
  };
  ASSERT_TRUE(engine.LoadFouMap(f.dir.write("apart.fou", oxygens("0.40")), 0));
  EXPECT_FALSE(engine.HasRestraints());
  ASSERT_TRUE(engine.LoadFouMap(f.dir.write("o2.fou", oxygens("0.22")), 0));
  EXPECT_TRUE(engine.HasRestraints());
  // All bonds are cleared first, so those found after the export must have been computed again,
  // each 1.2 long.
  for (auto& molecule : engine.Structures[0]->generatedMolecules) molecule->bonds.clear();
  engine.ExportZelkRestraints("restr.txt", writer);
  EXPECT_EQ(calls, 1);
  std::size_t bonds = 0;
  for (auto& molecule : engine.Structures[0]->generatedMolecules)
    for (const dvz::Bond& bond : molecule->bonds) {
      ++bonds;
      EXPECT_NEAR(bond.length, 1.2f, 1e-4f);
    }
  EXPECT_GE(bonds, 1u);
}
