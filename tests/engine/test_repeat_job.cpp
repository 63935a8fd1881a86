// Whole jobs of repeated runs: three seeded runs keep their densities under
// the numbered names, print the summary, and the cluster analysis compares
// the files; a later job of mode "clusters" finds the files again, stops
// counting at a gap, and puts two identical densities together first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../driver/driver_test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string job = R"(title "repeated runs"
maxcycles 30
randomseed 1
searchsymmetry no
delta auto
cell 5.5 6.0 6.5 90.0 95.0 90.0
voxel 16 18 20
finevoxel 16 18 20
symmetry
  x, y, z
 -x,-y,-z
endsymmetry
dataformat intensity
fbegin
  1  0  0    98.0
  0  1  0   140.2
  0  0  1    61.0
  1  1  0    33.3
  1  0  1    80.9
  0  1  1    17.4
  2  0  0    30.0
  0  2  1    50.0
  1  1  1    75.0
endf
)";

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(RepeatJob, ThreeRunsKeepTheirDensitiesAndAreCompared) {
  auto dir = qxtest::scratchdir();
  const std::string head = "outputfile " + (dir / "rep.xplor").string() +
                           "\nrepeatmode 3\nbestdensities 3\nclusteranalysis yes\n";
  qxtest::writefile(dir / "rep.inp", head + job);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "rep.inp").string()}, screen), 0) << screen;
  for (const char* name : {"best1_rep.xplor", "best2_rep.xplor", "best3_rep.xplor"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_FALSE(fs::exists(dir / "rep.xplor"));
  const std::string log = qxtest::readfile(dir / "rep.qxlog");
  EXPECT_NE(log.find("Run number  1. Still  2 to go.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Run number  2. Still  1 to go.\n"), std::string::npos);
  EXPECT_NE(log.find("Last run from  3 completed.\n\nSummary of all runs:\nNumber of attempts          :      3\n"),
            std::string::npos);
  EXPECT_EQ(count(log, "Properties of the saved densities:"), 3u);
  // three pairs, their table and one reported step
  EXPECT_NE(log.find("Pair     Agreement      Shift\n   1   2"), std::string::npos) << log;
  EXPECT_NE(log.find("\n   1   3"), std::string::npos);
  EXPECT_NE(log.find("\n   2   3"), std::string::npos);
  EXPECT_NE(log.find("Agreement table:\n----------------\n            1    2    3\n    1       0"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Final statistics:\nStep:  2\n"), std::string::npos) << log;
}

TEST(RepeatJob, ClustersJobFindsTheFilesAndJoinsIdenticalDensitiesFirst) {
  auto dir = qxtest::scratchdir();
  const std::string out = "outputfile " + (dir / "cl.xplor").string() + "\n";
  // the runs end on a fine grid, where the analysis moves from the
  // iteration grid
  std::string finer = job;
  finer.replace(finer.find("finevoxel 16 18 20"), 18, "finevoxel 20 24 20");
  qxtest::writefile(dir / "make.inp", out + "repeatmode 3\nbestdensities 10\n" + finer);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "make.inp").string()}, screen), 0) << screen;
  ASSERT_TRUE(fs::exists(dir / "best03_cl.xplor"));
  // density 4 equals density 1; a gap after it (6) ends the count at 4
  fs::copy_file(dir / "best01_cl.xplor", dir / "best04_cl.xplor");
  fs::copy_file(dir / "best01_cl.xplor", dir / "best06_cl.xplor");
  std::string clusters = finer;
  clusters.replace(clusters.find("title"), 0, "perform clusters\n");
  qxtest::writefile(dir / "cl.inp", out + "bestdensities 10\n" + clusters);
  ASSERT_EQ(qxtest::runquenlorix({(dir / "cl.inp").string()}, screen), 0) << screen;
  const std::string log = qxtest::readfile(dir / "cl.qxlog");
  EXPECT_NE(log.find("   1   4   0.00          0.00000  0.00000  0.00000\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("   1   5"), std::string::npos);
  // after the first merge 1 and 4 form cluster 1 at distance 0
  EXPECT_NE(log.find("Step:  2\n  1   0.00:     1   4\n"), std::string::npos) << log;
  EXPECT_NE(screen.find("Pair      Agreement     Shift"), std::string::npos);
}

TEST(RepeatJob, ClustersJobWithoutSavedDensities) {
  auto dir = qxtest::scratchdir();
  std::string clusters = job;
  clusters.replace(clusters.find("title"), 0, "perform clusters\n");
  qxtest::writefile(dir / "none.inp", "outputfile " + (dir / "none.xplor").string() + "\n" + clusters);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "none.inp").string()}, screen), 0) << screen;
  EXPECT_NE(qxtest::readfile(dir / "none.qxlog")
                .find("No densities corrsponding to the input file settings have been found. No cluster analysis "
                      "can be performed."),
            std::string::npos);
}

}  // namespace
