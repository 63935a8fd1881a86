// Atomic models: random structures of a composition, structure factors of
// atom lists (against gemmi for a CIF structure), and the random-structure
// test mode.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>

#include "../oracle_spawn.h"
#include "data/atomic_model.h"
#include "data/cif_reader.h"
#include "data/fft_plans.h"
#include "data/form_factors.h"
#include "data/grids.h"
#include "data/random_structure.h"
#include "driver/state/qx_composition.h"
#include "test_working_set_fixture.h"

namespace {

using qx::qx_composition;
using qx::qx_module;
using wstest::setupjob;

const std::vector<float> orthocell{7.1f, 9.3f, 11.7f, 90.0f, 90.0f, 90.0f};
const std::vector<std::string> p4{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"};

void composition(std::vector<std::array<int, 2>> compos) {
  qx_composition.compos = std::move(compos);
  qx_composition.elnr = static_cast<int>(qx_composition.compos.size());
}

// Compares the model's structure factors, with the job's operations applied
// to the atoms of the CIF file, with gemmi's for the same file; the number
// of reflections compared, or -1 when gemmi is missing.
int agreeswithgemmi(const std::string& cif) {
  const auto dir = std::filesystem::path(qx::logfile()).parent_path();
  const int status = runoracle("small_structure_sf_gemmi.py", {cif, (dir / "sf.txt").string()});
  if (status == 77) return -1;
  EXPECT_EQ(status, 0);
  qx::readcif(cif);
  qx_composition.strsymmetry = 1;
  std::ifstream in(dir / "sf.txt");
  int h, k, l, n = 0;
  double re, im;
  double f000 = 0.0;
  while (in >> h >> k >> l >> re >> im) {
    const std::complex<double> expected(re, im);
    if (h == 0 && k == 0 && l == 0) f000 = std::abs(expected);
    const std::complex<float> f = qx::structurefactor(std::vector<int>{h, k, l});
    const std::complex<double> got(f.real(), f.imag());
    // amplitude to 1e-3 relative, the complex value to 1e-3 of F(000)
    EXPECT_NEAR(std::abs(got), std::abs(expected), 1e-3 * std::abs(expected) + 1e-3) << h << " " << k << " " << l;
    EXPECT_LT(std::abs(got - expected), 1e-3 * f000 + 1e-3) << h << " " << k << " " << l;
    ++n;
  }
  return n;
}

// Distance in A between two points of an orthogonal cell, nearest image.
double distance(const qx::ModelAtom& a, const qx::ModelAtom& b) {
  double d2 = 0.0;
  for (size_t i = 0; i < 3; ++i) {
    double d = a.x[i] - b.x[i];
    d -= std::round(d);
    d2 += std::pow(d * qx_module.cell[i], 2);
  }
  return std::sqrt(d2);
}

}  // namespace

// Atoms come in groups of e (the group's order with symmetry, else 1); a
// count that is no multiple of e ends with a partly occupied group.
TEST(RandomStructure, GroupsOccupanciesAndIsotropicU) {
  struct Case {
    std::vector<std::array<int, 2>> compos;
    int flag;
    int atoms;
    std::vector<float> occupancies;  // per atom
  } cases[] = {
      {{{6, 8}}, 1, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
      {{{6, 5}}, 1, 8, {1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 0.25f}},
      {{{6, 4}, {8, 1}}, 0, 5, {1, 1, 1, 1, 1}},
      {{{6, 0}, {8, 2}}, 1, 4, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    setupjob(orthocell, wstest::p212121, {8, 8, 8});
    composition(c.compos);
    qx_module.bisohm = 3.0f;
    qx_module.randstructureseed = 77;
    qx::randomstructure(c.flag);
    ASSERT_EQ(qx_composition.totatoms, c.atoms);
    ASSERT_EQ(qx_composition.atoms.size(), static_cast<size_t>(c.atoms));
    EXPECT_EQ(qx_composition.strsymmetry, c.flag);
    for (int a = 0; a < c.atoms; ++a) {
      const auto& atom = qx_composition.atoms[static_cast<size_t>(a)];
      EXPECT_FLOAT_EQ(atom.occupancy, c.occupancies[static_cast<size_t>(a)]) << a;
      const float u = 3.0f / (8.0f * static_cast<float>(std::numbers::pi * std::numbers::pi));
      EXPECT_NEAR(atom.u[0], u, 1e-6f);
      EXPECT_EQ(atom.u[0], atom.u[1]);
      EXPECT_EQ(atom.u[0], atom.u[2]);
      EXPECT_EQ(atom.u[3], 0.0f);
      EXPECT_EQ(atom.u[4], 0.0f);
      EXPECT_EQ(atom.u[5], 0.0f);
      EXPECT_EQ(qx::elsmb[static_cast<size_t>(atom.elnumber - 1)] == "C" ? 1 : 2, atom.compindex);
    }
    // with symmetry each group is the images of its first atom
    if (c.flag != 0) {
      const auto& first = qx_composition.atoms[0].x;
      const auto& second = qx_composition.atoms[1].x;  // -x+1/2, -y, z+1/2
      EXPECT_NEAR(second[0], 0.5f - first[0], 1e-6f);
      EXPECT_NEAR(second[1], -first[1], 1e-6f);
      EXPECT_NEAR(second[2], first[2] + 0.5f, 1e-6f);
    }
  }
}

// A seed repeats the structure and is logged; every pair of atoms is more
// than 1.5 A apart (nearest images), with symmetry images too.
TEST(RandomStructure, SeedRepeatsTheStructureAndAtomsKeepTheirDistance) {
  setupjob({10.0f, 11.0f, 12.0f, 90.0f, 90.0f, 90.0f}, wstest::p1, {8, 8, 8});
  composition({{6, 60}, {8, 20}, {26, 4}});
  qx_module.randstructureseed = 12345;
  qx::randomstructure(0);
  const auto atoms = qx_composition.atoms;
  ASSERT_EQ(atoms.size(), 84u);
  for (size_t a = 0; a < atoms.size(); ++a)
    for (size_t b = 0; b < a; ++b) EXPECT_GT(distance(atoms[a], atoms[b]), 1.5) << a << " " << b;
  qx::randomstructure(0);
  for (size_t a = 0; a < atoms.size(); ++a) EXPECT_EQ(qx_composition.atoms[a].x, atoms[a].x);
  EXPECT_NE(wstest::logtext().find("Random seed for random structure:       12345\n"), std::string::npos);

  setupjob({10.0f, 11.0f, 12.0f, 90.0f, 90.0f, 90.0f}, wstest::p212121, {8, 8, 8});
  composition({{6, 40}, {8, 8}});
  qx_module.randstructureseed = 321;
  qx::randomstructure(1);
  const auto& sym = qx_composition.atoms;
  ASSERT_EQ(sym.size(), 48u);
  for (size_t a = 0; a < sym.size(); ++a)
    for (size_t b = 0; b < a; ++b) EXPECT_GT(distance(sym[a], sym[b]), 1.5) << a << " " << b;
}

TEST(RandomStructure, TooSmallCellOrUnplaceableGroupStops) {
  // 100 A^3 for 20 atoms: 100 / 20 / 1.767146 < 3
  setupjob({4.641589f, 4.641589f, 4.641589f, 90.0f, 90.0f, 90.0f}, wstest::p1, {8, 8, 8});
  composition({{6, 20}});
  std::string screen;
  EXPECT_TRUE(wstest::stops([] { qx::randomstructure(0); }, screen));
  EXPECT_EQ(screen,
            "Warning, the volume per atom according to the composition is    5.000.\n"
            "This is too small, I won't be able to make a random structure with minimal atom-atom distance  1.500.\n"
            "Please check your composition and/or cell dimensions. Stopping.\n");

  // In P4 with a = b = 2 A the images of one point are never more than
  // 1.5 A apart:
  // the placement gives up and names the seed.
  setupjob({2.0f, 2.0f, 40.0f, 90.0f, 90.0f, 90.0f}, p4, {8, 8, 8});
  composition({{6, 4}});
  qx_module.randstructureseed = 4242;
  EXPECT_TRUE(wstest::stops([] { qx::randomstructure(1); }, screen));
  EXPECT_NE(screen.find("random seed 4242"), std::string::npos) << screen;
}

// F(000) is the sum of occupancy times f(0); with the operations applied it
// is nsym times that.
TEST(StructureFactor, F000IsTheScatteringPower) {
  setupjob(orthocell, wstest::p212121, {8, 8, 8});
  auto& c = qx_composition;
  c.atoms = {{0, 26, {0.1f, 0.2f, 0.3f}, {0.01f, 0.01f, 0.01f, 0, 0, 0}, 1.0f},
             {0, 8, {0.4f, 0.1f, 0.7f}, {0.02f, 0.03f, 0.01f, 0.002f, 0, 0}, 0.5f}};
  c.totatoms = 2;
  const float sum = qx::formf(26, 0.0f) + 0.5f * qx::formf(8, 0.0f);
  const std::vector<int> h0{0, 0, 0};
  c.strsymmetry = 0;
  EXPECT_NEAR(qx::structurefactor(h0).real(), sum, 1e-4f);
  EXPECT_EQ(qx::structurefactor(h0).imag(), 0.0f);
  c.strsymmetry = 1;
  EXPECT_NEAR(qx::structurefactor(h0).real(), 4.0f * sum, 1e-3f);
  c.totatoms = 0;
  c.atoms.clear();
  EXPECT_EQ(qx::structurefactor(std::vector<int>{1, 2, 3}), std::complex<float>(0.0f, 0.0f));
}

// The atoms of a CIF structure with isotropic and anisotropic atoms (the
// anisotropic list skips the hydrogen atoms) give gemmi's structure
// factors, F = sum f T exp(+2 pi i h.x).
TEST(StructureFactor, CifStructureAgreesWithGemmi) {
  setupjob(orthocell, wstest::p212121, {8, 8, 8});
  const int n = agreeswithgemmi(std::string(QX_TEST_DATA) + "/cif/atoms_p212121.cif");
  if (n < 0) GTEST_SKIP() << "gemmi not available";
  EXPECT_EQ(n, 347);
}

// An isotropic atom keeps its exp(-8 pi^2 U s^2) in oblique cells and
// under operations that mix the axes (the threefold screw of P3_1), and an
// anisotropic U stays as read, against gemmi: one- and two-atom structures
// in monoclinic, hexagonal and triclinic cells.
TEST(StructureFactor, IsotropicAtomsOfObliqueCellsAgreeWithGemmi) {
  const std::string atomloop =
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
  const std::string anisoloop =
      "\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
      "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
  struct Case {
    std::string name;
    std::vector<float> cell;
    std::string hm;  // for gemmi; the job has the operations
    std::vector<std::string> ops;
    std::string atoms;
    std::string aniso;
  } cases[] = {
      {"monoclinic, one atom at the origin", {10.0f, 10.0f, 10.0f, 90.0f, 116.684f, 90.0f}, "P 1", wstest::p1,
       "C1 C 0 0 0 0.03\n", ""},
      {"monoclinic P2(1)/c, isotropic and anisotropic", {7.3f, 8.9f, 10.4f, 90.0f, 103.5f, 90.0f}, "P 1 21/c 1",
       wstest::p21c, "Fe1 Fe 0.1234 0.2345 0.3456 0.021\nO1 O 0.3312 0.0811 0.4120 0.025\n",
       "O1 0.031 0.018 0.024 0.004 0.009 -0.003\n"},
      {"hexagonal, one atom", {9.5f, 9.5f, 6.2f, 90.0f, 90.0f, 120.0f}, "P 1", wstest::p1,
       "S1 S 0.2 0.1 0.3 0.025\n", ""},
      {"hexagonal P3(1), isotropic and anisotropic", {9.5f, 9.5f, 6.2f, 90.0f, 90.0f, 120.0f}, "P 31", wstest::p31,
       "C1 C 0.13 0.27 0.05 0.03\nN1 N 0.41 0.08 0.22 0.02\n", "N1 0.026 0.019 0.015 0.006 -0.002 0.004\n"},
      {"triclinic P-1, two atoms", {6.1f, 7.3f, 8.2f, 78.0f, 84.0f, 71.0f}, "P -1", wstest::pm1,
       "Cl1 Cl 0.11 0.32 0.27 0.035\nC1 C 0.38 0.14 0.41 0.045\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setupjob(c.cell, c.ops, {12, 12, 12});
    const auto file = std::filesystem::path(qx::logfile()).parent_path() / "atoms.cif";
    std::ofstream out(file);
    out << "data_test\n";
    const char* tags[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    for (size_t i = 0; i < 6; ++i) out << "_cell_" << tags[i] << " " << c.cell[i] << "\n";
    out << "_symmetry_space_group_name_H-M '" << c.hm << "'\n" << atomloop << c.atoms;
    if (!c.aniso.empty()) out << anisoloop << c.aniso;
    out.close();
    const int n = agreeswithgemmi(file.string());
    if (n < 0) GTEST_SKIP() << "gemmi not available";
    EXPECT_EQ(n, 347);
    qx_composition.atoms.clear();
    qx_composition.totatoms = 0;
  }
}

// The tensor of an isotropic U, worked by hand: U cos(angle between a*_i
// and a*_j) off the diagonal, exactly 0 for right angles; the CIF reader
// and the random-structure builder store it so. One carbon atom at the
// origin of the monoclinic cell gives f_C(s) exp(-8 pi^2 U s^2).
TEST(StructureFactor, IsotropicUIsTheTensorOfTheCell) {
  const float u = 0.03f;
  const double cosbetastar = -std::cos(116.684 * std::numbers::pi / 180.0);  // alpha = gamma = 90
  struct Case {
    std::string name;
    std::vector<float> cell;
    std::array<float, 3> cross;  // U12, U13, U23
    std::vector<std::pair<std::vector<int>, float>> amplitudes;
  } cases[] = {
      {"orthorhombic", orthocell, {0.0f, 0.0f, 0.0f}, {}},
      {"monoclinic",
       {10.0f, 10.0f, 10.0f, 90.0f, 116.684f, 90.0f},
       {0.0f, static_cast<float>(u * cosbetastar), 0.0f},
       {{{3, 0, 3}, 2.1499f}, {{3, 0, -3}, 3.6257f}}},
      {"hexagonal", {9.5f, 9.5f, 6.2f, 90.0f, 90.0f, 120.0f}, {0.5f * u, 0.0f, 0.0f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setupjob(c.cell, wstest::p1, {8, 8, 8});
    composition({{6, 2}});
    qx_module.bisohm = u * 78.95684f;
    qx_module.randstructureseed = 5;
    qx::randomstructure(0);
    auto atoms = qx_composition.atoms;
    const auto file = std::filesystem::path(qx::logfile()).parent_path() / "one.cif";
    std::ofstream(file) << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\nC1 C 0 0 0 0.03\n";
    qx::readcif(file.string());
    atoms.push_back(qx_composition.atoms[0]);
    for (const auto& a : atoms) {
      for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.u[i], u);
      for (size_t i = 0; i < 3; ++i) {
        // right angles exactly 0, so orthogonal cells keep their numbers
        if (c.cross[i] == 0.0f)
          EXPECT_EQ(a.u[3 + i], 0.0f) << i;
        else
          EXPECT_NEAR(a.u[3 + i], c.cross[i], 1e-7f) << i;
      }
    }
    qx_composition.strsymmetry = 1;
    for (const auto& [h, f] : c.amplitudes) EXPECT_NEAR(std::abs(qx::structurefactor(h)), f, 2e-4f) << h[2];
  }
}

// The test mode: every input reflection's amplitude is |F| of the random
// structure, whose density becomes rho and the internal reference.
TEST(RandomStructure, TestModeMakesAmplitudesDensityAndReference) {
  setupjob(orthocell, wstest::pm1, {8, 8, 8});
  composition({{6, 6}, {8, 2}});
  qx_module.randstructureseed = 99;
  auto& m = qx_module;
  std::vector<std::vector<int>> hkls;
  for (int h = 0; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l) hkls.push_back({h, k, l});
  for (const auto& h : hkls) {
    wstest::addreflection(h, 0.0f);
    m.refl.back().position = qx::arraylocationsf(h).position;
  }
  m.rho.assign(static_cast<size_t>(m.nvoxtot), 0.0f);
  m.sf2rho = qx::makefftplan(m.nvox, m.rho, m.sf, -1, 0);
  qx::generaterandomstructure();
  EXPECT_EQ(qx_composition.totatoms, 8);
  EXPECT_EQ(qx_composition.strsymmetry, 0);
  for (const auto& r : m.refl) EXPECT_FLOAT_EQ(r.obsamp, std::abs(qx::structurefactor(r.indices)));
  EXPECT_EQ(m.refrhotype, "internal");
  EXPECT_EQ(m.nvoxref, m.nvox);
  ASSERT_EQ(m.refrho.size(), m.rho.size());
  EXPECT_TRUE(std::equal(m.rho.begin(), m.rho.end(), m.refrho.begin()));
  // a centrosymmetric structure: every F real
  for (const auto& r : m.refl) EXPECT_NEAR(std::abs(qx::structurefactor(r.indices).imag()), 0.0f, 1e-3f);
  const std::string log = wstest::logtext();
  EXPECT_NE(log.find("Atomic coordinates of the generated random structure:"), std::string::npos);
  EXPECT_NE(log.find("\nC   "), std::string::npos) << log;
  EXPECT_NE(log.find("\nO   "), std::string::npos) << log;
}

// In a (3+1)-dimensional job the satellites stay 0 and the main reflections
// get the model's F, stored as its conjugate.
TEST(StructureFactor, SatellitesOfAModulatedJobStayZero) {
  setupjob(orthocell, wstest::p1, {8, 8, 8});
  auto& m = qx_module;
  auto& c = qx_composition;
  c.atoms = {{0, 6, {0.1f, 0.2f, 0.3f}, {0.01f, 0.01f, 0.01f, 0, 0, 0}, 1.0f}};
  c.totatoms = 1;
  c.strsymmetry = 0;
  const std::vector<int> main{1, 2, 0};
  const std::complex<float> f = qx::structurefactor(main);
  m.sdim = 4;
  m.qvec = qx::RMatrix(3, 1, std::vector<float>{0.0f, 0.0f, 0.3f});
  m.memrefl.clear();
  for (const auto& h : std::vector<std::vector<int>>{{1, 2, 0, 0}, {1, 2, 0, 1}, {0, 0, 1, -1}}) {
    qx::ReflectionEntry r;
    r.indices = h;
    r.position = 2 * static_cast<int>(m.memrefl.size());
    m.memrefl.push_back(r);
  }
  m.mstartf = 0;
  m.mendf = 2;
  std::fill(m.sf.begin(), m.sf.end(), 7.0f);
  qx::sffromstructure();
  EXPECT_FLOAT_EQ(m.sf[0], f.real());
  EXPECT_FLOAT_EQ(m.sf[1], -f.imag());
  EXPECT_NE(f.imag(), 0.0f);
  for (size_t i = 2; i < m.sf.size(); ++i) ASSERT_EQ(m.sf[i], 0.0f) << i;
}
