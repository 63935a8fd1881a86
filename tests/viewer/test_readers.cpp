// Map, atom and cavity readers against the fixtures of
// tests/oracles/write_viewer_maps.py (cells checked with gemmi) and small
// files written here for the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "formats/atom_files.h"
#include "formats/fou_map.h"
#include "formats/grid_file.h"
#include "formats/gsas_fourier_map.h"
#include "model_fixture.h"
#include "reader_fixture.h"

using dvz::CrystalStructure;
using dvz::DensityMap;
using dvztest::gridvalue;
using dvztest::mapfixture;

namespace {

// Checks the map is 4 x 3 x nz and that every point equals gridvalue(i, j, k). ASSERT_EQ returns
// from this void helper on a wrong size, so the loops never index outside the grid. The streamed
// i, j, k name the failing point.
void expectgrid(const DensityMap& map, int nz) {
  ASSERT_EQ(map.nx, 4);
  ASSERT_EQ(map.ny, 3);
  ASSERT_EQ(map.nz, nz);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < nz; ++k) EXPECT_FLOAT_EQ(map.at(i, j, k), gridvalue(i, j, k)) << i << j << k;
}

// Returns atom n of the first input molecule without a bounds check, so callers assert
// GetAtomCount before they use it.
const dvz::Atom& inputatom(const CrystalStructure& s, int n) { return *s.inputMolecules[0]->atoms[n]; }

// Computes the row-major 3 x 3 product, c[3r+k] = sum over m of a[3r+m] * b[3m+k]. For example,
// c[0] = a[0]b[0] + a[1]b[3] + a[2]b[6]. The zero start from c{} is needed because the inner loop
// only adds.
dvz::Mat3 product(const dvz::Mat3& a, const dvz::Mat3& b) {
  dvz::Mat3 c{};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 3; ++m) c[3 * r + k] += a[3 * r + m] * b[3 * m + k];
  return c;
}

// Allows 1e-5 per element because a float matrix times its float inverse misses the identity by
// rounding.
void expectidentity(const dvz::Mat3& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[3 * r + c], r == c ? 1.0f : 0.0f, 1e-5f);
}

}  // namespace

// A .fou with its own, non-identity matrix must keep that matrix, read its atoms as fractional,
// and take its 20-line atom records.
TEST(ReadFouMap, OwnMatrixKeepsItAndTakesAtomsAsFractional) {
  CrystalStructure s;
  DensityMap map;
  // Asserted so that no later check reads a map or structure left unfilled by a failed read.
  ASSERT_TRUE(dvz::ReadFouMap(mapfixture("oblique.fou"), &s, &map));
  EXPECT_EQ(map.mapType, 0);
  expectgrid(map, 5);
  EXPECT_FLOAT_EQ(map.axes[1].origin, -2.0f);
  EXPECT_FLOAT_EQ(map.axes[1].step, 0.25f);
  EXPECT_FLOAT_EQ(map.axes[2].step, 0.75f);
  EXPECT_FLOAT_EQ(s.cellLengths[2], 8.0f);
  // Radians in the file, degrees in the model.
  EXPECT_NEAR(s.cellAngles[0], 80.0f, 1e-4f);
  EXPECT_NEAR(s.cellAngles[2], 105.0f, 1e-4f);
  // Multiplying by the inverse checks that the inverse matches the kept matrix, not only that both
  // exist.
  expectidentity(product(s.orthogonalisation, s.inverseOrthogonalisation));
  EXPECT_NEAR(s.orthogonalisation[0], 6.0f, 1e-5f);
  EXPECT_FALSE(s.inputIsCartesian);
  // Records of 20 lines: the second atom is found after the first one's 6 extra lines.
  ASSERT_EQ(s.inputMolecules[0]->GetAtomCount(), 2);
  EXPECT_EQ(inputatom(s, 1).label, "N2");
  EXPECT_FLOAT_EQ(inputatom(s, 1).y, -0.25f);
  EXPECT_EQ(s.spaceGroupSymbol, "P1");
}

