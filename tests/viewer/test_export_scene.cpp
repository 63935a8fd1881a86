// The POV-Ray and VRML scene writers: what is written for which settings,
// the cell copies, the maps, the view matrix, the orientation of the VRML
// cylinders, and that exporting leaves the model as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/pov_export.h"
#include "app/core/vrml_export.h"
#include "export_fixture.h"
#include "model_fixture.h"

namespace {

using dvztest::countof;
using dvztest::readtext;
using dvztest::TinyScene;

// Writes the POV-Ray scene into a fresh scratch directory and returns its text. The directory
// lasts only until the text has been read. A failed write is recorded without stopping the test.
std::string writepov(const dvz::SceneInputs& scene, const std::string& name) {
  const dvztest::ScratchDir dir("export_" + name);
  const auto path = dir.path / "scene.pov";
  EXPECT_TRUE(dvz::WritePovRayScene(path, scene));
  return readtext(path);
}

// The same for the VRML writer.
std::string writevrml(const dvz::SceneInputs& scene, const std::string& name) {
  const dvztest::ScratchDir dir("export_" + name);
  const auto path = dir.path / "scene.wrl";
  EXPECT_TRUE(dvz::WriteVrmlScene(path, scene));
  return readtext(path);
}

// Every case leaves a primary slot empty while its secondary slot is filled, or leaves all four
// slots empty. Both writers must refuse it and create no file.
TEST(SceneExport, NothingToWriteMakesNoFile) {
  TinyScene tiny;
  struct Case {
    const char* what;
    std::array<const dvz::CrystalStructure*, 2> structures;
    std::array<const dvz::DensityMap*, 2> maps;
  };
  const Case cases[] = {
      {"empty slots", {nullptr, nullptr}, {nullptr, nullptr}},
      {"secondary structure only", {nullptr, tiny.structure.get()}, {tiny.map.get(), nullptr}},
      {"secondary map only", {tiny.structure.get(), nullptr}, {nullptr, tiny.map.get()}},
  };
  // One directory serves every case, so the checks that no file exists stay meaningful across the
  // loop.
  const dvztest::ScratchDir scratch("export_nothing");
  const auto& dir = scratch.path;
  for (const Case& c : cases) {
    // Each case starts from the full fixture scene; only the slots are replaced.
    dvz::SceneInputs scene = tiny.scene;
    scene.Structures = c.structures;
    scene.Maps = c.maps;
    EXPECT_FALSE(dvz::WritePovRayScene(dir / "scene.pov", scene)) << c.what;
    EXPECT_FALSE(dvz::WriteVrmlScene(dir / "scene.wrl", scene)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "scene.pov")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "scene.wrl")) << c.what;
  }
  // A map alone is a scene.
  dvz::SceneInputs maponly = tiny.scene;
  // With both structure slots empty but the fixture's primary map kept, the POV-Ray writer
  // succeeds and writes the map's 8 surface triangles.
  maponly.Structures = {nullptr, nullptr};
  EXPECT_EQ(countof(writepov(maponly, "maponly"), "smooth_triangle"), 8);
}

// The fixture is built on a fresh scratch directory that holds no head file. Both writers fail and
// report one message each, and the POV-Ray message names its head file.
TEST(SceneExport, MissingHeadFileLeavesTheOutputEmpty) {
  const dvztest::ScratchDir nohead("export_nohead");
  TinyScene tiny(nohead.path);
  // Gathers the messages reported while it exists into messages.
  dvztest::MessageRecorder messages;
  const dvztest::ScratchDir scratch("export_nohead_out");
  const auto& dir = scratch.path;
  EXPECT_FALSE(dvz::WritePovRayScene(dir / "scene.pov", tiny.scene));
  EXPECT_FALSE(dvz::WriteVrmlScene(dir / "scene.wrl", tiny.scene));
  // file_size would throw on a missing file, so these checks also show that each output is
  // created, and left empty, before the missing head stops the writer.
  EXPECT_EQ(std::filesystem::file_size(dir / "scene.pov"), 0u);
  EXPECT_EQ(std::filesystem::file_size(dir / "scene.wrl"), 0u);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_NE(messages.messages[0].find("DVZ_POVray_head.def"), std::string::npos);

  // An output that cannot be made is reported too.
  messages.messages.clear();
  TinyScene withhead;
  // A path inside a folder that does not exist makes the write fail and gives exactly one message.
  EXPECT_FALSE(dvz::WritePovRayScene(dir / "no such folder" / "scene.pov", withhead.scene));
  EXPECT_EQ(messages.messages.size(), 1u);
}

