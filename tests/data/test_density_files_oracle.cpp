// Our maps read by gemmi and cctbx, their maps read by us, and our SHELX
// files read by cctbx (tests/oracles/density_maps.py, shelx_ins.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "data/ccp4_map.h"
#include "data/density_files.h"
#include "data/xplor_map.h"
#include "density_file_fixture.h"
#include "density_group_fixture.h"

using qx::qx_module;

namespace {

// The grid and cell are used both by our job and by the scripts, which receive them as words: the
// grid first, then the six cell parameters with std::to_string's six decimals.
const std::vector<int> grid{24, 30, 36};
const std::vector<float> cell{7.5f, 8.25f, 9.5f, 90.0f, 101.5f, 90.0f};

std::vector<std::string> gridandcell() {
  std::vector<std::string> args;
  for (int n : grid) args.push_back(std::to_string(n));
  for (float p : cell) args.push_back(std::to_string(p));
  return args;
}

// Runs the script on the words, one a line; its output ("ok" lines when
// the comparisons held), "skip" when its libraries are missing, or "failed"
// when it could not run or broke down.
std::string oracle(const std::string& script, std::vector<std::string> args, bool withgrid = true) {
  // The grid and cell words follow the script's own words.
  if (withgrid)
    for (const std::string& a : gridandcell()) args.push_back(a);
  const auto dir = std::filesystem::path(::testing::TempDir());
  // The process id and script name in the file names keep concurrent test runs apart.
  const std::string tag = std::to_string(::getpid()) + "_" + script;
  const auto in = dir / ("qxmaps_in_" + tag), out = dir / ("qxmaps_out_" + tag);
  std::string input;
  for (const std::string& a : args) input += a + "\n";
  densfix::writefile(in, input);
  const int status = runoracle(script, {in.string(), out.string()});
  const std::string result = densfix::readfile(out);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  // Exit status 77 is taken to mean the script's libraries are missing.
  if (status == 77) return "skip\n";
  return status == 0 ? result : "failed (" + std::to_string(status) + ")\n" + result;
}

}  // namespace

TEST(MapOracles, OurMapsReadByGemmiAndCctbx) {
  densfix::setjob3d(grid, cell);
  const auto dir = densfix::scratch();
  const std::string ccp4 = (dir / "ours.ccp4").string();
  const std::string xplor = (dir / "ours.xplor").string();
  qx::writeccp4(qx_module.rho, ccp4);
  qx::writexplor(qx_module.rho, xplor);
  const std::string ccp4result = oracle("density_maps.py", {"check-ccp4", ccp4});
  // Only the first result is checked for a skip; the second call assumes the libraries are there.
  if (ccp4result == "skip\n") GTEST_SKIP() << "gemmi or cctbx not available";
  EXPECT_EQ(ccp4result, "ok\n");
  EXPECT_EQ(oracle("density_maps.py", {"check-xplor", xplor}), "ok\n");
}

TEST(MapOracles, TheirMapsReadByUs) {
  densfix::setjob3d(grid, cell);
  const auto dir = densfix::scratch();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string format;
    double tolerance;
  } cases[] = {
      {"gemmi, no symmetry block", {"write-ccp4", (dir / "g0.ccp4").string(), "none"}, "ccp4", 1e-5},
      {"gemmi, with a symmetry block", {"write-ccp4", (dir / "g1.ccp4").string(), "P 1 21 1"}, "ccp4", 1e-5},
      {"cctbx", {"write-xplor", (dir / "c.xplor").string()}, "xplor", 5e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string result = oracle("density_maps.py", c.args);
    if (result == "skip\n") GTEST_SKIP() << "gemmi or cctbx not available";
    ASSERT_EQ(result, "ok\n");
    std::vector<int> n{1, 1, 1};
    // Starting from 1,1,1 means the grid check below cannot pass unless the header is read.
    qx::nvoxfromfile(c.args[1], c.format, n);
    ASSERT_EQ(n, grid);
    // The buffer is sized from the job's total voxel count, which matches grid only because the
    // ASSERT above held.
    std::vector<float> back(static_cast<size_t>(qx_module.nvoxtot));
    qx::readrho(back, c.args[1], c.format);
    // The last argument of maxdeviation is true only for xplor, as in the round trips in the other
    // file.
    EXPECT_LT(densfix::maxdeviation(back, n, qx_module.cell.back(), c.format == "xplor"), c.tolerance);
  }
  // None of the foreign maps may cause a warning in the log.
  EXPECT_EQ(densfix::logtext(), "");  // no warning
}