// With an identity matrix in the file, the atoms are Cartesian and the orthogonalisation is built
// from the cell instead.
TEST(ReadFouMap, IdentityMatrixMeansCartesianAtomsAndACellMatrix) {
  CrystalStructure s;
  DensityMap map;
  ASSERT_TRUE(dvz::ReadFouMap(mapfixture("cartesian.fou"), &s, &map));
  // The oracle rows hold the label in column 1 and x, y, z in columns 2 to 4, as the loop below
  // reads them.
  const auto rows = dvztest::expected("cartesian.fou");
  ASSERT_EQ(rows.size(), 2u);
  for (int n = 0; n < 2; ++n) {
    const dvz::Atom& atom = inputatom(s, n);
    EXPECT_EQ(atom.label, rows[n][1]);
    EXPECT_NEAR(atom.x, std::stof(rows[n][2]), 1e-5f);
    EXPECT_NEAR(atom.y, std::stof(rows[n][3]), 1e-5f);
    EXPECT_NEAR(atom.z, std::stof(rows[n][4]), 1e-5f);
  }
  // Element 2 is the first row's third entry; the expected value 14 cos 100 degrees is about
  // -2.431.
  EXPECT_NEAR(s.orthogonalisation[2], 14.0f * std::cos(100.0f * 3.14159265f / 180.0f), 1e-4f);
}

// The cell grid of the same fixture must give exactly the .fou values. The grid, mapMatrix and
// mapInverse are compared with EXPECT_EQ, with no tolerance.
TEST(ReadGridFile, CellGridGivesTheValuesOfTheFouMap) {
  CrystalStructure fs, gs;
  DensityMap fou, grd;
  ASSERT_TRUE(dvz::ReadFouMap(mapfixture("oblique.fou"), &fs, &fou));
  ASSERT_TRUE(dvz::ReadGridFile(mapfixture("cellgrid.grd"), &gs, &grd));
  EXPECT_EQ(grd.mapType, 1);
  EXPECT_EQ(grd.grid, fou.grid);
  EXPECT_FLOAT_EQ(gs.cellLengths[1], 12.0f);
  EXPECT_FLOAT_EQ(gs.cellAngles[1], 100.0f);
  // The map's matrices must be the very ones stored in the structure.
  EXPECT_EQ(grd.mapMatrix, gs.orthogonalisation);
  EXPECT_EQ(grd.mapInverse, gs.inverseOrthogonalisation);
  EXPECT_FLOAT_EQ(grd.axes[0].step, 0.1f);
  EXPECT_FLOAT_EQ(grd.axes[2].extra, 0.1f);
}

// Runs the same checks on the 3D and the 2D XD grid; only nz, the z step and the map type differ
// between the two.
TEST(ReadGridFile, XdGridsIn3DAnd2D) {
  for (const bool flat : {false, true}) {
    CrystalStructure s;
    DensityMap map;
    ASSERT_TRUE(dvz::ReadGridFile(mapfixture(flat ? "xd2d.grd" : "xd3d.grd"), &s, &map));
    EXPECT_EQ(map.mapType, flat ? 2 : 3);
    expectgrid(map, flat ? 1 : 5);
    EXPECT_FLOAT_EQ(map.axes[0].step, 2.0f / 3.0f);  // |1 - (-1)| / (4 - 1)
    EXPECT_FLOAT_EQ(map.axes[1].step, 2.0f);
    // A flat grid has one plane, so its z step is 0, yet its z end is still read as 5.
    EXPECT_FLOAT_EQ(map.axes[2].step, flat ? 0.0f : 2.0f);
    EXPECT_FLOAT_EQ(map.axes[2].end, 5.0f);
    ASSERT_EQ(s.inputMolecules[0]->GetAtomCount(), 2);
    EXPECT_EQ(inputatom(s, 1).label, "O12");
    EXPECT_FLOAT_EQ(inputatom(s, 1).z, 1.5f);
    // XD atoms are kept as read: neither wrapped into the cell nor moved.
    EXPECT_FALSE(s.wrapIntoCell);
    EXPECT_TRUE(s.atomsAsGiven);
  }
}