TEST(SceneExport, HeadFileIsCopiedUpToItsMarker) {
  TinyScene tiny;
  const std::string pov = writepov(tiny.scene, "head");
  // rfind from position 0 matches only at index 0, so this checks that the output starts with the
  // head's text, followed by the writer's own background line.
  EXPECT_EQ(pov.rfind("// test head\ncamera { location <0, 0, -22.5> look_at <0, 0, 0> }\nbackground {", 0), 0u);
  EXPECT_EQ(pov.find("not copied"), std::string::npos);
  // The marker is matched on its first 13 characters.
  const std::string vrml = writevrml(tiny.scene, "head");
  // The VRML output likewise starts with its head, up to the marker, before the first material
  // definition.
  EXPECT_EQ(vrml.rfind("#VRML V1.0 ascii\nSeparator {\nDEF  mat_H Material {\n", 0), 0u);
  EXPECT_EQ(vrml.find("not copied"), std::string::npos);
}

// Only the primary structure is kept and no map, so every cylinder and sphere comes from the cell
// and its two atoms.
TEST(SceneExport, EveryCellCopyIsShiftedAndHasItsEdges) {
  TinyScene tiny;
  dvz::SceneInputs scene = tiny.scene;
  scene.Maps = {nullptr, nullptr};
  scene.Structures = {tiny.structure.get(), nullptr};

  std::string pov = writepov(scene, "copies");
  // The default setup gives one cell: 12 edges and 2 atoms.
  EXPECT_EQ(countof(pov, "cellcylRadius pigment"), 12);
  EXPECT_EQ(countof(pov, "sphere {"), 2);

  scene.SgSetup.From = {0, 0, 0};
  scene.SgSetup.To = {1, 1, 1};
  pov = writepov(scene, "copies");
  // From 0 to 1 on each axis gives 2 × 2 × 2 = 8 copies: 8 × 12 = 96 edges and 8 × 2 = 16 spheres.
  EXPECT_EQ(countof(pov, "cellcylRadius pigment"), 96);
  EXPECT_EQ(countof(pov, "sphere {"), 16);
  // The carbon at (2.4, 3, 3) in copy (1, 0, 1) of the 6 A cube; the a axis
  // of copy (1, 1, 1) from (6, 6, 6) to (12, 6, 6).
  EXPECT_NE(pov.find("sphere {< 8.400000 , 3.000000 , 9.000000 > , AtomRadius pigment {color ColorForC}}"),
            std::string::npos);
  EXPECT_NE(pov.find("cylinder{< 6.000000, 6.000000, 6.000000 > , < 12.000000, 6.000000, 6.000000>, cellcylRadius "
                     "pigment {color rgb <1, 0, 0>}}"),
            std::string::npos);

  // The cell edges are a choice in POV-Ray and always there in VRML.
  scene.Display.UnitCellVisible = 0;
  // With the edges hidden, POV-Ray keeps only the #declare of the radius, while VRML still writes
  // all 96 edges with the cell material.
  EXPECT_EQ(countof(writepov(scene, "copies"), "cellcylRadius"), 1);  // its declaration
  EXPECT_EQ(countof(writevrml(scene, "copies"), "USE mat_Cell"), 96);
}

