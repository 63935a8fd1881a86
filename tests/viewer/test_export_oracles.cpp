// The scenes read by others: Debian's povray renders the POV-Ray scene with
// the shipped head as the view shows it on screen, and a VRML checker passes
// the VRML scene; both taken from the data engine as the export commands do.
// The restraint and peak exports of the engine through the real writers.
#include <gtest/gtest.h>

#include <sstream>

#include "app/core/data_engine.h"
#include "app/core/pov_export.h"
#include "app/core/vrml_export.h"
#include "export_fixture.h"
#include "formats/crystals_export.h"
#include "formats/restraints_export.h"
#include "reader_fixture.h"
#include "run_oracle.h"

namespace {

constexpr std::array<float, 16> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Render {
  int pixels = 0;
  float x = 0, y = 0;  // centre of the lit pixels, column and row from the top left
  float red = 0, green = 0, blue = 0;  // at the centre
};

// Renders the scene 32 x 24; skips the test without povray.
Render render(const std::filesystem::path& scene) {
  const auto result = dvztest::runoracle("povray_render.py", {scene.string()});
  if (result.status == 77) return {-1};
  EXPECT_EQ(result.status, 0) << result.output;
  Render r;
  std::istringstream in(result.output);
  std::string word;
  in >> word >> r.pixels >> word >> r.x >> r.y >> word >> r.red >> r.green >> r.blue;
  return r;
}

TEST(SceneOracles, PovRayRendersTheOrientationOnScreen) {
  // Carbon (grey) and oxygen (red) balls of radius 1 round (3, 3, 3), the
  // oxygen at larger x; nothing else is drawn.
  dvztest::TinyScene tiny(dvztest::viewershare());
  dvz::SceneInputs scene = tiny.scene;
  scene.Maps = {nullptr, nullptr};
  scene.Display.DisplayStyle = 3;
  scene.Display.BallSize = 1;
  scene.Display.BondsVisible = 0;
  scene.Display.UnitCellVisible = 0;
  const dvztest::ScratchDir scratch("export_render");
  const auto& dir = scratch.path;

  struct Case {
    const char* view;
    std::array<float, 16> modelView;
    bool right, top;  // where the balls appear
    bool redInFront;
  };
  const Case cases[] = {
      {"identity", IDENTITY, true, true, false},
      // 90 degrees about z: (3, 3) goes to (-3, 3).
      {"about z", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false, true, false},
      // 90 degrees about x: y goes to z, z to -y.
      {"about x", {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, true, false, false},
      // -90 degrees about y: x goes towards the viewer, so the oxygen is in front.
      {"about y", {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}, false, true, true},
  };
  for (const Case& c : cases) {
    scene.modelView = c.modelView;
    ASSERT_TRUE(dvz::WritePovRayScene(dir / "scene.pov", scene));
    const Render r = render(dir / "scene.pov");
    if (r.pixels < 0) GTEST_SKIP() << "povray is not installed";
    EXPECT_GT(r.pixels, 4) << c.view;
    EXPECT_EQ(r.x > 16, c.right) << c.view << " " << r.x;
    EXPECT_EQ(r.y < 12, c.top) << c.view << " " << r.y;
    if (c.redInFront) {
      EXPECT_GT(r.red, 2 * r.green) << c.view;
    }
  }
}

// An engine with the shipped defaults and a map with atoms in its primary
// slot; an oxygen 1.3 A along a and a hydrogen 1.09 A along -b join the
// carbon, so that there are bonds and an angle to restrain.
struct LoadedEngine {
  dvztest::ScratchDir dir{"export_engine"};
  dvz::CDVZDataEngine engine{dvz::SettingsPaths{dvztest::viewershare(), dir.path / "config"}};
  LoadedEngine() {
    EXPECT_TRUE(engine.LoadFouMap(dvztest::mapfixture("oblique.fou"), 0));
    dvz::CrystalStructure& s = *engine.Structures[0];
    s.AddAtomToMolecule("O1", 0.1f + 1.3f / 6, 0.2f, 0.3f, 0);
    s.AddAtomToMolecule("H1", 0.1f, 0.2f - 1.09f / 7, 0.3f, 0);
    EXPECT_TRUE(s.FillInUnitCell());
  }
};

TEST(SceneOracles, EngineScenesPassTheirReaders) {
  LoadedEngine loaded;
  dvz::CDVZDataEngine& engine = loaded.engine;
  engine.MapModeBlock[0] = 2;
  engine.Maps[0]->ComputeContours();
  engine.Maps[0]->BuildSurface(1);
  const auto path = loaded.dir.path;

  ASSERT_TRUE(dvz::WriteVrmlScene(path / "DVZ.wrl", dvz::SceneOf(engine, IDENTITY)));
  const auto checked = dvztest::runoracle("vrml_check.py", {(path / "DVZ.wrl").string()});
  EXPECT_EQ(checked.status, 0) << checked.output;

  ASSERT_TRUE(dvz::WritePovRayScene(path / "DVZ.pov", dvz::SceneOf(engine, IDENTITY)));
  const Render r = render(path / "DVZ.pov");
  if (r.pixels < 0) GTEST_SKIP() << "povray is not installed";
  EXPECT_GT(r.pixels, 0);
}

TEST(SceneOracles, ScenesParseWhateverTheElementTableHolds) {
  // The bundled benzene with an atom whose label has no letters, exported
  // with element tables that lack its elements, as scaled balls (which use
  // the radii by element) and bond halves: every colour and radius the
  // scenes use is declared, under a name, so that povray renders the scene
  // and the VRML checker passes it.
  struct Row {
    const char* what;
    std::string elements;  // the user's atomar2.txt
  };
  const Row rows[] = {
      {"one record", "Nr COVR GRAR VDWR Tol Symbol Weight R G B\n6 76.0 76.0 170.0 0.20 C 12.011 144 144 144\n"},
      {"symbols that name no atom",
       "head\n6 76.0 76.0 170.0 0.20 C 12.011 144 144 144\n1 31.0 31.0 120.0 0.20 H' 1.008 255 255 255\n"
       "2 28.0 28.0 140.0 0.20 {} 4.0026 217 255 255\n-1 0 0 0 0 X 0 0 0 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const dvztest::ScratchDir dir("export_elements");
    std::filesystem::create_directories(dir.path / "config");
    dir.write("config/atomar2.txt", row.elements);
    dvz::CDVZDataEngine engine{dvz::SettingsPaths{dvztest::viewershare(), dir.path / "config"}};
    ASSERT_TRUE(engine.LoadFouMap(dvztest::viewershare() / ".." / ".." / "examples" / "benzene.fou", 0));
    dvz::CrystalStructure& s = *engine.Structures[0];
    s.AddAtomToMoleculeCartesian("7", 3, 3, 0, 0);
    ASSERT_TRUE(s.FillInUnitCell());
    engine.Display.DisplayStyle = 5;
    engine.Display.BondsColorStyle = 0;
    const dvz::SceneInputs scene = dvz::SceneOf(engine, IDENTITY);
    ASSERT_TRUE(dvz::WritePovRayScene(dir.path / "scene.pov", scene));
    ASSERT_TRUE(dvz::WriteVrmlScene(dir.path / "scene.wrl", scene));
    EXPECT_EQ(dir.read("scene.pov").find("For  ="), std::string::npos);
    EXPECT_EQ(dir.read("scene.wrl").find("DEF  mat_ "), std::string::npos);
    const auto checked = dvztest::runoracle("vrml_check.py", {(dir.path / "scene.wrl").string()});
    EXPECT_EQ(checked.status, 0) << checked.output;
    const Render r = render(dir.path / "scene.pov");
    if (r.pixels < 0) GTEST_SKIP() << "povray is not installed";
    EXPECT_GT(r.pixels, 0);
  }
}

TEST(SceneOracles, ScenesRenderWhateverTheSettingsFileHolds) {
  // The bundled benzene with a user's Settings.txt whose bond colouring is
  // none of its two values (or whose style is none of its six): the scenes
  // the engine exports render and pass the VRML checker.
  const std::string shipped = dvztest::readtext(dvztest::viewershare() / "DefaultSettings.txt");
  struct Row {
    const char* key;
    const char* value;
  };
  const Row rows[] = {{"BondsColorStyle", "2"},
                      {"BondsColorStyle", "-1"},
                      {"BondsColorStyle", "2147483647"},
                      {"DisplayStyle", "7"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + row.value);
    const dvztest::ScratchDir dir("export_settings");
    std::filesystem::create_directories(dir.path / "config");
    dir.write("config/Settings.txt", dvztest::withvalue(shipped, row.key, row.value));
    dvz::CDVZDataEngine engine{dvz::SettingsPaths{dvztest::viewershare(), dir.path / "config"}};
    ASSERT_TRUE(engine.LoadFouMap(dvztest::viewershare() / ".." / ".." / "examples" / "benzene.fou", 0));
    const dvz::SceneInputs scene = dvz::SceneOf(engine, IDENTITY);
    ASSERT_TRUE(dvz::WritePovRayScene(dir.path / "scene.pov", scene));
    ASSERT_TRUE(dvz::WriteVrmlScene(dir.path / "scene.wrl", scene));
    const auto checked = dvztest::runoracle("vrml_check.py", {(dir.path / "scene.wrl").string()});
    EXPECT_EQ(checked.status, 0) << checked.output;
    const Render r = render(dir.path / "scene.pov");
    if (r.pixels < 0) GTEST_SKIP() << "povray is not installed";
    EXPECT_GT(r.pixels, 0);
  }
}

TEST(SceneOracles, ExportsThroughTheEngineLeaveTheModelAsItWas) {
  LoadedEngine loaded;
  dvz::CDVZDataEngine& engine = loaded.engine;
  const auto path = loaded.dir.path;
  const dvz::CrystalStructure& structure = *engine.Structures[0];
  ASSERT_FALSE(structure.generatedMolecules.empty());
  const auto bondsbefore = structure.generatedMolecules[0]->bondRecords.size();
  const std::string symbol = engine.Elements[0].elementSymbol;

  engine.ExportZelkRestraints(path / "restr1.txt", dvz::WriteZelkRestraints);
  ASSERT_TRUE(dvz::WritePovRayScene(path / "DVZ.pov", dvz::SceneOf(engine, IDENTITY)));
  ASSERT_TRUE(dvz::WriteVrmlScene(path / "DVZ.wrl", dvz::SceneOf(engine, IDENTITY)));
  engine.ExportZelkRestraints(path / "restr2.txt", dvz::WriteZelkRestraints);

  // Bonds along a and -b meet at 180 degrees less gamma (105).
  EXPECT_EQ(dvztest::readtext(path / "restr1.txt"),
            "distfix 1.300 0.001 O1 C1\ndistfix 1.090 0.001 H1 C1\nanglefix 75.000 0.01 H1 C1 O1\n");
  EXPECT_EQ(dvztest::readtext(path / "restr1.txt"), dvztest::readtext(path / "restr2.txt"));
  EXPECT_EQ(structure.generatedMolecules[0]->bondRecords.size(), bondsbefore);
  EXPECT_EQ(engine.Elements[0].elementSymbol, symbol);

  // The peaks leave as fractional coordinates and stay Cartesian.
  engine.PickPosition = {0, 0, 0};
  engine.AddPeakAtPick();
  engine.ExportPeakList(path / "newatoms.dat", dvz::WriteCrystalsPeaks);
  const auto lines = dvztest::readlines(path / "newatoms.dat");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("ATOM Q  1   X=", 0), 0u);
  EXPECT_EQ(engine.Peaks->GetAtom(0)->x, 0.0f);
}

}  // namespace
