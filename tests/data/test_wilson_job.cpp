// Whole jobs run as the program: the Wilson plot of a job with a
// composition, and the table of FIPS boost factors that ends a job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "../driver/driver_test_util.h"
#include "../oracle_spawn.h"

namespace {

const std::string header =
    "title \"light-atom structure\"\nperform fourier\noutputfile map.xplor\n"
    "cell 9 10 11 90 90 90\nsymmetry\nx,y,z\nendsymmetry\nvoxel 24 26 30\n";

}  // namespace

// Amplitudes of a random structure by gemmi (K = 3, B = 2.5) with its
// composition: the log reports the scale and B it was made with, and the
// job ends normally.
TEST(WilsonJob, LogReportsScaleAndBOfTheData) {
  const auto dir = qxtest::scratchdir();
  const int status = runoracle("wilson_data_gemmi.py", {(dir / "data.txt").string(), "3.0", "2.5", "7"});
  if (status == 77) GTEST_SKIP() << "gemmi not available";
  ASSERT_EQ(status, 0);
  std::ifstream data(dir / "data.txt");
  std::string composition;
  std::getline(data, composition);
  std::ostringstream job;
  job << header << composition << "\ndataformat amplitude\nfbegin\n" << data.rdbuf() << "endf\n";
  qxtest::writefile(dir / "job.inp", job.str());
  std::filesystem::current_path(dir);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 0) << screen;
  const std::string log = qxtest::readfile(dir / "job.qxlog");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(log, found, std::regex("Scale \\(F_obs = K \\* F_abs\\): *([0-9.]+)\n"
                                                       "Biso: {21} *([0-9.]+)\n")))
      << log;
  EXPECT_NEAR(std::stod(found[1]), 3.0, 0.3);
  EXPECT_NEAR(std::stod(found[2]), 2.5, 0.5);
}

// "fips table 1 3 0.5 5" with two overlap groups among separated
// reflections: five runs, then the job stops with status 1.
TEST(WilsonJob, FipsTableStopsTheJob) {
  const auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "job.inp", header + "fips table 1 3 0.5 5\ndataformat amplitude group\nfbegin\n"
                                              "1 0 0 10 0\n0 1 0 8 0\n0 0 1 12 0\n1 1 0 5 1\n1 0 1 7 1\n"
                                              "0 1 1 3 2\n1 1 1 9 2\n2 0 0 4 0\n0 2 0 6 0\nendf\n");
  std::filesystem::current_path(dir);
  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 1) << screen;
  const std::string log = qxtest::readfile(dir / "job.qxlog");
  const std::regex run("\nAlpha= ?\\d\\.\\d{4}:( +[0-9.]+/ *[0-9.]+){5}");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), run), std::sregex_iterator()), 5) << log;
  EXPECT_NE(screen.find("A table of FIPS parameters has been produced. The program will stop now."),
            std::string::npos);
}