// Per style: the expected spheres, POV-Ray bond halves, and how often the given radius text
// appears. Style 0 writes nothing. Style 1 writes bonds alone, or nothing when they are hidden.
// Style 2 gives spheres the bond radius. Styles 3 and 4 use AtomRadius. Style 5 scales each
// element's radius, and only the carbon line is matched.
TEST(SceneExport, DisplayStyleChoosesAtomsAndBonds) {
  TinyScene tiny;
  struct Case {
    int style;
    int bondsVisible;
    int spheres;
    int bondhalves;  // POV-Ray cylinders of radius bondcylRadius
    const char* radius;  // of the spheres
    int withradius;
  };
  const Case cases[] = {
      {0, 1, 0, 0, "sphere", 0},
      {1, 1, 0, 2, "sphere", 0},
      {1, 0, 0, 0, "sphere", 0},
      {2, 1, 2, 2, "> , bondcylRadius pigment", 2},
      {3, 1, 2, 2, "> , AtomRadius pigment", 2},
      {4, 0, 2, 0, "> , AtomRadius pigment", 2},
      {5, 1, 2, 2, "> , AtomRadiusForC*ScaledFactor pigment {color ColorForC}}", 1},
  };
  for (const Case& c : cases) {
    dvz::SceneInputs scene = tiny.scene;
    scene.Display.DisplayStyle = c.style;
    scene.Display.BondsVisible = c.bondsVisible;
    // Mode 3 for both maps writes no map cylinders or triangles, as the maps test shows, so only
    // atoms, bonds and edges are counted.
    scene.MapMode = {3, 3, 0, 0};
    const std::string pov = writepov(scene, "style");
    EXPECT_EQ(countof(pov, "sphere {"), c.spheres) << c.style;
    EXPECT_EQ(countof(pov, ">, bondcylRadius pigment"), c.bondhalves) << c.style;
    // The cell edges do not depend on the style.
    EXPECT_EQ(countof(pov, "cellcylRadius pigment"), 12) << c.style;
    EXPECT_EQ(countof(pov, c.radius), c.withradius) << c.style;

    const std::string vrml = writevrml(scene, "style");
    // VRML defines the sphere shape once and reuses it. Two spheres give one definition and one
    // USE.
    EXPECT_EQ(countof(vrml, "Sphere {}"), c.spheres > 0 ? 1 : 0) << c.style;
    EXPECT_EQ(countof(vrml, "USE sphere"), c.spheres > 0 ? c.spheres - 1 : 0) << c.style;
    // Each VRML bond half has radius 0.08 and length 0.6, half of the 1.2 A bond from O to C.
    EXPECT_EQ(countof(vrml, "scaleFactor 0.080000 0.600000 0.080000"), c.bondhalves) << c.style;
  }
  dvz::SceneInputs scene = tiny.scene;
  scene.Display.DisplayStyle = 5;
  scene.Display.ScaledFactor = 0.5f;
  scene.Display.BallSize = 0.3f;
  // In style 5, POV-Ray declares the factor itself, while VRML scales each of the two spheres by
  // 0.3 × 0.5 = 0.15.
  EXPECT_NE(writepov(scene, "style").find("#declare ScaledFactor=0.500000;\n"), std::string::npos);
  EXPECT_EQ(countof(writevrml(scene, "style"), "scaleFactor 0.150000 0.150000 0.150000"), 2);
  scene.Display.DisplayStyle = 2;
  // Style 2 declares the atom radius equal to the bond radius, with three decimals.
  EXPECT_NE(writepov(scene, "style").find("#declare bondcylRadius=0.080;\n#declare AtomRadius=0.080;\n"),
            std::string::npos);
}

TEST(SceneExport, BondHalvesTakeTheColoursOfTheirAtoms) {
  TinyScene tiny;
  dvz::SceneInputs scene = tiny.scene;
  scene.MapMode = {3, 3, 0, 0};
  // The bond from O (3.6, 3, 3) to C (2.4, 3, 3) meets at (3, 3, 3).
  std::string pov = writepov(scene, "halves");
  EXPECT_NE(pov.find("cylinder{< 3.600000, 3.000000, 3.000000 > , < 3.000000, 3.000000, 3.000000>, bondcylRadius "
                     "pigment {color ColorForO}}\n"),
            std::string::npos);
  EXPECT_NE(pov.find("cylinder{< 2.400000, 3.000000, 3.000000 > , < 3.000000, 3.000000, 3.000000>, bondcylRadius "
                     "pigment {color ColorForC}}\n"),
            std::string::npos);
  std::string vrml = writevrml(scene, "halves");
  // A VRML half is placed at its own centre: (3.6 + 3) / 2 = 3.3 for O and (2.4 + 3) / 2 = 2.7 for
  // C.
  EXPECT_NE(vrml.find("USE mat_O\nSeparator {\nTransform {\ntranslation 3.300000 3.000000 3.000000\n"),
            std::string::npos);
  EXPECT_NE(vrml.find("USE mat_C\nSeparator {\nTransform {\ntranslation 2.700000 3.000000 3.000000\n"),
            std::string::npos);
  // The cylinder shape is defined once for all halves.
  EXPECT_EQ(countof(vrml, "DEF cylinder"), 1);

  // One colour: one cylinder a bond, each carrying the definition.
  scene.Display.BondsColorStyle = 1;
  scene.Display.BondColor = {0.25f, 0.5f, 0.75f};
  pov = writepov(scene, "halves");
  EXPECT_NE(pov.find("#declare bondsColor = color rgb <0.250000, 0.500000, 0.750000>;\n"), std::string::npos);
  EXPECT_EQ(countof(pov, "bondcylRadius pigment {color bondsColor}}"), 1);
  // Two copies along a give two bonds. Each bond's VRML cylinder uses the single-colour material
  // and carries its own cylinder definition.
  scene.SgSetup.To = {1, 0, 0};
  vrml = writevrml(scene, "halves");
  EXPECT_EQ(countof(vrml, "USE mat_bond"), 2);
  EXPECT_EQ(countof(vrml, "DEF cylinder"), 2);
  EXPECT_NE(vrml.find("DEF  mat_bond Material {\ndiffuseColor 0.250000 0.500000 0.750000\n"), std::string::npos);
}

