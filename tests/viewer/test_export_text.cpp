// The CRYSTALS peak list and the Zelk restraint file, with restraints
// worked out by hand for water and staggered ethane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "app/core/export_dialogs.h"
#include "export_fixture.h"
#include "formats/crystals_export.h"
#include "formats/restraints_export.h"
#include "model_fixture.h"

namespace {

using dvztest::readlines;

TEST(CrystalsPeaks, ThreePeaksGiveFiveLines) {
  dvz::Molecule peaks("peaks");
  // Every peak is written as "Q  1", whatever its label. Each coordinate has six decimals in a
  // field of width 10.
  peaks.AddAtom("q", 0.125f, -0.5f, 1.25f);
  peaks.AddAtom("q", 0, 0, 0);
  // 12.3456789 rounds to 12.345679, and 0.000001 keeps its last digit.
  peaks.AddAtom("q", 12.3456789f, 0.000001f, -0.999999f);
  const dvztest::ScratchDir dir("export_peaks");
  const auto path = dir.path / "newatoms.dat";
  EXPECT_TRUE(dvz::WriteCrystalsPeaks(path, peaks));
  const std::vector<std::string> expected = {
      "#EDIT",
      "ATOM Q  1   X=  0.125000  Y= -0.500000  Z=  1.250000 ",
      "ATOM Q  1   X=  0.000000  Y=  0.000000  Z=  0.000000 ",
      "ATOM Q  1   X= 12.345679  Y=  0.000001  Z= -0.999999 ",
      "END",
  };
  EXPECT_EQ(readlines(path), expected);

  dvz::Molecule none("peaks");
  // A molecule with no atoms still gives the header and END.
  EXPECT_TRUE(dvz::WriteCrystalsPeaks(path, none));
  EXPECT_EQ(dvztest::readtext(path), "#EDIT\nEND\n");

  dvztest::MessageRecorder messages;
  // A path inside a missing folder fails and gives one message.
  EXPECT_FALSE(dvz::WriteCrystalsPeaks(path.parent_path() / "missing" / "x.dat", peaks));
  EXPECT_EQ(messages.messages.size(), 1u);
}

// A molecule in a P1 cell of 20 A, Cartesian positions in A, filled into the
// cell with its bonds and angles computed as the restraint export does.
struct RestraintScene {
  std::vector<dvz::ElementRecord> elements = {dvztest::element("H", 0.31f, 0.2f), dvztest::element("C", 0.76f, 0.2f),
                                              dvztest::element("O", 0.66f, 0.2f)};
  dvz::CrystalStructure structure;

  explicit RestraintScene(const std::vector<std::pair<std::string, dvz::Vec3>>& atoms) {
    structure.SetElementTable(elements.data(), static_cast<int>(elements.size()));
    structure.cellLengths = {20, 20, 20};
    structure.cellAngles = {90, 90, 90};
    structure.SetSpaceGroup("P1");
    // Each position is moved by 10 A, putting the molecule's origin at the centre of the 20 A
    // cell.
    for (const auto& [label, p] : atoms) structure.AddAtomToMoleculeCartesian(label, p[0] + 10, p[1] + 10, p[2] + 10, 0);
    structure.FillInUnitCell();
    for (auto& molecule : structure.generatedMolecules) molecule->ComputeBondsAndAngles();
  }