TEST(MapOracles, CctbxReadsOurShelxFilesIntoTheJobsGroup) {
  densfix::setjob3d({6, 6, 6});
  const auto dir = densfix::scratch();
  const std::vector<float> monoclinic{7.5f, 8.25f, 9.5f, 90.0f, 101.5f, 90.0f};
  struct Case {
    const char* what;
    std::string expected;  // for the oracle
    std::string hall;
    std::vector<std::string> ops;
    std::vector<std::string> centers;
    std::vector<float> cell;
  } cases[] = {
      {"P-1", "hall:-P 1", "-P 1", {}, {}, monoclinic},
      {"P21/c", "hall:-P 2ybc", "-P 2ybc", {}, {}, monoclinic},
      {"C2/c", "hall:-C 2yc", "-C 2yc", {}, {}, monoclinic},
      {"R-3", "hall:-R 3", "-R 3", {}, {}, {9.0f, 9.0f, 11.0f, 90.0f, 90.0f, 120.0f}},
      {"I222", "hall:I 2 2", "I 2 2", {}, {}, {7.0f, 8.0f, 9.0f, 90.0f, 90.0f, 90.0f}},
      {"I41/a, origin choice 1", "hall:I 4bw -1bw", "I 4bw -1bw", {}, {}, {7.0f, 7.0f, 9.0f, 90.0f, 90.0f, 90.0f}},
      {"F d d d", "hall:F 2 2 -1d", "F 2 2 -1d", {}, {}, {7.0f, 8.0f, 9.0f, 90.0f, 90.0f, 90.0f}},
      {"inversion off the origin", "ops:x,y,z;-x+1/2,-y,-z", "", {"x,y,z", "-x+1/2,-y,-z"}, {}, monoclinic},
      {"centering SHELX cannot name", "ops:x,y,z;-x,-y,-z;x,y+1/2,z", "", {"x,y,z", "-x,-y,-z"}, {"0 1/2 0"},
       monoclinic},
  };
  std::vector<std::string> request;
  for (const Case& c : cases) {
    if (!c.hall.empty())
      densfix::setgrouphall(c.hall);
    else
      densfix::setgroupops(c.ops, c.centers);
    // Overwrites the first six entries of qx_module.cell with this case's cell before writing.
    std::copy(c.cell.begin(), c.cell.end(), qx_module.cell.begin());
    // request holds two words per case, so size/2 is the case index: g0.ins, g1.ins and so on.
    const std::string file = (dir / ("g" + std::to_string(request.size() / 2) + ".ins")).string();
    testing::internal::CaptureStdout();
    qx::writeshelxsym(file);
    // Screen output, such as the warning about a centering SHELX cannot name, is discarded.
    testing::internal::GetCapturedStdout();
    request.push_back(file);
    request.push_back(c.expected);
  }
  // false: the SHELX script gets only file and expectation pairs, with no grid or cell words.
  const std::string result = oracle("shelx_ins.py", request, false);
  if (result == "skip\n") GTEST_SKIP() << "cctbx not available";
  std::string expected;
  // One ok line is expected per case, in order.
  for (size_t k = 0; k < std::size(cases); ++k) expected += "ok\n";
  EXPECT_EQ(result, expected);
}