TEST(SceneExport, CylindersOfLengthZeroAreLeftOut) {
  // A cell that has collapsed to a point: POV-Ray would stop at its edges.
  TinyScene tiny;
  // All eight corners at (1, 1, 1) leave every edge of length zero except those touched by the two
  // corners moved below.
  for (dvz::Atom& corner : tiny.structure->cornerAtoms) corner.x = corner.y = corner.z = 1;
  tiny.structure->cornerAtoms[1].x = 1.0000004f;  // equal once written with six decimals
  tiny.structure->cornerAtoms[2].x = 1.000001f;   // not equal
  dvz::SceneInputs scene = tiny.scene;
  const std::string pov = writepov(scene, "zero");
  // The three edges of corner 2: (0, 2), (2, 3) and (2, 6).
  EXPECT_EQ(countof(pov, "cellcylRadius pigment"), 3);
  // Two of corner 2's edges are written from corner 2 outwards; the third starts at corner 0.
  EXPECT_EQ(countof(pov, "cylinder{< 1.000001, 1.000000, 1.000000 > , < 1.000000, 1.000000, 1.000000>, "), 2);
  // VRML leaves out only what has no direction: corner 1's edges stay.
  EXPECT_EQ(countof(writevrml(scene, "zero"), "USE mat_Cell"), 6);
}

TEST(SceneExport, BondEndsOfUnknownElementsUseQ) {
  // A value of 0 or 5.0 gives Q, while 4.9 gives the table's Cl written in capitals.
  EXPECT_EQ(dvz::BondEndSymbol(TinyScene().elements, 0), "Q");
  EXPECT_EQ(dvz::BondEndSymbol(TinyScene().elements, 5.0f), "Q");
  EXPECT_EQ(dvz::BondEndSymbol(TinyScene().elements, 4.9f), "CL");
  EXPECT_EQ(dvz::SceneSymbol("ca"), "CA");
  // SceneSymbol writes capitals and keeps at most two characters, so "Uuo" becomes "UU".
  EXPECT_EQ(dvz::SceneSymbol("Uuo"), "UU");
}