// Both files must resample the linear field exactly, since a linear field is reproduced by linear
// interpolation. The expected matrix comes from the oracle row, with elements in columns 2 to 10.
TEST(ReadGsasFourierMap, LinearFieldIsResampledExactly) {
  const auto matrix = dvztest::expected("gsas");
  ASSERT_EQ(matrix.size(), 1u);
  for (const char* name : {"linear.fob", "padless.del"}) {
    SCOPED_TRACE(name);
    CrystalStructure s;
    DensityMap map;
    ASSERT_TRUE(dvz::ReadGsasFourierMap(mapfixture(name), &s, &map));
    EXPECT_EQ(map.mapType, 0);
    for (int m = 0; m < 9; ++m) EXPECT_NEAR(s.orthogonalisation[m], std::stof(matrix[0][2 + m]), 1e-5f);
    expectidentity(product(s.orthogonalisation, s.inverseOrthogonalisation));
    EXPECT_FLOAT_EQ(s.cellAngles[1], 100.0f);
    ASSERT_EQ(s.inputMolecules[0]->GetAtomCount(), 3);
    EXPECT_EQ(inputatom(s, 1).label, "O ");
    EXPECT_FLOAT_EQ(inputatom(s, 2).z, 0.9f);
    // Every point inside the map holds the field at its fractional place;
    // outside it holds 0.
    int inside = 0;
    // Coordinates grow by repeated addition of the step, so they drift slightly; the 1e-4
    // tolerance covers that.
    float z = map.axes[2].origin;
    for (int k = 0; k < map.nz; ++k, z += map.axes[2].step) {
      float x = map.axes[0].origin;
      for (int i = 0; i < map.nx; ++i, x += map.axes[0].step) {
        float y = map.axes[1].origin;
        for (int j = 0; j < map.ny; ++j, y += map.axes[1].step) {
          // Each Cartesian grid point is taken back to fractional by the inverse matrix before the
          // field is evaluated there. For example, at fractional (0.5, 0.5, 0.5) the field is 1 +
          // 1 - 1.5 + 0.25 = 0.75.
          const dvz::Vec3 f = dvz::multiply(s.inverseOrthogonalisation, {x, y, z});
          const float field = 1.0f + 2.0f * f[0] - 3.0f * f[1] + 0.5f * f[2];
          const float value = map.at(i, j, k);
          // A value of exactly 0 is counted as outside the map and skipped.
          if (value == 0.0f) continue;
          ++inside;
          EXPECT_NEAR(value, field, 1e-4f) << i << " " << j << " " << k;
        }
      }
    }
    // At least a fifth of the points must be inside, so a map read as all zeros fails. Integer
    // division: 10 x 10 x 10 points require more than 200.
    EXPECT_GT(inside, map.nx * map.ny * map.nz / 5);
  }
}

// The header is built by hand so that the grid-to-fractional lookup and the way back to a cell can
// be checked without a file.
TEST(ReadGsasFourierMap, GridCellLookupAndMapAxes) {
  dvz::GsasPhaseRecord phase;
  dvz::GsasMapHeader hdr{10, 12, 14, -1, 0, 2, 8, 9, 6, 2, 72};
  // msect 2: x along rows, y along sections, z along columns.
  const dvz::Vec3 f = dvz::GsasGridToFractional(phase, hdr, 3.5f, 4.5f, 4.5f);
  // Each expected fraction is a grid coordinate shifted by a whole number and divided by one of
  // the header's 10, 12 or 14.
  EXPECT_FLOAT_EQ(f[0], 4.5f / 12);
  EXPECT_FLOAT_EQ(f[1], 6.5f / 14);
  EXPECT_FLOAT_EQ(f[2], 2.5f / 10);
  // The cell returned is the whole-number grid point below (3.5, 4.5, 4.5), that is (3, 4, 4).
  EXPECT_EQ(dvz::GsasFractionalToCell(phase, hdr, f), (std::array<int32_t, 3>{3, 4, 4}));
  // The last grid plane of any axis has no cell above it.
  EXPECT_EQ(dvz::GsasFractionalToCell(phase, hdr, dvz::GsasGridToFractional(phase, hdr, 7, 0, 0))[0], -1);
  // A point half a step below plane 0 also lies in no cell and gives -1.
  EXPECT_EQ(dvz::GsasFractionalToCell(phase, hdr, dvz::GsasGridToFractional(phase, hdr, 0, 0, -0.5f))[2], -1);
}

