// The cluster analysis of a job compares the densities that job kept, not
// whatever files of their names the folder holds: kept densities that an
// earlier job left, on another grid or on the same one, change neither the
// end of the job nor its table; with rewriting off the job's densities go
// to fallback names and are still the ones compared. A job that only
// compares stored densities (perform clusters) names each file it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../driver/driver_test_util.h"

namespace {

namespace fs = std::filesystem;

// Three runs of the example in dir, each keeping its density, compared at
// the end.
std::string keepingjob(const fs::path& dir, const std::string& more = "") {
  return qxtest::examplejob(dir, {{"randomseed 3", "randomseed 3\nrepeatmode 3\nbestdensities 3\nclusteranalysis yes" +
                                                       more}});
}

// The map of an unsolved start of the example (two cycles) in dir on the
// given voxel division, as an earlier job leaves it.
fs::path earliermap(const fs::path& dir, const std::string& grid) {
  const std::string job =
      qxtest::examplejob(dir, {{"maxcycles  300", "maxcycles  2\npolish no"},
                               {"voxel      16 18 20", "voxel      " + grid},
                               {"finevoxel  16 18 20", "finevoxel  " + grid}});
  qxtest::writefile(dir / "earlier.inp", job);
  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({(dir / "earlier.inp").string()}, screen), 0) << screen;
  return dir / "example.xplor";
}

// A folder's name for a row: job files name their outputs in words without
// blanks.
std::string folder(std::string name) {
  std::erase(name, ' ');
  return name;
}

// The lines of the pair table in a log.
std::string pairtable(const std::string& log) {
  const std::string head = "Pair     Agreement      Shift\n";
  const size_t from = log.find(head);
  if (from == std::string::npos) return "no pair table";
  return log.substr(from, log.find("Agreement table:", from) - from);
}

}  // namespace

TEST(ClusterJobs, AJobComparesTheDensitiesItKept) {
  const fs::path top = qxtest::scratchdir();
  for (const char* name : {"clean", "grid", "other"}) fs::create_directory(top / name);
  const fs::path samegrid = earliermap(top / "grid", "16 18 20");
  const fs::path othergrid = earliermap(top / "other", "10 12 14");

  // the table of the job alone
  std::string screen;
  qxtest::writefile(top / "clean/job.inp", keepingjob(top / "clean"));
  ASSERT_EQ(qxtest::runquenlorix({(top / "clean/job.inp").string()}, screen), 0) << screen;
  const std::string alone = pairtable(qxtest::readfile(top / "clean/job.qxlog"));
  ASSERT_NE(alone.find("\n   2   3"), std::string::npos) << alone;

  const struct {
    const char* name;  // and its folder, blanks left out
    std::string more;  // keywords added to the job
    std::vector<std::pair<fs::path, std::string>> left;  // earlier files and their names
  } rows[] = {
      {"another grid", "", {{othergrid, "best4_example.xplor"}}},
      {"the same grid", "", {{samegrid, "best4_example.xplor"}}},
      // the job's densities go to qxrho00 .. qxrho02 beside the earlier ones
      {"rewriting off",
       "\nrewriteoutput no",
       {{samegrid, "best1_example.xplor"}, {samegrid, "best2_example.xplor"}, {samegrid, "best3_example.xplor"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path dir = top / folder(row.name);
    fs::create_directory(dir);
    for (const auto& [from, name] : row.left) fs::copy_file(from, dir / name);
    qxtest::writefile(dir / "job.inp", keepingjob(dir, row.more));
    const qxtest::InFolder here(dir);
    EXPECT_EQ(qxtest::runquenlorix({(dir / "job.inp").string()}, screen), 0) << screen;
    EXPECT_EQ(pairtable(qxtest::readfile(dir / "job.qxlog")), alone);
  }

  // asked to compare what it finds, a job names the files it reads
  const fs::path dir = top / folder("the same grid");
  qxtest::writefile(dir / "clusters.inp",
                    qxtest::examplejob(dir, {{"perform    cf", "perform    clusters"}}));
  ASSERT_EQ(qxtest::runquenlorix({(dir / "clusters.inp").string()}, screen), 0) << screen;
  std::string names = "Saved densities found:\n";
  for (int k = 1; k <= 4; ++k)
    names += "   " + std::to_string(k) + "  " + (dir / ("best" + std::to_string(k) + "_example.xplor")).string() + "\n";
  const std::string log = qxtest::readfile(dir / "clusters.qxlog");
  EXPECT_NE(log.find(names), std::string::npos) << log;
  EXPECT_NE(log.find("\n   3   4"), std::string::npos);
}
