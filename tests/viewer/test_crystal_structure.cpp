// The crystal structure model: orthogonalisation, moving into the cell,
// bond criterion and bond lists, filling the unit cell in molecule and atom
// mode, cavities and the capacity messages.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/crystal_structure.h"
#include "model_fixture.h"
#include "run_oracle.h"

using dvz::Atom;
using dvz::CrystalStructure;
using dvz::Molecule;

namespace {

void setcell(CrystalStructure& s, float a, float b, float c, float alpha, float beta, float gamma) {
  s.cellLengths = {a, b, c};
  s.cellAngles = {alpha, beta, gamma};
}

// Quiet: the space-group listing goes to standard output.
void setgroup(CrystalStructure& s, const std::string& symbol) {
  std::streambuf* old = std::cout.rdbuf(nullptr);
  s.SetSpaceGroup(symbol);
  std::cout.rdbuf(old);
}

}  // namespace

TEST(CrystalStructure, NewStructureIsEmptyWithIdentityMatrix) {
  const CrystalStructure s;
  EXPECT_EQ(s.orthogonalisation, (dvz::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(s.cellLengths, (dvz::Vec3{0, 0, 0}));
  EXPECT_TRUE(s.wrapIntoCell);
  EXPECT_FALSE(s.atomsAsGiven);
  EXPECT_TRUE(s.moleculeMode);
  EXPECT_FALSE(s.spaceGroupSet);
  EXPECT_EQ(s.operatorCount, 0);
  EXPECT_EQ(s.GetCellAtomCount(), 0);
  ASSERT_NE(s.GetCornerAtom(7), nullptr);
  EXPECT_EQ(s.GetCornerAtom(7)->label, "point");
  EXPECT_EQ(s.GetCornerAtom(3)->x, 1.0f);
  EXPECT_EQ(s.GetCornerAtom(3)->y, 1.0f);
  EXPECT_EQ(s.GetCornerAtom(3)->z, 0.0f);
  EXPECT_EQ(s.GetCornerAtom(8), nullptr);
}

TEST(CrystalStructure, OrthogonalisationAgreesWithGemmi) {
  const std::vector<std::array<float, 6>> cells = {{10, 10, 10, 90, 90, 90},
                                                   {5, 7, 9, 80, 95, 110},
                                                   {4.9f, 4.9f, 5.4f, 90, 90, 120},
                                                   {12.3f, 8.1f, 15.7f, 90, 103.4f, 90},
                                                   {6.2f, 7.7f, 8.8f, 101.1f, 72.5f, 64.9f}};
  std::vector<std::string> args;
  for (const auto& cell : cells)
    for (float v : cell) args.push_back(std::to_string(v));
  const auto oracle = dvztest::runoracle("orthogonalisation.py", args);
  ASSERT_EQ(oracle.status, 0) << oracle.output;
  std::istringstream lines(oracle.output);
  for (const auto& cell : cells) {
    CrystalStructure s;
    setcell(s, cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
    s.ComputeOrthogonalisation();
    for (int k = 0; k < 9; ++k) {
      double orth;
      lines >> orth;
      EXPECT_NEAR(s.orthogonalisation[k], orth, 2e-5 * cell[0] + 2e-5) << "cell " << cell[0] << " orth " << k;
    }
    for (int k = 0; k < 9; ++k) {
      double frac;
      lines >> frac;
      EXPECT_NEAR(s.inverseOrthogonalisation[k], frac, 1e-6) << "cell " << cell[0] << " frac " << k;
    }
  }
  // Cubic: a diagonal of 10s up to the rounding of cos(90 degrees).
  CrystalStructure cubic;
  setcell(cubic, 10, 10, 10, 90, 90, 90);
  cubic.ComputeOrthogonalisation();
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(cubic.orthogonalisation[k], k % 4 == 0 ? 10.0f : 0.0f, 1e-5);
}

TEST(CrystalStructure, FractionalAndCartesianWithOrigin) {
  CrystalStructure s;
  setcell(s, 5, 7, 9, 80, 95, 110);
  s.ComputeOrthogonalisation();
  s.origin = {0.25f, 0, -0.5f};
  float x = 0.3f, y = 0.6f, z = 0.9f;
  s.FractionalToCartesian(x, y, z);
  // Cartesian = M (f - origin)
  EXPECT_NEAR(x, 5 * 0.05f + s.orthogonalisation[1] * 0.6f + s.orthogonalisation[2] * 1.4f, 1e-5);
  s.CartesianToFractional(x, y, z);
  EXPECT_NEAR(x, 0.3f, 1e-5);
  EXPECT_NEAR(y, 0.6f, 1e-5);
  EXPECT_NEAR(z, 0.9f, 1e-5);
}

TEST(CrystalStructure, MoveIntoCell) {
  CrystalStructure s;
  setcell(s, 10, 10, 10, 90, 90, 90);
  setgroup(s, "P21/c");
  const std::vector<std::pair<float, float>> cases = {
      {1.0f, 1.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {-0.25f, 0.75f}, {0.5f, 0.5f}, {3.5f, 0.5f},
      {0.0f, 0.0f}, {-2.75f, 0.25f}};
  for (const auto& [from, to] : cases) {
    Atom atom("C1", 10 * from, 0, 0);
    dvz::Vec3 shift;
    s.MoveIntoCell(atom, shift);
    EXPECT_NEAR(atom.x, 10 * to, 1e-4) << from;
    EXPECT_NEAR(shift[0], 10 * (to - from), 1e-4) << from;
    EXPECT_EQ(atom.y, 0.0f);
  }
  // A far-off coordinate ends in the cell at once.
  Atom far("C1", 1e9f, 5, 5);
  dvz::Vec3 shift;
  s.MoveIntoCell(far, shift);
  EXPECT_GE(far.x, 0.0f);
  EXPECT_LE(far.x, 10.0f);
  // Only the exact text "P1" leaves atoms where they are.
  setgroup(s, "P1");
  Atom stays("C1", 25, -5, 5);
  s.MoveIntoCell(stays, shift);
  EXPECT_EQ(stays.x, 25.0f);
  EXPECT_EQ(shift, (dvz::Vec3{0, 0, 0}));
  setgroup(s, "P 1");
  s.MoveIntoCell(stays, shift);
  EXPECT_NEAR(stays.x, 5.0f, 1e-5);
  EXPECT_NEAR(stays.y, 5.0f, 1e-5);
}

TEST(CrystalStructure, BondCriterionIsStrict) {
  dvztest::useelements({dvztest::element("C", 0.77f, 0.1f)});
  const std::vector<std::pair<float, bool>> cases = {
      {1.30f, false}, {1.35f, true}, {1.54f, true}, {1.73f, true}, {1.75f, false}};
  for (const auto& [d, bonded] : cases) {
    const Atom a("C1", 0, 0, 0), b("C2", d, 0, 0);
    EXPECT_EQ(dvz::Bonded(a, b), bonded) << d;
  }
  // An atom pairs with itself only when its tolerance exceeds its radius.
  dvztest::useelements({dvztest::element("Q", 0.1f, 0.2f), dvztest::element("C", 0.77f, 0.1f)});
  Molecule m("0");
  m.AddAtom(Atom("Q1", 0, 0, 0));
  m.AddAtom(Atom("C1", 5, 0, 0));
  ASSERT_TRUE(m.FindBonds());
  ASSERT_EQ(m.bondRecords.size(), 1u);
  EXPECT_EQ(m.bondRecords[0].element1, 1.0f);
  EXPECT_EQ(m.bondRecords[0].x2, 0.0f);
}

TEST(CrystalStructure, BondsAndAnglesAgreeWithBruteForce) {
  const auto fixture = dvztest::readmolecule("ethanol.txt");
  Molecule m("0");
  for (const Atom& atom : fixture.atoms) m.AddAtom(atom);
  ASSERT_TRUE(m.FindBonds());
  const auto oracle = dvztest::runoracle(
      "bonds_and_angles.py", {std::string(QX_TEST_DATA) + "/viewer/ethanol.txt"});
  ASSERT_EQ(oracle.status, 0) << oracle.output;

  auto atom = [&](const std::string& label) {
    for (const Atom& a : fixture.atoms)
      if (a.label == label) return a;
    return Atom();
  };

  // A second run (a second export) gives the same lists, not longer ones,
  // and leaves the drawn bonds alone.
  for (int run = 0; run < 2; ++run) {
    m.ComputeBondsAndAngles();
    std::istringstream lines(oracle.output);
    std::size_t ndrawn = 0, nbond = 0, nangle = 0;
    for (std::string kind; lines >> kind;) {
      if (kind == "DRAW") {
        std::string first, second;
        lines >> first >> second;
        ASSERT_LT(ndrawn, m.bondRecords.size());
        const dvz::BondRecord& r = m.bondRecords[ndrawn++];
        const Atom a = atom(first), b = atom(second);
        EXPECT_EQ((std::array<float, 8>{r.x1, r.y1, r.z1, r.element1, r.x2, r.y2, r.z2, r.element2}),
                  (std::array<float, 8>{a.x, a.y, a.z, static_cast<float>(a.elementNumber), b.x,
                                        b.y, b.z, static_cast<float>(b.elementNumber)}))
            << first << " " << second;
      } else if (kind == "BOND") {
        std::string first, second;
        float length;
        lines >> first >> second >> length;
        ASSERT_LT(nbond, m.bonds.size());
        const dvz::Bond& bond = m.bonds[nbond++];
        EXPECT_EQ(bond.first.label, first);
        EXPECT_EQ(bond.second.label, second);
        EXPECT_NEAR(bond.length, length, 1e-4);
      } else {
        std::string first, middle, last;
        float angle;
        lines >> first >> middle >> last >> angle;
        ASSERT_LT(nangle, m.angles.size());
        const dvz::BondAngle& a = m.angles[nangle++];
        EXPECT_EQ(a.first.label + " " + a.middle.label + " " + a.last.label,
                  first + " " + middle + " " + last);
        EXPECT_NEAR(a.angle, angle, 1e-3);
      }
    }
    EXPECT_EQ(ndrawn, m.bondRecords.size());
    EXPECT_EQ(nbond, m.bonds.size());
    EXPECT_EQ(nangle, m.angles.size());
  }
}

TEST(CrystalStructure, ComputeAngle) {
  dvztest::useelements({});
  const Atom a("A", 1, 0, 0), b("B", 0, 0, 0), c("C", 0, 2, 0), d("D", -3, 0, 0);
  EXPECT_NEAR(dvz::ComputeAngle(a, b, c), 90.0f, 1e-4);
  EXPECT_NEAR(dvz::ComputeAngle(a, b, d), 180.0f, 1e-3);
  EXPECT_EQ(dvz::ComputeAngle(b, b, c), 0.0f);
  EXPECT_EQ(dvz::NormaliseLabel("c12a'"), "CA");
}

namespace {

// One small molecule (C1-C2 bonded) at a general position of a 10 A cubic cell.
void addpair(CrystalStructure& s, int n = 0) {
  s.AddAtomToMolecule("C1", 0.10f, 0.15f, 0.20f, n);
  s.AddAtomToMolecule("C2", 0.25f, 0.15f, 0.20f, n);
}

void cubiccell(CrystalStructure& s, const std::string& group) {
  dvztest::useelements({dvztest::element("C", 0.77f, 0.1f)});
  setcell(s, 10, 10, 10, 90, 90, 90);
  setgroup(s, group);
}

}  // namespace

TEST(CrystalStructure, MoleculeModeInP21c) {
  CrystalStructure s;
  cubiccell(s, "P21/c");
  addpair(s);
  ASSERT_TRUE(s.FillInUnitCell());
  ASSERT_EQ(s.generatedMolecules.size(), 4u);
  for (const auto& m : s.generatedMolecules) {
    EXPECT_EQ(m->name, "0");
    ASSERT_EQ(m->GetAtomCount(), 2);
    EXPECT_EQ(m->bondRecords.size(), 1u);
    // The centre of every copy lies in the cell (Cartesian, 10 A edges).
    float x, y, z;
    m->GetCentroid(x, y, z);
    for (float v : {x, y, z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 10.0f);
    }
  }
  // Second copy: -x, y+1/2, -z+1/2 of the centre (0.175, 0.15, 0.2) moved into the cell.
  float x, y, z;
  s.generatedMolecules[1]->GetCentroid(x, y, z);
  EXPECT_NEAR(x, 8.25f, 1e-4);
  EXPECT_NEAR(y, 6.5f, 1e-4);
  EXPECT_NEAR(z, 3.0f, 1e-4);
  EXPECT_FALSE(s.inputIsCartesian);
  // The corners are Cartesian after the first filling.
  EXPECT_EQ(s.GetCornerAtom(7)->x, 10.0f);
  // A second filling replaces the molecules.
  ASSERT_TRUE(s.FillInUnitCell());
  EXPECT_EQ(s.generatedMolecules.size(), 4u);
  EXPECT_EQ(s.GetCornerAtom(7)->x, 10.0f);
}

TEST(CrystalStructure, AtomModeAndPeriodicBonds) {
  CrystalStructure s;
  cubiccell(s, "P-1");
  addpair(s);
  s.moleculeMode = false;
  s.wrapIntoCell = false;
  ASSERT_TRUE(s.FillInUnitCell());
  EXPECT_EQ(s.GetCellAtomCount(), 4);
  EXPECT_EQ(s.GetCellBondCount(), 2);
  // -x,-y,-z of the pair lies outside the cell unless wrapped.
  EXPECT_LT(s.GetCellAtom(2)->x, 0.0f);

  // Periodic mode: an atom bonds to its own images when the cell edge is a
  // bond length.
  CrystalStructure chain;
  dvztest::useelements({dvztest::element("C", 0.77f, 0.1f)});
  setcell(chain, 1.54f, 10, 10, 90, 90, 90);
  setgroup(chain, "P1");
  chain.AddAtomToMolecule("C1", 0.5f, 0.5f, 0.5f, 0);
  chain.moleculeMode = false;
  ASSERT_TRUE(chain.FillInUnitCell());
  ASSERT_EQ(chain.GetCellBondCount(), 2);  // images at -a and +a
  EXPECT_NEAR(chain.cellBonds[0].x2, 0.77f - 1.54f, 1e-5);
  EXPECT_NEAR(chain.cellBonds[1].x2, 0.77f + 1.54f, 1e-5);
  EXPECT_EQ(chain.cellBonds[0].element2, 1.0f);
}

TEST(CrystalStructure, AtomsAsGiven) {
  CrystalStructure s;
  cubiccell(s, "P21/c");
  addpair(s);
  s.AddCavity(0.5f, 0.5f, 0.5f, 1.2f, 1, "");
  s.atomsAsGiven = true;
  ASSERT_TRUE(s.FillInUnitCell());
  ASSERT_EQ(s.generatedMolecules.size(), 1u);
  EXPECT_EQ(s.generatedMolecules[0]->GetAtom(1)->x, 0.25f);
  s.moleculeMode = false;
  ASSERT_TRUE(s.FillInUnitCell());
  ASSERT_EQ(s.GetCellAtomCount(), 2);
  EXPECT_EQ(s.GetCellAtom(0), s.inputMolecules[0]->GetAtom(0));
  // The cavity as given, in Cartesian coordinates, and once however often
  // the cell is filled.
  ASSERT_TRUE(s.FillInUnitCell());
  ASSERT_EQ(s.cellCavities.size(), 1u);
  EXPECT_NEAR(s.cellCavities[0].x, 5.0f, 1e-4);
}

TEST(CrystalStructure, CellOfMoreThan10000AtomsIsRefusedInEitherMode) {
  // 192 operators times 52 atoms fill 9984 atoms; times 53, 10176 are
  // refused in molecule mode as in atom mode, before anything is made: the
  // cell filled before stays as it was.
  for (const bool molecules : {true, false}) {
    SCOPED_TRACE(molecules ? "molecule mode" : "atom mode");
    dvztest::MessageRecorder recorder;
    CrystalStructure s;
    cubiccell(s, "P-1");
    s.moleculeMode = molecules;
    s.wrapIntoCell = false;  // no periodic search over every pair of 10000 atoms
    for (int k = 0; k < 53; ++k) s.AddAtomToMolecule("Q", 0.01f * static_cast<float>(k), 0.13f, 0.27f, 0);
    ASSERT_TRUE(s.FillInUnitCell());
    const std::size_t cell = molecules ? s.generatedMolecules.size() : s.cellAtoms.size();
    setgroup(s, "Fm-3m");
    EXPECT_FALSE(s.FillInUnitCell());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"There is more than 10000 atoms in unit cell!"});
    EXPECT_EQ(molecules ? s.generatedMolecules.size() : s.cellAtoms.size(), cell);
    recorder.messages.clear();
    s.inputMolecules[0]->atoms.pop_back();
    ASSERT_TRUE(s.FillInUnitCell());
    EXPECT_TRUE(recorder.messages.empty());
    if (molecules) {
      ASSERT_EQ(s.generatedMolecules.size(), 192u);
      EXPECT_EQ(s.generatedMolecules[191]->atoms.size(), 52u);
    } else {
      EXPECT_EQ(s.cellAtoms.size(), 9984u);
    }
  }
}

TEST(CrystalStructure, MoleculesOfMoreThan40000BondRecordsInAllAreRefused) {
  // Two clusters of 30 coincident carbon atoms 1.5 A apart: 900 bonds a
  // molecule. 48 copies (Pm-3m) make 43200 records, beyond those of a cell
  // in atom mode; 24 copies (P432) make 21600.
  dvztest::MessageRecorder recorder;
  CrystalStructure s;
  cubiccell(s, "P432");
  for (int k = 0; k < 60; ++k) s.AddAtomToMolecule("C", k < 30 ? 0.10f : 0.25f, 0.15f, 0.20f, 0);
  ASSERT_TRUE(s.FillInUnitCell());
  EXPECT_EQ(s.generatedMolecules.size(), 24u);
  EXPECT_EQ(s.generatedMolecules[0]->bondRecords.size(), 900u);
  EXPECT_TRUE(recorder.messages.empty());
  setgroup(s, "Pm-3m");
  EXPECT_FALSE(s.FillInUnitCell());
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"There is more than 40000 bonds in unit cell!"});
}