// The reader must return false and leave a message for each fault. MessageRecorder collects what
// the readers report.
TEST(ReadGsasFourierMap, Failures) {
  dvztest::ScratchDir dir("gsas_failures");
  dvztest::MessageRecorder messages;
  CrystalStructure s;
  DensityMap map;
  // No experiment file beside the map.
  std::filesystem::copy_file(mapfixture("linear.fob"), dir.path / "alone.fob");
  // The map reader needs an experiment file beside the map, so a lone copy of the map fails.
  EXPECT_FALSE(dvz::ReadGsasFourierMap(dir.path / "alone.fob", &s, &map));
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.back(), "Can't find *.exp or *.EXP file");
  // A bad section direction.
  std::string bytes = dir.read("alone.fob");
  // Byte 196 is the first byte of header word 9, counted from the end of the 160-byte first
  // record; it is set to 4, outside 1 to 3.
  bytes[160 + 36] = 4;
  dir.write("badmsect.fob", bytes);
  EXPECT_FALSE(dvz::ReadGsasFourierMap(dir.path / "badmsect.fob", &s, &map));
  // rfind(text, 0) == 0 tests only that the message starts with this text.
  EXPECT_EQ(messages.messages.back().rfind("Bad msect value, hdr.msect. Should be 1, 2 or 3.", 0), 0u);
  // A file that ends before its last section.
  dir.write("short.fob", bytes.substr(0, bytes.size() - 100));
  EXPECT_FALSE(dvz::ReadGsasFourierMap(dir.path / "short.fob", &s, &map));
  // Missing map file.
  EXPECT_FALSE(dvz::ReadGsasFourierMap(dir.path / "none.fob", &s, &map));
  EXPECT_EQ(messages.messages.back(), "File: " + (dir.path / "none.fob").string() + " does not exists.");
  // A second phase of 1001 atoms fails although only the first is used.
  dvz::GsasPhaseRecord phase;
  EXPECT_FALSE(dvz::ReadGsasExperiment(mapfixture("twophase.fob"), phase));
  EXPECT_EQ(messages.messages.back().rfind("Error: Phase 1 has 1001 atoms.\n", 0), 0u);
  // A cell without volume.
  phase = {};
  // An all-default phase has no cell volume, so no orthogonalisation can be built from it.
  EXPECT_FALSE(dvz::GsasPhaseOrthogonalisation(phase));
}

