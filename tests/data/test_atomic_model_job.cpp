// Whole jobs with atomic models: the random-structure test mode, and a CIF
// structure as the reference density.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../driver/driver_test_util.h"

namespace {

const std::string randomjob =
    "title \"random structure\"\nperform fourier\ncell 7.1 9.3 11.7 90 90 90\n"
    "symmetry\nx,y,z\n-x+1/2,-y,z+1/2\n-x,y+1/2,-z+1/2\nx+1/2,-y+1/2,-z\nendsymmetry\n"
    "composition C24 O8\nvoxel 16 20 24\noutputfile map.xplor\nrewriteoutput yes\n";

}  // namespace

// The same seed gives the same structure and map; the log lists the 32 atoms
// and the seed.
TEST(RandomStructureJob, SeedRepeatsTheJob) {
  const auto dir = qxtest::scratchdir();
  std::filesystem::current_path(dir);
  std::string maps[2];
  std::string logs[2];
  for (int k = 0; k < 2; ++k) {
    qxtest::writefile(dir / "job.inp", randomjob + "fbegin randomstructure 12345\n");
    std::string screen;
    ASSERT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 0) << screen;
    maps[k] = qxtest::readfile(dir / "map.xplor");
    logs[k] = qxtest::readfile(dir / "job.qxlog");
  }
  EXPECT_EQ(maps[0], maps[1]);
  const std::string& log = logs[0];
  EXPECT_NE(log.find("Random seed for random structure:       12345\n"), std::string::npos) << log;
  const size_t start = log.find("Atomic coordinates of the generated random structure:");
  ASSERT_NE(start, std::string::npos);
  const std::string block = log.substr(start, log.find("\n\n", start) - start);
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 1 + 32) << block;  // heading, rule, 32 atoms
  EXPECT_EQ(block, logs[1].substr(start, block.size()));
}

// A CIF structure read as the model density of a job (the reference is the
// random structure's own).
TEST(RandomStructureJob, CifModelIsRead) {
  const auto dir = qxtest::scratchdir();
  std::filesystem::current_path(dir);
  const std::string cif = std::string(QX_TEST_DATA) + "/cif/atoms_p212121.cif";
  qxtest::writefile(dir / "job.inp", randomjob + "modelfile " + cif +
                                         "\nmodelformat cif\nfbegin randomstructure 7\n");
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 0) << screen;
  EXPECT_NE(screen.find("Reading the model density from file " + cif + "...\n...done.\n"), std::string::npos)
      << screen;
}
