// The set-up after the input passes: the group of a symbol or number, the
// room for the operations, the grids and the reflection list of a job
// without data, file formats and the automatic defaults.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "../symsearch/job_scratch.h"
#include "driver/run_setup.h"
#include "driver/state/qx_convergence.h"
#include "input_job.h"

namespace {

using qxtest::runjob;

const std::string head = "outputfile x.xplor\ncell 5 6 7 90 100 90\n";
const std::string reflections = "fbegin\n1 0 0 10 0\n0 1 1 5 0\nendf\n";

// Rotation (row by row) and translation of one operation, as a triplet
// would be read: "-x,y+1/2,-z+1/2".
struct Op {
  std::vector<int> rows;
  std::vector<float> t;
};

Op op(const qx::SymOp& s) {
  Op o;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) o.rows.push_back(s.at(i, j));
  o.t = s.t;
  return o;
}

TEST(RunSetup, SymbolsAndNumbersBuildTheGroup) {
  // P21/c (-P 2ybc): identity, 2-fold screw along b, inversion, c-glide.
  const std::vector<Op> p21c = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
      {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5f, 0.5f}},
      {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}},
      {{1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0.5f, 0.5f}},
  };
  for (const char* line : {"symmetry number: 14", "symmetry hm:P21/c", "symmetry hall:-P 2ybc"}) {
    auto run = runjob(head + line + "\n" + reflections);
    ASSERT_FALSE(run.stopped) << line << '\n' << run.screen;
    const auto& q = qx::qx_module;
    EXPECT_EQ(q.nsymprim, 4) << line;
    EXPECT_EQ(q.nsym, 4) << line;
    EXPECT_EQ(q.ncenter, 1) << line;
    EXPECT_EQ(q.centro, 1) << line;
    for (const Op& expected : p21c) {
      bool found = false;
      for (int i = 0; i < q.nsym; ++i) {
        Op got = op(q.smop[static_cast<size_t>(i)]);
        found = found || (got.rows == expected.rows && got.t == expected.t);
      }
      EXPECT_TRUE(found) << line;
    }
  }

  // C2/c: four operations with the two centering vectors of C
  auto run = runjob(head + "symmetry number: 15\n" + reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.nsymprim, 4);
  EXPECT_EQ(qx::qx_module.ncenter, 2);
  EXPECT_EQ(qx::qx_module.nsym, 8);
}

TEST(RunSetup, SetUpErrorsStop) {
  qxtest::expectstops({
      {"a log that cannot be opened", "filebase /nonexistent/folder/job\n" + head + "symmetry number: 14\n" + reflections,
       {"Error opening log file /nonexistent/folder/job.qxlog. Check the access rights!"}},
      {"superspace below real space", "dimension 2\n" + head + "symmetry\nx,y\nendsymmetry\n" + reflections,
       {"Error, total dimension is smaller than the dimension of the physical space."}},
      {"number beyond the table", head + "symmetry number: 231\n" + reflections,
       {"Error, 231 is not a valid space-group number."}},
      {"number that is no number", head + "symmetry number: x14\n" + reflections,
       {"Error, x14 is not a valid space-group number."}},
      {"the look-up is exact: case counts", head + "symmetry hm:p21/c\n" + reflections,
       {"Error, the HM symbol p21/c was not found in the database."}},
      {"an unknown lattice letter", head + "symmetry hall:Q 2\n" + reflections,
       {"Error, q 2 is not a valid Hall number."}},
      {"fingerprints", head + "symmetry fp: 0A1B\n" + reflections,
       {"Sorry, input of symmetry via fingerprint is not yet implemented."}},
      {"an empty symmetry block", head + "symmetry\nendsymmetry\n" + reflections,
       {"Error, the symmetry block holds no symmetry operation."}},
      {"an operation not in the group of the cell's metric",
       head + "symmetry\nx,y,z\n-y,x,z\n-x,-y,z\ny,-x,z\nendsymmetry\n" + reflections,
       {"Error processing the symmetry information."}},
  });
}