// Each block uses its own structure and map, so no case inherits state from the one before.
TEST(ReadGridFile, EdgeCases) {
  dvztest::ScratchDir dir("grid_edges");
  dvztest::MessageRecorder messages;
  {
    // One blank too few: not an XD grid but a GSAS text grid; a TAB joins
    // two numbers into one token, whose first number alone counts.
    CrystalStructure s;
    DensityMap map;
    // The 2 x 2 x 2 grid needs 8 values; they are taken across lines of 4, 2, 1 and 1 tokens.
    // "3\t99" counts as 3, so 99 is never a value.
    std::string text = "2DGRDFIL 0\n10 10 10 90 90 90\n2 2 2\n1 2 3\t99 4\n5 6\n7\n8\n";
    ASSERT_TRUE(dvz::ReadGridFile(dir.write("g.grd", text), &s, &map));
    EXPECT_EQ(map.mapType, 1);
    EXPECT_EQ(map.grid, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
  {
    CrystalStructure s;
    DensityMap map;
    // Only three of the eight values are present, so the read fails.
    EXPECT_FALSE(dvz::ReadGridFile(dir.write("short.grd", "t\n10 10 10 90 90 90\n2 2 2\n1 2 3\n"), &s, &map));
  }
  {
    // An XD grid without its values marker.
    CrystalStructure s;
    DensityMap map;
    EXPECT_FALSE(dvz::ReadGridFile(
        dir.write("xd.grd", "3DGRDFIL  0\n! Gridpoints, Origin, Physical Dimensions\n2\t2\t2\n0 0 0\n1 1 1\n! Objects\n0\n"),
        &s, &map));
  }
  {
    CrystalStructure s;
    DensityMap map;
    EXPECT_FALSE(dvz::ReadGridFile(dir.path / "none.grd", &s, &map));
    EXPECT_EQ(messages.messages.back(), "File: " + (dir.path / "none.grd").string() + " does not exists.");
    // A null structure pointer with a missing file still returns false.
    EXPECT_FALSE(dvz::ReadGridFile(dir.path / "none.grd", nullptr, &map));
  }
}

// foufile builds a .fou text around the given atom section; the cases cut or bend that text.
TEST(ReadFouMap, EdgeCases) {
  dvztest::ScratchDir dir("fou_edges");
  dvztest::MessageRecorder messages;
  using dvztest::foufile;
  {
    // No atoms: nothing is read after the count.
    CrystalStructure s;
    DensityMap map;
    ASSERT_TRUE(dvz::ReadFouMap(dir.write("noatoms.fou", foufile("atoms\n0\n")), &s, &map));
    EXPECT_EQ(map.grid, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(s.cellAngles[1], 90.0f);
    // A count of 0 adds no input molecule at all.
    EXPECT_EQ(s.inputMoleculeCount, 0);
  }
  {
    CrystalStructure s;
    DensityMap map;
    // 2001 is one atom over the limit; the read is refused before any record is read.
    EXPECT_FALSE(dvz::ReadFouMap(dir.write("many.fou", foufile("atoms\n2001\n14\n")), &s, &map));
    EXPECT_EQ(messages.messages.back(), "Error: There are more than 2000 atoms in input file.");
  }
  {
    // An atom record cut short; a grid cut short.
    CrystalStructure s;
    DensityMap map;
    EXPECT_FALSE(dvz::ReadFouMap(dir.write("cut.fou", foufile("atoms\n1\n14\nC1\n6\n1\nx\n0.5\n")), &s, &map));
    std::string text = foufile("");
    // Dropping the last 4 characters leaves the grid short of its last value.
    EXPECT_FALSE(dvz::ReadFouMap(dir.write("cutgrid.fou", text.substr(0, text.size() - 4)), &s, &map));
  }
}

// .m40 atom files: the header, the atom lines with x, y, z as their last three fields, and the
// atom count.
TEST(ReadZelkAtoms, HeaderAndAtoms) {
  dvztest::ScratchDir dir("m40");
  {
    CrystalStructure s;
    ASSERT_TRUE(dvz::ReadZelkAtoms(mapfixture("atoms.m40"), &s));
    ASSERT_EQ(s.inputMolecules[0]->GetAtomCount(), 3);
    EXPECT_EQ(inputatom(s, 1).label, "Cl2");
    EXPECT_FLOAT_EQ(inputatom(s, 1).y, -0.5f);
    EXPECT_FLOAT_EQ(inputatom(s, 2).x, 0.7f);
  }
  {
    // Five fields end the header at once; only the counted atoms are read.
    CrystalStructure s;
    ASSERT_TRUE(dvz::ReadZelkAtoms(
        dir.write("five.m40", "1 0 0 0 1\na\nb\nc\nH1 1 1 1.0 0.1 0.2 0.3\nx\nH2 1 1 1.0 0.4 0.5 0.6\ny\n"), &s));
    ASSERT_EQ(s.inputMolecules[0]->GetAtomCount(), 1);
    EXPECT_FLOAT_EQ(inputatom(s, 0).z, 0.3f);
  }
  {
    CrystalStructure s;
    // The count asks for 2 atoms but the file holds only 1, so the read fails.
    EXPECT_FALSE(dvz::ReadZelkAtoms(dir.write("short.m40", "2 0 0 0 1\na\nb\nc\nH1 1 1 1.0 0.1 0.2 0.3\nx\n"), &s));
    // The first line has four fields, not five, so the header never ends and the read fails.
    EXPECT_FALSE(dvz::ReadZelkAtoms(dir.write("noheader.m40", "2 0 0 0\n1 1 1 1\n"), &s));
  }
}

// The cavity reader fills radius, style and centre per line. An empty file succeeds with no
// cavities; a missing file fails.
TEST(ReadCavities, LinesAndEmptyFile) {
  dvztest::ScratchDir dir("cavities");
  CrystalStructure s;
  ASSERT_TRUE(dvz::ReadCavities(mapfixture("cavities.txt"), &s));
  ASSERT_EQ(s.inputCavities.size(), 2u);
  EXPECT_FLOAT_EQ(s.inputCavities[1].radius, 2.0f);
  EXPECT_FLOAT_EQ(s.inputCavities[0].style, 1.0f);
  EXPECT_FLOAT_EQ(s.inputCavities[0].z, 0.3f);
  CrystalStructure empty;
  EXPECT_TRUE(dvz::ReadCavities(dir.write("empty.txt", ""), &empty));
  EXPECT_TRUE(empty.inputCavities.empty());
  EXPECT_FALSE(dvz::ReadCavities(dir.path / "none.txt", &empty));
}

// Each case pairs a reader with a damaged text and the message that must follow "File: <path>: ".
TEST(ReadMapFiles, DamagedFilesAreRefusedWithAMessage) {
  dvztest::ScratchDir dir("damaged_maps");
  dvztest::MessageRecorder messages;
  using Reader = bool (*)(const std::filesystem::path&, CrystalStructure*, DensityMap*);
  struct Case {
    const char* name;
    Reader read;
    std::string text;
    std::string message;  // after "File: <path>: "
  };
  // An atom record of 14 lines, with the label, coordinates 0.5 and zeros.
  const std::string atom = "C1\n6\n1\nx\n0.5\n0.5\n0.5\n0\n0\n0\n0\n0\n0\n0\n";
  const std::string matrix = "2\n0\n0\n0\n2\n0\n0\n0\n2\n", sizes = "2\n2\n1\n";
  // Wraps the given origin and dimension lines in an otherwise complete 2 x 2 x 2 XD grid with 8
  // values.
  auto xdgrid = [](const std::string& originanddimensions) {
    return "3DGRDFIL  0\n! Gridpoints, Origin, Physical Dimensions\n2\t2\t2\n" + originanddimensions +
           "\n! Objects\n0\n! Values\n1 2 3 4 5 6 7 8\n";
  };
  // The step line of the y axis (after "a" and the four lines of x) as a word.
  std::string nostep = dvztest::foufile("atoms\n0\n");
  // Offset 12 is the last '1' of the seven-line pattern; only that single character becomes 'x'.
  nostep.replace(nostep.find("a\n0\n1\n1\n0\n0\n1\n") + 12, 1, "x");
  const Case cases[] = {
      // Sizes whose product does not fit in 64 bits.
      {"huge.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n0\n", matrix, "2147483647\n2147483647\n2147483647\n"),
       "the grid of 2147483647 x 2147483647 x 2147483647 points is larger than the file."},
      {"huge.grd", dvz::ReadGridFile, "t\n10 10 10 90 90 90\n2000000000 2000000000 2000000000\n1 2\n",
       "the grid of 2000000000 x 2000000000 x 2000000000 points is larger than the file."},
      // An atom record of 2^31 - 1 lines ends with the file, at once.
      {"longrecord.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n1\n2147483647\n" + atom),
       "the file ends inside atom 1."},
      // Values that are no numbers of a map, on lines 42 to 44: not taken as 0.
      {"letters.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n0\n", matrix, sizes, "s\ns\n1\nx\n3\n4\n"),
       "line 42: a map value is no number."},
      {"nan.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n0\n", matrix, sizes, "s\ns\n1\n2\nnan\n4\n"),
       "line 43: a map value is no number."},
      {"beyondfloat.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n0\n", matrix, sizes, "s\ns\n1\n2\n3\n1e39\n"),
       "line 44: a map value is no number."},
      // The y step line holds no number; a 2D map may have step 0 along z.
      {"step.fou", dvz::ReadFouMap, nostep,
       "the grid step along y is 0."},
      // XD grids: letters on the origin line; a physical length of 0.
      {"origin.grd", dvz::ReadGridFile, xdgrid("x y z\n1 1 1"), "line 4: three numbers expected."},
      {"length.grd", dvz::ReadGridFile, xdgrid("0 0 0\n1 0 1"), "the physical length along y is 0."},
      // Negative atom counts.
      {"count.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n-5\n"), "line 46: the atom count is negative."},
      {"count.grd", dvz::ReadGridFile,
       "3DGRDFIL  0\n! Gridpoints, Origin, Physical Dimensions\n2\t2\t2\n0 0 0\n1 1 1\n! Objects\n-3\n",
       "line 7: the atom count is negative."},
      // Nine empty matrix lines.
      {"singular.fou", dvz::ReadFouMap, dvztest::foufile("atoms\n1\n14\n" + atom, "\n\n\n\n\n\n\n\n\n"),
       "the orthogonalisation matrix has no inverse."},
  };
  // The recorder is cleared after each case, so back() always holds the message of the current
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrystalStructure s;
    DensityMap map;
    const std::filesystem::path path = dir.write(c.name, c.text);
    EXPECT_FALSE(c.read(path, &s, &map));
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back(), "File: " + path.string() + ": " + c.message);
    messages.messages.clear();
  }
}

