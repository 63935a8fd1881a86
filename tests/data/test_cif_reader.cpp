// The CIF atom reader: the atom loop and the loops that add to it, numbers
// with standard uncertainties, elements, and the files it refuses; the
// density of a CIF structure through the density-file dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "data/atomic_model.h"
#include "data/cif_reader.h"
#include "data/density_files.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/histograms.h"
#include "driver/state/qx_composition.h"
#include "test_atomic_model_fixture.h"
#include "test_working_set_fixture.h"

namespace {

using qx::qx_composition;
using qx::qx_module;

// The atom list that the first test checks: six atoms, among them two hydrogen atoms that the
// anisotropic loop skips; the density tests read it too.
const std::string fixture = std::string(QX_TEST_DATA) + "/cif/atoms_p212121.cif";

void job() {
  wstest::setupjob({7.1f, 9.3f, 11.7f, 90.0f, 90.0f, 90.0f}, wstest::p212121, {8, 8, 8});
  // Carbon first and iron second, so the reader gives carbon atoms compindex 1, iron atoms 2, and
  // elements outside the composition 0, as the expectations below show.
  qx_composition.compos = {{6, 8}, {26, 4}};
  qx_composition.elnr = 2;
}

// The file holding text, in the test's scratch folder.
std::string ciffile(const std::string& text) {
  // Beside the log, which setupjob opens in the test's scratch folder; each call overwrites the
  // same t.cif.
  const auto p = std::filesystem::path(qx::logfile()).parent_path() / "t.cif";
  // The temporary stream closes at the end of the statement, so the whole text is on disk before
  // readcif opens the returned name.
  std::ofstream(p) << text;
  return p.string();
}

// Three atoms with isotropic U 0.01, 0.02 and 0.03 and no anisotropic data; in the right-angled
// job cell their tensors hold U on the diagonal and exactly 0 elsewhere.
const std::string isoloop =
    "data_x\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
    "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
    "C1 C 0.1 0.2 0.3 0.010\nC2 C 0.4 0.5 0.6 0.020\nFe1 Fe 0.7 0.8 0.9 0.030\n";
// No label column, so its three rows reach the three atoms of isoloop by their order alone.
const std::string anisoloop =
    "loop_\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
    "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
    "0.11 0.12 0.13 0.14 0.15 0.16\n0.21 0.22 0.23 0.24 0.25 0.26\n0.31 0.32 0.33 0.34 0.35 0.36\n";

using U = std::array<float, 6>;

// The text with DOS line ends.
std::string dos(const std::string& text) {
  std::string out;
  // Each '\n' becomes "\r\n" and every other character is copied, so "a\nb" turns into "a\r\nb".
  for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return out;
}

}  // namespace

// Hydrogen atoms sit between the anisotropic atoms in the atom loop and are
// missing from the anisotropic loop: its labels put each row on its atom.
TEST(CifReader, AnisotropicLoopFindsItsAtomsByLabel) {
  job();
  qx::readcif(fixture);
  ASSERT_EQ(qx_composition.totatoms, 6);
  const auto& a = qx_composition.atoms;
  struct Expect {
    int z, compindex;
    std::array<float, 3> x;
    U u;
    float occupancy;
  } expect[] = {
      {26, 2, {0.1234f, 0.2345f, 0.3456f}, {0.014f, 0.026f, 0.015f, 0.004f, -0.003f, 0.0025f}, 1.0f},
      {8, 0, {0.3312f, 0.0811f, 0.412f}, {0.025f, 0.025f, 0.025f, 0, 0, 0}, 1.0f},
      {1, 0, {0.41f, 0.12f, 0.47f}, {0.05f, 0.05f, 0.05f, 0, 0, 0}, 1.0f},
      {7, 0, {0.0712f, 0.441f, 0.189f}, {0.018f, 0.032f, 0.020f, 0.006f, 0.004f, -0.005f}, 0.5f},
      {1, 0, {0.15f, 0.5f, 0.15f}, {0.04f, 0.04f, 0.04f, 0, 0, 0}, 1.0f},
      {6, 1, {0.2901f, 0.365f, 0.277f}, {0.035f, 0.019f, 0.020f, -0.004f, 0.002f, 0.008f}, 1.0f},
  };
  // Atoms keep their file order, and each field is compared exactly, with no tolerance.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(a[i].elnumber, expect[i].z) << i;
    EXPECT_EQ(a[i].compindex, expect[i].compindex) << i;
    EXPECT_EQ(a[i].x, expect[i].x) << i;
    EXPECT_EQ(a[i].u, expect[i].u) << i;
    EXPECT_EQ(a[i].occupancy, expect[i].occupancy) << i;
  }
}