TEST(CrystalStructure, CavitiesBySymmetry) {
  CrystalStructure s;
  cubiccell(s, "P21/c");
  s.AddCavity(0.1f, 0.2f, 0.3f, 1.5f, 1, "");
  s.AddCavity(0.1f, 0.2f, 0.3f, 1.5f, 2, "C");
  ASSERT_EQ(s.inputCavities.size(), 2u);
  EXPECT_EQ(s.inputCavities[0].name, "q");
  EXPECT_FLOAT_EQ(s.inputCavities[0].red, 0.4f);
  EXPECT_FLOAT_EQ(s.inputCavities[1].red, 0.5f);
  s.ExpandCavities();
  ASSERT_EQ(s.cellCavities.size(), 8u);
  // -x, y+1/2, -z+1/2 of (0.1, 0.2, 0.3) is (0.9, 0.7, 0.2) in the cell.
  EXPECT_NEAR(s.cellCavities[1].x, 9.0f, 1e-4);
  EXPECT_NEAR(s.cellCavities[1].y, 7.0f, 1e-4);
  EXPECT_NEAR(s.cellCavities[1].z, 2.0f, 1e-4);
  EXPECT_EQ(s.cellCavities[1].radius, 1.5f);
  s.wrapIntoCell = false;
  ASSERT_TRUE(s.ExpandCavities());
  EXPECT_NEAR(s.cellCavities[1].x, -1.0f, 1e-4);

  // 2000 cavities in the cell at most: 500 input cavities fill 2000 in
  // P21/c; 501 are refused, and the cavities expanded before stay.
  dvztest::MessageRecorder recorder;
  s.inputCavities.resize(500, s.inputCavities[0]);
  ASSERT_TRUE(s.ExpandCavities());
  EXPECT_EQ(s.cellCavities.size(), 2000u);
  s.inputCavities.push_back(s.inputCavities[0]);
  EXPECT_FALSE(s.ExpandCavities());
  EXPECT_EQ(s.cellCavities.size(), 2000u);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"There is more than 2000 cavities in unit cell!"});
}