TEST(ReadGsasFourierMap, DamagedHeaders) {
  dvztest::ScratchDir dir("gsas_damaged");
  dvztest::MessageRecorder messages;
  const std::string original = dvztest::readtext(mapfixture("linear.fob"));
  // Header word f of the fixture, whose record 1 is 160 bytes long.
  auto withwords = [&](std::initializer_list<std::pair<int, int32_t>> words) {
    std::string bytes = original;
    for (const auto& [f, value] : words) std::memcpy(bytes.data() + 160 + 4 * f, &value, 4);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      // p3 and the values per section at their largest: the offset of the
      // last section does not fit in 64 bits.
      {"overflow", withwords({{8, 2147483647}, {10, 2147483647}}),
       "File: " + (dir.path / "overflow.fob").string() + ": the file ends before section 2147483647."},
      // Divisions in file order that do not belong to the axes they step
      // (msect 1): 5000 x 700 x 1 resampled points from the 432 of the file.
      {"divisions", withwords({{0, 1000}, {1, 100000}, {2, 1}, {9, 1}}),
       "Bad size of the resampled Fourier map.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each map gets the experiment file under its own name, since the reader fails without one.
    std::filesystem::copy_file(mapfixture("linear.EXP"), dir.path / (std::string(c.name) + ".exp"));
    CrystalStructure s;
    DensityMap map;
    EXPECT_FALSE(dvz::ReadGsasFourierMap(dir.write(std::string(c.name) + ".fob", c.bytes), &s, &map));
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back(), c.message);
  }
}