TEST(SceneExport, MapsFollowTheirModesAndLevels) {
  TinyScene tiny;
  dvz::SceneInputs scene = tiny.scene;
  scene.Structures = {nullptr, nullptr};
  // A segment of length 0.001 is left out, one a little longer is kept.
  dvz::DensityMap& map = *tiny.map;
  // The first extra segment in level 0 is 0.001 long and the second 0.0015.
  map.LineMap3D.contourlines[0].push_back({5, 5, 5, 5.001f, 5, 5});
  map.LineMap3D.contourlines[0].push_back({5, 5, 5, 5.0015f, 5, 5});

  scene.MapMode = {0, 0, 0, 0};
  std::string pov = writepov(scene, "maps");
  // Mode 0 writes line cylinders only. The 37 include the 0.0015 segment but not the 0.001 one,
  // and no secondary-map names appear.
  EXPECT_EQ(countof(pov, "MapcylRadius}"), 37);
  EXPECT_EQ(countof(pov, "< 5.001500 , 5.000000 , 5.000000 >"), 1);
  EXPECT_EQ(countof(pov, "smooth_triangle"), 0);
  EXPECT_NE(pov.find("#declare Map0Level2Color= color rgb <1.000000, 0.000000,0.000000>;\n"), std::string::npos);
  EXPECT_EQ(pov.find("Map1Level"), std::string::npos);
  std::string vrml = writevrml(scene, "maps");
  EXPECT_EQ(countof(vrml, "USE mat_0"), 37);
  // Every VRML map segment uses the level material and radius 0.01.
  EXPECT_EQ(countof(vrml, "scaleFactor 0.010000 "), 37);
  EXPECT_EQ(vrml.find("mat_1"), std::string::npos);

  // A hidden level is not written; surfaces only in POV-Ray.
  map.levelVisible[1] = 0;
  scene.MapMode = {2, 0, 0, 0};
  pov = writepov(scene, "maps");
  // Mode 2 writes both lines and surfaces. Hiding level 1 drops 37 − 25 = 12 of the cylinders, and
  // the 8 triangles remain.
  EXPECT_EQ(countof(pov, "MapcylRadius}"), 25);
  EXPECT_EQ(countof(pov, "smooth_triangle"), 8);
  EXPECT_EQ(countof(writevrml(scene, "maps"), "USE mat_01"), 0);

  scene.MapMode = {3, 0, 0, 0};
  pov = writepov(scene, "maps");
  // Mode 3 writes neither the line union nor any triangle.
  EXPECT_EQ(pov.find("union {cylinder"), std::string::npos);
  EXPECT_EQ(pov.find("smooth_triangle"), std::string::npos);

  // The secondary map is written after the primary one with its own names.
  scene.Maps = {tiny.map.get(), tiny.map.get()};
  scene.MapMode = {3, 1, 0, 0};
  pov = writepov(scene, "maps");
  EXPECT_NE(pov.find("#declare Map1Level0Color"), std::string::npos);
  EXPECT_EQ(countof(pov, "pigment{color Map1Level0Color}}\n"), 1);
  EXPECT_EQ(countof(pov, "smooth_triangle"), 8);
  EXPECT_NE(writevrml(scene, "maps").find("DEF  mat_12 Material"), std::string::npos);
}