TEST(CrystalStructure, CapacityMessages) {
  {
    // 192 operators and two molecules: the 201st molecule is not made.
    dvztest::MessageRecorder recorder;
    CrystalStructure s;
    cubiccell(s, "Fm-3m");
    addpair(s, 0);
    addpair(s, 1);
    EXPECT_FALSE(s.FillInUnitCell());
    EXPECT_EQ(s.generatedMolecules.size(), 200u);
    EXPECT_EQ(recorder.messages,
              std::vector<std::string>{"There is more than 200 molecules in unit cell!"});
  }
  {
    // 127 coincident atoms that bond to each other and to themselves give
    // 127 * 128 / 2 = 8128 drawing bonds.
    dvztest::MessageRecorder recorder;
    dvztest::useelements({dvztest::element("X", 0.1f, 0.2f)});
    Molecule m("0");
    for (int k = 0; k < 127; ++k) m.AddAtom(Atom("X", 1, 1, 1));
    EXPECT_FALSE(m.FindBonds());
    EXPECT_EQ(m.bondRecords.size(), 8000u);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"There is more than 8000 bonds!"});
  }
  {
    // 283 coincident cell atoms: 40186 pairs; the search stops at 40000.
    dvztest::MessageRecorder recorder;
    CrystalStructure s;
    dvztest::useelements({dvztest::element("X", 0.1f, 0.2f)});
    setcell(s, 10, 10, 10, 90, 90, 90);
    setgroup(s, "P1");
    for (int k = 0; k < 283; ++k) s.AddAtomToMolecule("X", 0.5f, 0.5f, 0.5f, 0);
    s.moleculeMode = false;
    s.wrapIntoCell = false;
    EXPECT_TRUE(s.FillInUnitCell());
    EXPECT_EQ(s.GetCellBondCount(), 40000);
    EXPECT_EQ(recorder.messages,
              std::vector<std::string>{"There is more than 40000 bonds in unit cell!"});
  }
}