// The same structure and map are reused across readers; every read must fail before filling them.
TEST(ReadMapFiles, AFolderIsNoFile) {
  // A folder opens as a stream on this platform: no reader takes it for an
  // empty file, and the binary reader does not fail inside the stream.
  dvztest::ScratchDir dir("folders");
  dvztest::MessageRecorder messages;
  CrystalStructure s;
  DensityMap map;
  using Reader = bool (*)(const std::filesystem::path&, CrystalStructure*, DensityMap*);
  const std::pair<const char*, Reader> readers[] = {
      {"f.fou", dvz::ReadFouMap}, {"f.grd", dvz::ReadGridFile}, {"f.fob", dvz::ReadGsasFourierMap}};
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    std::filesystem::create_directory(dir.path / name);
    EXPECT_FALSE(read(dir.path / name, &s, &map));
    // For the three map readers a folder gives the same message as a missing file.
    EXPECT_EQ(messages.messages.back(), "File: " + (dir.path / name).string() + " does not exists.");
  }
  std::filesystem::create_directory(dir.path / "atoms");
  EXPECT_FALSE(dvz::ReadZelkAtoms(dir.path / "atoms", &s));
  EXPECT_FALSE(dvz::ReadCavities(dir.path / "atoms", &s));
}

TEST(ReadAtomFiles, DamagedAtomListsAreRefused) {
  dvztest::ScratchDir dir("atoms_damaged");
  dvztest::MessageRecorder messages;
  std::string exp = dvztest::readtext(mapfixture("linear.EXP"));
  // The 30 characters of the first atom's coordinates become three right-aligned words of width
  // 10, so the column layout is kept.
  exp.replace(exp.find("  0.100000  0.200000  0.300000"), 30, "         x         y         z");
  std::string nocount = exp;
  // The same 8-character width is kept so only the count becomes unreadable.
  nocount.replace(nocount.find("NATOM  3"), 8, "NATOM  x");
  const std::filesystem::path xd = dir.write(
      "xd.grd", "3DGRDFIL  0\n! Gridpoints, Origin, Physical Dimensions\n2\t2\t2\n0 0 0\n1 1 1\n! Objects\n1\n"
                "C1 x y z ATOM\n! Values\n1 2 3 4 5 6 7 8\n");
  const std::filesystem::path m40 = dir.write("a.m40", "1 0 0 0 1\na\nb\nc\nH1 1 1 1.0 0.1 y 0.3\nx\n");
  const std::filesystem::path gsas = dir.write("g.exp", exp);
  const std::filesystem::path negative = dir.write("n.m40", "-2 0 0 0 1\na\nb\nc\n");
  const std::filesystem::path natom = dir.write("c.exp", nocount);
  struct Case {
    std::filesystem::path path;
    std::function<bool()> read;
    std::string message;
  };
  CrystalStructure s;
  DensityMap map;
  dvz::GsasPhaseRecord phase;
  // The lambdas capture s, map and phase by reference, so these must be declared before the table.
  const Case cases[] = {
      {xd, [&] { return dvz::ReadGridFile(xd, &s, &map); }, "line 8: object 1 has no x, y, z."},
      {m40, [&] { return dvz::ReadZelkAtoms(m40, &s); }, "line 5: atom 1 has no x, y, z."},
      {gsas, [&] { return dvz::ReadGsasExperiment(dir.path / "g.fob", phase); }, "atom 1 of phase 1 has no x, y, z."},
      {negative, [&] { return dvz::ReadZelkAtoms(negative, &s); }, "line 1: the atom count is negative."},
      {natom, [&] { return dvz::ReadGsasExperiment(dir.path / "c.fob", phase); }, "phase 1 has no atom count."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_FALSE(c.read());
    ASSERT_FALSE(messages.messages.empty());
    // Every message starts with the path of the file that holds the damaged atom.
    EXPECT_EQ(messages.messages.back(), "File: " + c.path.string() + ": " + c.message);
  }
}