  // Writes the restraints into a fresh scratch directory and returns the file's lines.
  std::vector<std::string> write(const std::string& name) {
    const dvztest::ScratchDir dir("export_" + name);
    const auto path = dir.path / "restr.txt";
    EXPECT_TRUE(dvz::WriteZelkRestraints(path, structure));
    return readlines(path);
  }
};

TEST(ZelkRestraints, WaterByHand) {
  // O-H 0.9572 A, H-O-H 104.52 degrees: H at (+-0.9572 sin 52.26, 0.9572 cos 52.26, 0).
  const float half = 104.52f / 2 * 3.14159265f / 180;
  // sin 52.26° ≈ 0.7908 and cos 52.26° ≈ 0.6121, so hx ≈ 0.7570 and hy ≈ 0.5859.
  const float hx = 0.9572f * std::sin(half), hy = 0.9572f * std::cos(half);
  RestraintScene water({{"O1", {0, 0, 0}}, {"H1", {hx, hy, 0}}, {"H2", {-hx, hy, 0}}});
  // Distances have three decimals and sigma 0.001, hydrogen first. The angle has three decimals
  // and sigma 0.01, with O1 in the middle.
  const std::vector<std::string> expected = {
      "distfix 0.957 0.001 H1 O1",
      "distfix 0.957 0.001 H2 O1",
      "anglefix 104.520 0.01 H2 O1 H1",
  };
  EXPECT_EQ(water.write("water"), expected);
}

TEST(ZelkRestraints, StaggeredEthaneByHand) {
  // C-C 1.54 A along z, C-H 1.09 A at the tetrahedral angle: every bond angle
  // is acos(-1/3) = 109.471 degrees; the hydrogens of the two carbons are
  // turned 60 degrees against each other.
  std::vector<std::pair<std::string, dvz::Vec3>> atoms = {{"C1", {0, 0, 0.77f}}, {"C2", {0, 0, -0.77f}}};
  // Each C-H bond makes acos(1/3) ≈ 70.53° with the outward z direction of its carbon, so it makes
  // 109.47° with the C-C bond.
  const float sine = std::sqrt(8.0f) / 3, cosine = 1.0f / 3;
  for (int k = 0; k < 3; ++k) {
    // phi1 runs over 0°, 120° and 240°; the second carbon's hydrogens lie 60° further round.
    const float phi1 = static_cast<float>(k) * 2.0943951f, phi2 = phi1 + 1.0471976f;
    atoms.push_back({"H1" + std::to_string(k + 1),
                     {1.09f * sine * std::cos(phi1), 1.09f * sine * std::sin(phi1), 0.77f + 1.09f * cosine}});
    atoms.push_back({"H2" + std::to_string(k + 1),
                     {1.09f * sine * std::cos(phi2), 1.09f * sine * std::sin(phi2), -0.77f - 1.09f * cosine}});
  }
  RestraintScene ethane(atoms);
  int cc = 0, ch = 0, angles = 0;
  std::set<std::string> middles;
  for (const std::string& line : ethane.write("ethane")) {
    std::istringstream fields(line);
    std::string keyword, a, b, c;
    double value, sigma;
    // Every line starts with keyword, value, sigma and two labels; an anglefix line has a third
    // label.
    fields >> keyword >> value >> sigma >> a >> b;
    if (keyword == "distfix") {
      EXPECT_EQ(sigma, 0.001);
      // The values are read from three-decimal text, so they compare exactly with 1.540 and 1.090.
      EXPECT_EQ(a[0] == 'C' && b[0] == 'C' ? 1.540 : 1.090, value) << line;
      // A hydrogen is bonded to its own carbon only.
      if (a[0] == 'H') {
        // The digit after the H is the number of its carbon, so it must match the carbon label's
        // second character.
        EXPECT_EQ(a[1], b[1]) << line;
      }
      (a[0] == 'C' && b[0] == 'C' ? cc : ch) += 1;
    } else {
      ASSERT_EQ(keyword, "anglefix");
      fields >> c;
      EXPECT_EQ(sigma, 0.01);
      EXPECT_NEAR(value, 109.471, 0.0015) << line;
      EXPECT_EQ(b[0], 'C') << line;
      middles.insert(b);
      ++angles;
    }
  }
  EXPECT_EQ(cc, 1);
  EXPECT_EQ(ch, 6);
  // Four bonds at each carbon give 4 · 3 / 2 = 6 angles, with the carbon in the middle.
  EXPECT_EQ(angles, 12);  // six at each carbon
  EXPECT_EQ(middles, (std::set<std::string>{"C1", "C2"}));
}

TEST(ZelkRestraints, EmptyStructureGivesAnEmptyFile) {
  dvz::CrystalStructure structure;
  const dvztest::ScratchDir dir("export_empty");
  const auto path = dir.path / "restr.txt";
  // No atoms means no restraints, yet the write succeeds and leaves a zero-byte file.
  EXPECT_TRUE(dvz::WriteZelkRestraints(path, structure));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(ZelkRestraints, LabelsStayOneFieldEach) {
  EXPECT_EQ(dvz::RestraintField("O1"), "O1");
  EXPECT_EQ(dvz::RestraintField(""), "_");
  // Blanks, newlines, tabs and NUL characters each become one underscore, and an empty label
  // becomes "_". Every label therefore stays one field.
  EXPECT_EQ(dvz::RestraintField("O 1\ndistfix\t9"), "O_1_distfix_9");
  EXPECT_EQ(dvz::RestraintField(std::string("O\0x", 3)), "O_x");

  // With two atoms there is one distance and no angle, and both labels come out with their
  // whitespace replaced.
  RestraintScene water({{"O 1", {0, 0, 0}}, {"H1\n9", {0.9572f, 0, 0}}});
  const std::vector<std::string> expected = {"distfix 0.957 0.001 H1_9 O_1"};
  EXPECT_EQ(water.write("labels"), expected);
}

}  // namespace

namespace {

TEST(ExportDialogs, DefaultNameAndFilterAgreeWithTheExtension) {
  // Each of the four export choices must give a default name ending in its extension and a filter
  // containing "(*.ext)|*.ext|".
  for (const dvz::ExportFileChoice& choice :
       {dvz::RESTRAINTSFILE, dvz::PEAKLISTFILE, dvz::POVRAYFILE, dvz::VRMLFILE}) {
    const std::string extension = choice.defaultExtension;
    EXPECT_TRUE(std::string(choice.defaultName).ends_with("." + extension)) << extension;
    EXPECT_NE(std::string(choice.filter).find("(*." + extension + ")|*." + extension + "|"), std::string::npos)
        << extension;
  }
}

}  // namespace