TEST(CifReader, LoopsAddToTheAtomsOfTheFirstAtomLoop) {
  struct Case {
    std::string name, text;
    int atoms;
    std::vector<U> u;
    std::vector<float> occupancy;
  } cases[] = {
      {"isotropic atoms", isoloop + "\n", 3,
       {{0.01f, 0.01f, 0.01f, 0, 0, 0}, {0.02f, 0.02f, 0.02f, 0, 0, 0}, {0.03f, 0.03f, 0.03f, 0, 0, 0}}, {1, 1, 1}},
      {"anisotropic loop right after, by order", isoloop + anisoloop, 3,
       {{0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f},
        {0.21f, 0.22f, 0.23f, 0.24f, 0.25f, 0.26f},
        {0.31f, 0.32f, 0.33f, 0.34f, 0.35f, 0.36f}},
       {1, 1, 1}},
      {"DOS line ends", dos(isoloop + anisoloop), 3,
       {{0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f},
        {0.21f, 0.22f, 0.23f, 0.24f, 0.25f, 0.26f},
        {0.31f, 0.32f, 0.33f, 0.34f, 0.35f, 0.36f}},
       {1, 1, 1}},
      // U_iso fills U11 only while it is 0: an earlier anisotropic U11 stays
      {"anisotropic loop first", "data_x\n" + anisoloop + "\n" + isoloop.substr(7), 3,
       {{0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f},
        {0.21f, 0.22f, 0.23f, 0.24f, 0.25f, 0.26f},
        {0.31f, 0.32f, 0.33f, 0.34f, 0.35f, 0.36f}},
       {1, 1, 1}},
      {"uncertainties and unknown values",
       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
       "O1 0.25(3) 0.5 1.02(12) 0.0123(4) ?\n# end\nC2 0.1 0.1 0.1 0.01 0.2\n",
       1, {{0.0123f, 0.0123f, 0.0123f, 0, 0, 0}}, {1.0f}},
      // multiplicity 2 of nsym 8 and occupancy 0.5, in either order
      {"multiplicity then occupancy",
       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "_atom_site_symmetry_multiplicity\n_atom_site_occupancy\nC1 0 0 0 2 0.5\n",
       1, {{0, 0, 0, 0, 0, 0}}, {0.125f}},
      {"occupancy then multiplicity",
       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "_atom_site_occupancy\n_atom_site_symmetry_multiplicity\nC1 0 0 0 0.5 2\n",
       1, {{0, 0, 0, 0, 0, 0}}, {0.125f}},
      // a second atom loop overwrites the first atoms; surplus rows, and
      // columns past the twentieth, are left out
      {"second atom loop",
       isoloop + "loop_\n_atom_site_label\n_atom_site_fract_x\n"
           "_a\n_b\n_c\n_d\n_e\n_f\n_g\n_h\n_i\n_j\n_k\n_l\n_m\n_n\n_o\n_p\n_q\n_r\n_atom_site_occupancy\n"
           "X 0.9 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0.5\nX 0.8\nX 0.7\nX 0.6\n",
       3,
       {{0.01f, 0.01f, 0.01f, 0, 0, 0}, {0.02f, 0.02f, 0.02f, 0, 0, 0}, {0.03f, 0.03f, 0.03f, 0, 0, 0}}, {1, 1, 1}},
  };
  // In the case "anisotropic loop first", isoloop.substr(7) drops the seven characters of
  // "data_x\n", so the file keeps a single data line at its top.
  for (const Case& c : cases) {
    job();
    // The multiplicity cases divide by nsym: occupancy 0.5 times multiplicity 2 over nsym 8 gives
    // 0.125, whichever column comes first.
    qx_module.nsym = 8;
    qx::readcif(ciffile(c.text));
    // The "uncertainties" case counts one atom: the row after the comment line is not read,
    // 0.25(3) reads as 0.25, and "?" leaves the occupancy at 1.
    ASSERT_EQ(qx_composition.totatoms, c.atoms) << c.name;
    for (int i = 0; i < c.atoms; ++i) {
      const auto& a = qx_composition.atoms[static_cast<size_t>(i)];
      for (size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(a.u[k], c.u[static_cast<size_t>(i)][k]) << c.name << " atom " << i;
      EXPECT_FLOAT_EQ(a.occupancy, c.occupancy[static_cast<size_t>(i)]) << c.name;
    }
  }
  // These read the atoms left by the last case: the second atom loop puts 0.9 into the first
  // atom's x and has no y column, so the third atom keeps Fe1's y of 0.8. Its occupancy column is
  // the twenty-first (label, x and eighteen fillers come first), so occupancies stay 1.
  EXPECT_FLOAT_EQ(qx_composition.atoms[0].x[0], 0.9f);
  EXPECT_FLOAT_EQ(qx_composition.atoms[2].x[0], 0.7f);
  EXPECT_FLOAT_EQ(qx_composition.atoms[2].x[1], 0.8f);
}

// Atoms without type symbols take the element of their label.
TEST(CifReader, ElementsFromTypeSymbolsOrLabels) {
  job();
  qx::readcif(ciffile("loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                      "Fe1 0 0 0\nC12 0 0 0\nO1W 0 0 0\nCl3 0 0 0\nCA 0 0 0\n"));
  std::vector<int> z;
  for (const auto& a : qx_composition.atoms) z.push_back(a.elnumber);
  // Without a type symbol the label decides: Fe1 reads iron, C12 and CA read carbon, O1W oxygen,
  // Cl3 chlorine.
  EXPECT_EQ(z, (std::vector<int>{26, 6, 8, 17, 6}));
  // Iron is the second element of the job's composition and carbon the first.
  EXPECT_EQ(qx_composition.atoms[0].compindex, 2);
  EXPECT_EQ(qx_composition.atoms[1].compindex, 1);
}

TEST(CifReader, FilesItRefuseStopTheJob) {
  const std::string head = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\n";
  struct Case {
    std::string name, text, message;
  } cases[] = {
      {"no label tag",
       "loop_\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC 0 0 0\n",
       "Error, no atoms found in the CIF file! Stopping.\n"},
      {"atom loop without rows", head + "\n", "Error, no atoms found in the CIF file! Stopping.\n"},
      {"charged type symbol", head + "O1 O2- 0 0 0\n", "O2- is an unknown atomic type. Check the file please! Stopping.\n"},
      {"lower-case symbol", head + "Fe1 fe 0 0 0\n", "fe is an unknown atomic type. Check the file please! Stopping.\n"},
      {"no element at all",
       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nQ1 0 0 0\n",
       "The element of atom Q1 is given neither by a type symbol nor by its label. Check the file please! Stopping.\n"},
      {"no z coordinate", "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\nC1 0 0\n",
       "Atom C1 has no fractional coordinates. Check the file please! Stopping.\n"},
      {"unreadable number", head + "C1 C 0.1a 0 0\n",
       "Syntax error while reading the information about atoms! Please check the CIF file.\n"},
      {"value that is only an uncertainty", head + "C1 C (3) 0 0\n",
       "Syntax error while reading the information about atoms! Please check the CIF file.\n"},
      {"anisotropic label of no atom",
       head + "C1 C 0 0 0\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\nC9 0.01\n",
       "The anisotropic parameters of C9 belong to no atom of the atom list. Check the file please! Stopping.\n"},
  };
  // Each refused file must stop the job, with the message ending both the screen text and the log.
  for (const Case& c : cases) {
    job();
    const std::string file = ciffile(c.text);
    std::string screen;
    EXPECT_TRUE(wstest::stops([&] { qx::readcif(file); }, screen)) << c.name;
    EXPECT_TRUE(screen.ends_with(c.message)) << c.name << ": " << screen;
    // the orderly stop: the log says why
    EXPECT_TRUE(wstest::logtext().ends_with(c.message)) << c.name;
  }
  job();
  std::string screen;
  // The trailing blanks of the name are dropped: the message names no_such.cif.
  EXPECT_TRUE(wstest::stops([] { qx::readcif("no_such.cif  "); }, screen));
  EXPECT_EQ(screen, "Error opening cif file no_such.cif! Check the file please.\n");
}

// The density of the fixture on the grid: its voxels sum to F(000) (the
// backward transform is divided by the number of voxels), its highest voxel
// is nearest to an image of the iron atom, and the atoms are freed.
TEST(CifReader, DensityOfTheStructureOnTheCurrentGrid) {
  job();
  auto& m = qx_module;
  const std::vector<int> nvox{16, 20, 24};
  qx::setvoxeldivision(nvox);
  // Real and imaginary parts side by side, so sf holds twice nvoxtotsf floats.
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  // Every reflection of the box h 0..7, k -9..9, l -11..11, placed in sf, with the backward plan
  // into rho.
  fullworkinglist({7, 9, 11});
  std::vector<int> grid;
  // A CIF carries no grid of its own, so the size returned is the job's current 16 x 20 x 24.
  qx::nvoxfromfile(fixture, "cif", grid);
  EXPECT_EQ(grid, nvox);
  std::vector<float> density(static_cast<size_t>(m.nvoxtot));
  qx::readrho(density, fixture, "cif");
  // Reading the density frees the atom list again.
  EXPECT_EQ(qx_composition.totatoms, 0);
  // The density returned is also the one left in rho by the backward transform.
  EXPECT_TRUE(std::equal(density.begin(), density.end(), m.rho.begin()));
  // About F(000) of the fixture's atoms, since the transform is divided by the voxel count.
  EXPECT_NEAR(std::accumulate(density.begin(), density.end(), 0.0), 181.94, 0.05);
  const int top = static_cast<int>(std::max_element(density.begin(), density.end()) - density.begin());
  std::vector<int> x(3);
  qx::coordinates(top, x);
  // Iron at (0.1234, 0.2345, 0.3456) under the four P2_12_12_1 operations; for instance -x+1/2,
  // -y, z+1/2 gives (0.3766, -0.2345, 0.8456).
  const float fe[4][3] = {{0.1234f, 0.2345f, 0.3456f}, {0.3766f, -0.2345f, 0.8456f},
                          {-0.1234f, 0.7345f, 0.1544f}, {0.6234f, 0.2655f, -0.3456f}};
  bool near = false;
  for (const auto& p : fe) {
    bool all = true;
    for (int i = 0; i < 3; ++i) {
      float d = static_cast<float>(x[static_cast<size_t>(i)]) / static_cast<float>(nvox[static_cast<size_t>(i)]) - p[i];
      // Nearest image: a fractional difference of 0.9 becomes -0.1.
      d -= std::round(d);
      // Within half a voxel on every axis: x = 2 of 16 is 0.125, which is 0.0016 from 0.1234, or
      // 0.026 voxel.
      all = all && std::fabs(d) * static_cast<float>(nvox[static_cast<size_t>(i)]) <= 0.5f;
    }
    near = near || all;
  }
  EXPECT_TRUE(near) << x[0] << " " << x[1] << " " << x[2];
}

// Numbers that read but make no density: a large negative U turns the
// displacement factor into an overflow, a huge occupancy the sum. The
// density of a CIF and the histogram from a structure stop on them.
TEST(CifReader, AtomsGivingNoFiniteDensityStop) {
  const std::string head = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
  struct Case {
    std::string name, text;
  } cases[] = {
      {"large negative U_iso", head + "C1 0.1 0.2 0.3 -100 1\nO1 0.3 0.1 0.4 0.02 1\n"},
      {"huge occupancy", head + "C1 0.1 0.2 0.3 0.01 3e38\nO1 0.3 0.1 0.4 0.02 1\n"},
      {"large negative anisotropic U",
       head + "C1 0.1 0.2 0.3 0.01 1\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n"
              "_atom_site_aniso_U_22\n_atom_site_aniso_U_33\nC1 -50 -50 -50\n"},
  };
  for (const Case& c : cases) {
    // Both the density reader and the histogram from the model structure meet the same atoms.
    for (bool histogram : {false, true}) {
      SCOPED_TRACE(c.name + (histogram ? ", histogram" : ", density"));
      job();
      auto& m = qx_module;
      qx::setvoxeldivision(std::vector<int>{16, 20, 24});
      m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
      fullworkinglist({7, 9, 11});
      const std::string file = ciffile(c.text);
      // The histogram path takes its structure from modelstrfile, not from an argument.
      m.modelstrfile = file;
      m.hmclasses = -20;
      std::vector<float> density(static_cast<size_t>(m.nvoxtot));
      std::string screen;
      EXPECT_TRUE(wstest::stops(
          [&] { histogram ? qx::generatehistogram() : qx::readrho(density, file, "cif"); }, screen));
      EXPECT_NE(screen.find("Error reading the CIF file, " + file + "\n"), std::string::npos) << screen;
      EXPECT_TRUE(screen.ends_with("The atoms of the CIF file give a density that is no finite number. Check their "
                                   "occupancies and displacement parameters please! Stopping.\n"))
          << screen;
    }
  }
  // an ordinary negative U (a poorly refined atom) still gives a density
  job();
  auto& m = qx_module;
  qx::setvoxeldivision(std::vector<int>{16, 20, 24});
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  fullworkinglist({7, 9, 11});
  std::vector<float> density(static_cast<size_t>(m.nvoxtot));
  // A slightly negative U of -0.01 leaves every voxel finite, unlike the -100 and -50 cases above.
  qx::readrho(density, ciffile(head + "C1 0.1 0.2 0.3 -0.01 1\n"), "cif");
  EXPECT_TRUE(std::all_of(density.begin(), density.end(), [](float v) { return std::isfinite(v); }));
}