// A fourfold axis along z maps x onto y: a grid with different divisions
// along x and y cannot carry it, and the program says so and stops.
TEST(RunSetup, FourfoldAxisOnAnUnequalGridStopsTheProgram) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "qx_fourfold_grid";
  std::filesystem::create_directories(dir);
  qxtest::writefile(dir / "tetragonal.inp", "outputfile " + (dir / "t.xplor").string() +
                                                "\ncell 5 5 7 90 90 90\nsymmetry hall: -P 4 2\n"
                                                "voxel 32 30 40\n" + reflections);
  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({(dir / "tetragonal.inp").string()}, screen), 1);
  EXPECT_NE(screen.find("Error, the rotational part of the symmetry operation number"), std::string::npos) << screen;
  EXPECT_NE(screen.find("is not consistent with the voxel division."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Error processing the symmetry information."), std::string::npos) << screen;
}

TEST(RunSetup, TypedGroupGetsRoomForCenteredCopiesAndTests) {
  auto run = runjob(head +
                    "symmetry\nx,y,z\n-x,y,-z\n-x,-y,-z\nx,-y,z\nendsymmetry\n"
                    "centers\n1/2 1/2 0\nendcenters\n"
                    "testsymmetry\nx+1/2,y,z\nendtestsymmetry\n" +
                    reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  // 4 x 2 operations, 1 test operation and one spare
  EXPECT_EQ(q.smop.size(), 10u);
  EXPECT_EQ(q.nsym, 8);
  EXPECT_EQ(op(q.smop[8]).t, (std::vector<float>{0.5f, 0, 0}));
  // the centered copy of the inversion
  EXPECT_EQ(op(q.smop[6]).rows, (std::vector<int>{-1, 0, 0, 0, -1, 0, 0, 0, -1}));
  EXPECT_EQ(op(q.smop[6]).t, (std::vector<float>{0.5f, 0.5f, 0}));
}

TEST(RunSetup, DerivedSymmetryKeepsTheInputGroup) {
  auto run = runjob(head + "derivesymmetry use\nsymmetry number: 15\n" + reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  EXPECT_EQ(q.nsymorig, 8);
  EXPECT_EQ(q.nsymprimorig, 4);
  EXPECT_EQ(q.ncenterorig, 2);
  ASSERT_EQ(q.smoporig.size(), q.smop.size());
  for (size_t i = 0; i < q.smop.size(); ++i) EXPECT_EQ(op(q.smoporig[i]).rows, op(q.smop[i]).rows);
  EXPECT_EQ(q.centerorig, q.center);
}

// A job without reflections gets every grid position inside the limits,
// as an independent enumeration with numpy finds them.
TEST(RunSetup, ReflectionsFromTheGridOfARandomStructure) {
  struct Case {
    const char* cell;
    const char* limits;  // sin(theta)/lambda
    float smin, smax;
  } cases[] = {
      {"10 11 12 90 95 90", "", 0.0f, 10000.0f},        // only |h| < 16 limits
      {"1.5 1.6 1.7 90 100 90", "reslimit 0.1 100\n", 0.1f, 100.0f},  // sin(theta)/lambda < 5.7
      {"4 4.5 5 80 95 100", "reslimit 0.3 1.2\n", 0.3f, 1.2f},
  };
  for (const Case& c : cases) {
    auto run = runjob(std::string("outputfile x.xplor\ncell ") + c.cell +
                      "\nsymmetry\nx,y,z\nendsymmetry\nvoxel 32 32 32\nresunits sthl\n" + c.limits +
                      "fbegin randomstructure 7\n");
    ASSERT_FALSE(run.stopped) << run.screen;
    const auto& q = qx::qx_module;
    EXPECT_EQ(q.nvoxtotsf, 17 * 32 * 32);
    EXPECT_EQ(q.totalallocatedf, 17 * 32 * 32);
    EXPECT_EQ(q.sf.size(), 2u * 17 * 32 * 32);
    ASSERT_EQ(q.startf, 0);
    ASSERT_EQ(q.endf, q.totalf - 1);
    std::ostringstream list;
    for (int i = q.startf; i <= q.endf; ++i) {
      const qx::ReflectionEntry& r = q.refl[static_cast<size_t>(i)];
      list << r.indices[0] << ' ' << r.indices[1] << ' ' << r.indices[2] << ' ' << r.position << '\n';
      EXPECT_EQ(r.code, qx::ReflectionCode::observed);
      EXPECT_EQ(r.obsamp, 0.0f);
    }
    std::ostringstream input;
    input << c.cell << " 32 32 32 " << c.smin << ' ' << c.smax << '\n';
    auto expected = runoracletext("grid_reflections.py", input.str());
    if (!expected) GTEST_SKIP() << "numpy is not available";
    EXPECT_EQ(list.str(), *expected) << c.cell;
  }
}

// Without reflections, a model in a group whose rotations mix the axes
// (the three- and sixfold axes on hexagonal axes take (h, k) to
// (-k, h - k)): the list from the grid keeps only the reflections whose
// images fit the grid, so the job runs, and the full list it writes holds
// the model's amplitudes as gemmi computes them. P-1 and R-3 on
// rhombohedral axes mix no index beyond the grid and serve as controls.
TEST(RunSetup, ModelWithoutReflectionsInGroupsThatMixTheAxes) {
  struct Case {
    const char* name;
    const char* hall;
    const char* cell;
  } cases[] = {
      {"p63", "P 6c", "8.7,8.7,6.4,90,90,120"},
      {"r3bar_hexagonal", "-R 3", "9,9,12,90,90,120"},
      {"r3bar_rhombohedral", "-P 3*", "7.2,7.2,7.2,75,75,75"},
      {"p1bar", "-P 1", "7.1,8.2,9.3,101,97,93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qxtest::jobdir("model_without_data", c.name);
    const int status = runoracle("model_without_data.py", {qxtest::solverprogram(), dir, c.hall, c.cell});
    if (status == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(dir);
  }
}

TEST(RunSetup, GridsAndTheirVolumePerVoxel) {
  auto run = runjob(head + "symmetry number: 14\nvoxel 20 24 30\nfinevoxel no\n" + reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  EXPECT_EQ(q.nvox, (std::vector<int>{20, 24, 30}));
  EXPECT_EQ(q.nvoxfine, q.nvox);  // the fine grid is the iteration grid
  EXPECT_EQ(q.nvoxsf, (std::vector<int>{11, 24, 30}));
  EXPECT_EQ(q.nvoxtot, 20 * 24 * 30);
  EXPECT_NEAR(q.capvx, 210.0 * std::sin(100.0 * M_PI / 180.0) / (20 * 24 * 30), 1e-6);
  // cf without F+deltaF keeps no density of the cycle before
  EXPECT_EQ(q.ingdmpar, (std::array<float, 8>{1, 0, 1, 0, 0, 0, 0, 0}));

  // the automatic grid of P21/c: even divisions along b and c for the
  // screw and the glide
  run = runjob(head + "symmetry number: 14\n" + reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.nvox[1] % 2, 0);
  EXPECT_EQ(qx::qx_module.nvox[2] % 2, 0);
}

TEST(RunSetup, DensityFormatsFromTheFileNames) {
  auto run = runjob(head + "symmetry number: 14\nreferencefile ref.ccp4\nenvelopefile env.m81\n" + reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.outrhotype[0], "xplor");
  EXPECT_EQ(qx::qx_module.refrhotype, "ccp4");
  EXPECT_EQ(qx::qx_module.envrhotype, "zelk");

  const std::string p1 = "cell 5 5 5 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n" + reflections;
  qxtest::expectstops({
      {"an output name without a known extension", "outputfile x.map\n" + p1,
       {"Error, keyword outputformat is missing and I cannot guess the type from the file names!",
        "The format of the output file x.map cannot be told from its name.",
        "Please use the keyword outputformat or standard file extensions."}},
      {"cif is no output format", "outputfile x.cif\n" + p1,
       {"Error, keyword outputformat is missing and I cannot guess the type from the file names!"}},
      {"a reference density that could not be read", "outputfile x.xplor\nreferencefile ref.dat\n" + p1,
       {"Error, keyword referenceformat is missing and I cannot guess the type from the file name!",
        "Please use the keyword referenceformat or one of the standard file extensions."}},
      {"an envelope likewise", "outputfile x.xplor\nenvelopefile env.XPLOR\n" + p1,
       {"Error, keyword envelopeformat is missing and I cannot guess the type from the file name!",
        "Please use the keyword envelopeformat or one of the standard file extensions."}},
  });
}

TEST(RunSetup, AutomaticDefaults) {
  const std::string job = head + "symmetry number: 14\n" + reflections;
  struct Case {
    std::string extra;
    int stabicyc;
    int missingmode;
    std::string repeatmode;
  } cases[] = {
      {"", 0, 1, "never"},  // normal convergence adds no cycles
      {"convergencemode never\n", 30, 1, "never"},
      {"convergencemode rvalue 20\naddcycles 12\n", 12, 1, "never"},
      {"composition C6\nnormalize wilson\nrepeatmode always\n", 0, 2, "always"},
  };
  for (const Case& c : cases) {
    auto run = runjob(c.extra + job);
    ASSERT_FALSE(run.stopped) << c.extra << run.screen;
    EXPECT_EQ(qx::qx_convergence.stabicyc, c.stabicyc) << c.extra;
    EXPECT_EQ(static_cast<int>(qx::qx_module.missingmode), c.missingmode) << c.extra;
    EXPECT_EQ(qx::qx_module.repeatmode, c.repeatmode) << c.extra;
    EXPECT_EQ(qx::qx_module.inmaxcycles, 10000) << c.extra;
    EXPECT_EQ(qx::qx_module.bestrhoprops.size(), 1u);
    EXPECT_EQ(qx::qx_module.bestrhoprops[0].symm, 100.0f);
  }
  // mode symmetry never repeats
  auto run = runjob("perform symmetry\nmodelfile m.xplor\nrepeatmode always\n" + job);
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.repeatmode, "never");
}

TEST(RunSetup, JobFilesAreNamedAfterTheInputFile) {
  auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "run.2.inp", head + "symmetry number: 14\nmaxcycles 12\n" + reflections);
  std::string screen;
  const int status = qxtest::runquenlorix({(dir / "run.2.inp").string()}, screen);
  EXPECT_EQ(status, 0) << screen;
  EXPECT_TRUE(std::filesystem::exists(dir / "run.2.qxlog")) << screen;
  EXPECT_EQ(qx::basename((dir / "run.2.inp").string()), (dir / "run.2").string());

  qxtest::writefile(dir / "bad.inp", head + "symmetry hm:p21/c\n" + reflections);
  EXPECT_EQ(qxtest::runquenlorix({(dir / "bad.inp").string()}, screen), 1);
  EXPECT_NE(screen.find("Error, the HM symbol p21/c was not found in the database.\n"), std::string::npos) << screen;
}

}  // namespace