TEST(SceneExport, TheViewMatrixIsWrittenByColumns) {
  TinyScene tiny;
  dvz::SceneInputs scene = tiny.scene;
  // The entries 1 to 16 in order show which of them each format writes, and where.
  for (int i = 0; i < 16; ++i) scene.modelView[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  const std::string pov = writepov(scene, "matrix");
  // POV-Ray writes four rows of three, leaving out 4, 8, 12 and 16, then flips z with scale
  // <1,1,-1>.
  EXPECT_NE(pov.find("}\nmatrix <\n1.000000 , 2.000000 , 3.000000 ,\n5.000000 , 6.000000 , 7.000000 ,\n"
                     "9.000000 , 10.000000 , 11.000000 ,\n13.000000 , 14.000000 , 15.000000  \n>\nscale <1,1,-1>\n}\n"),
            std::string::npos);
  const std::string vrml = writevrml(scene, "matrix");
  // VRML writes all sixteen values in order, four to a line.
  EXPECT_NE(vrml.find("MatrixTransform {\nmatrix\t1.000000  2.000000  3.000000  4.000000\n"
                      "\t5.000000  6.000000  7.000000  8.000000\n\t9.000000  10.000000  11.000000  12.000000\n"
                      "\t13.000000  14.000000  15.000000  16.000000\n}\n"),
            std::string::npos);
  // The VRML scene closes with its final brace.
  EXPECT_EQ(vrml.back(), '}');
}

// Rotation by `angle` about `axis` (any length) applied to v.
dvz::Vec3 rotate(dvz::Vec3 axis, float angle, const dvz::Vec3& v) {
  // The axis is normalised first, so its length does not matter; only its direction does.
  const float n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (float& a : axis) a /= n;
  const float c = std::cos(angle), s = std::sin(angle);
  const float dot = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
  const dvz::Vec3 cross = {axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                           axis[0] * v[1] - axis[1] * v[0]};
  dvz::Vec3 r;
  // Rodrigues' formula: v cos θ + (k × v) sin θ + k (k · v)(1 − cos θ).
  for (int i = 0; i < 3; ++i) r[i] = v[i] * c + cross[i] * s + axis[i] * dot * (1 - c);
  return r;
}

TEST(SceneExport, VrmlCylindersPointFromPToQ) {
  const dvztest::ScratchDir scratch("export_cylinder");
  const auto& dir = scratch.path;
  // The directions cover +z and −z, the axes, a general direction, and one a hair away from −z,
  // where an axis built from a cross product with z is nearly zero.
  const dvz::Vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {1, 2, -2}, {1e-8f, 0, -1}};
  for (const dvz::Vec3& u : directions) {
    const dvz::Vec3 p = {1, 2, 3};
    // q lies 2 |u| from p along u.
    const dvz::Vec3 q = {p[0] + 2 * u[0], p[1] + 2 * u[1], p[2] + 2 * u[2]};
    {
      // The writer lives in its own block and is closed before the file is read back.
      dvz::TextWriter out(dir / "c.wrl");
      ASSERT_TRUE(dvz::WriteVrmlCylinder(out, "mat_C", p, q, 0.1f, false));
      out.close();
    }
    const std::string text = readtext(dir / "c.wrl");
    dvz::Vec3 axis, mid, scale;
    // sscanf returns 9 only when every fixed piece of text matched and all nine numbers were read.
    ASSERT_EQ(std::sscanf(text.c_str(),
                          "USE mat_C\nSeparator {\nTransform {\ntranslation %f %f %f\nrotation %f %f %f 3.1413\n}\n"
                          "Transform {\nrotation 1 0 0 1.57\nscaleFactor %f %f %f\n}\nUSE cylinder\n}\n\n",
                          &mid[0], &mid[1], &mid[2], &axis[0], &axis[1], &axis[2], &scale[0], &scale[1], &scale[2]),
              9);
    // The shape's axis y, turned as the two transforms turn it, lies along u.
    const dvz::Vec3 along = rotate(axis, 3.1413f, rotate({1, 0, 0}, 1.57f, {0, 1, 0}));
    const float n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(along[i], u[i] / n, 2e-3) << u[0] << " " << u[1] << " " << u[2];
      EXPECT_NEAR(mid[i], (p[i] + q[i]) / 2, 1e-5);
    }
    // The shape's y scale is the full length |q − p| = 2n.
    EXPECT_NEAR(scale[1], 2 * n, 1e-5);
  }
  dvz::TextWriter out(dir / "zero.wrl");
  // Equal ends give false and write nothing, so the file stays empty.
  EXPECT_FALSE(dvz::WriteVrmlCylinder(out, "mat_C", {1, 1, 1}, {1, 1, 1}, 0.1f, true));
  out.close();
  EXPECT_EQ(std::filesystem::file_size(dir / "zero.wrl"), 0u);
}

TEST(SceneExport, ExportingLeavesTheModelAsItWas) {
  TinyScene tiny;
  dvz::CrystalStructure& s = *tiny.structure;
  // Bonds are computed before the export, so the state kept below is what the export must not
  // disturb.
  for (auto& molecule : s.generatedMolecules) molecule->ComputeBondsAndAngles();
  const auto* molecule = s.generatedMolecules[0].get();
  // A copy of the records, to compare after the export.
  const auto records = molecule->bondRecords;
  const auto bondcount = molecule->bonds.size();
  const auto firstatom = molecule->atoms[0].get();

  tiny.scene.SgSetup.To = {1, 1, 1};
  const std::string pov = writepov(tiny.scene, "unchanged");
  const std::string vrml = writevrml(tiny.scene, "unchanged");
  // A second export of each kind gives the same text, so the first one left nothing behind that
  // changes later output.
  EXPECT_EQ(writepov(tiny.scene, "unchanged"), pov);
  EXPECT_EQ(writevrml(tiny.scene, "unchanged"), vrml);

  ASSERT_EQ(s.generatedMolecules.size(), 1u);
  EXPECT_EQ(s.generatedMolecules[0].get(), molecule);
  EXPECT_EQ(molecule->atoms[0].get(), firstatom);
  EXPECT_EQ(molecule->bonds.size(), bondcount);
  ASSERT_EQ(molecule->bondRecords.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(molecule->bondRecords[i].x1, records[i].x1);
  // The element table keeps its symbols as they were read.
  EXPECT_EQ(tiny.elements[3].elementSymbol, "Cl");
  EXPECT_NE(pov.find("#declare ColorForCL  ="), std::string::npos);
}

}  // namespace
