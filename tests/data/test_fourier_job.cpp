// Whole jobs of mode "fourier", run as the program: input, merging,
// working set, synthesis and the map file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../driver/driver_test_util.h"
#include "../oracle_spawn.h"

namespace {

const std::string header =
    "title \"P212121 by Fourier synthesis\"\nperform fourier\n"
    "cell 7.1 9.3 11.7 90 90 90\n"
    "symmetry\nx,y,z\n-x+1/2,-y,z+1/2\n-x,y+1/2,-z+1/2\nx+1/2,-y+1/2,-z\nendsymmetry\n";

}  // namespace

// The map written by a P2(1)2(1)2(1) job from phased reflections (every
// unique reflection twice, once as a symmetry equivalent) agrees with cctbx's
// map of the same reflections point by point, as gemmi reads it, and its
// highest peaks sit on the atoms of the model.
TEST(FourierJob, MapOfPhasedReflectionsAgreesWithCctbx) {
  const auto dir = qxtest::scratchdir();
  if (runoracle("fourier_map_cctbx.py", {dir.string(), "16", "20", "24"}) != 0)
    GTEST_SKIP() << "cctbx not available";
  std::ostringstream job;
  job.setf(std::ios::fixed);
  job.precision(7);
  job << header << "voxel 16 20 24\noutputfile map.ccp4\ndataformat amplitude phase\nfbegin\n";
  std::ifstream refl(dir / "reflections.txt");
  int h, k, l;
  double f, phi;
  while (refl >> h >> k >> l >> f >> phi) {
    job << h << ' ' << k << ' ' << l << ' ' << f << ' ' << phi / 360.0 << '\n';
    // by x+1/2,-y+1/2,-z: F(h,-k,-l) = F(h,k,l) exp(-2 pi i (h+k)/2)
    job << h << ' ' << -k << ' ' << -l << ' ' << f << ' ' << phi / 360.0 - 0.5 * (h + k) << '\n';
  }
  job << "endf\n";
  qxtest::writefile(dir / "job.inp", job.str());
  std::filesystem::current_path(dir);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 0) << screen;
  const std::string log = qxtest::readfile(dir / "job.qxlog");
  EXPECT_NE(log.find("Redundancy   : 2.000\nRint         : 0.000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Number of reflections treated as missing:"), std::string::npos);
  EXPECT_NE(log.find("Commulative coverage:"), std::string::npos);
  EXPECT_NE(log.find("End of the calculation"), std::string::npos);
  const int status = runoracle("fourier_job_check.py",
                               {(dir / "map.ccp4").string(), (dir / "map.txt").string(), (dir / "atoms.txt").string()});
  if (status == 77) GTEST_SKIP() << "gemmi not available";
  EXPECT_EQ(status, 0);
}

// An index of 4 on an axis of 8 voxels stops the job with exit status 1.
TEST(FourierJob, IndexBeyondHalfTheGridStops) {
  const auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "job.inp", header + "voxel 8 12 16\noutputfile map.xplor\ndataformat amplitude phase\n"
                                              "fbegin\n1 1 1 10 0.1\n4 0 2 5 0.25\nendf\n");
  std::filesystem::current_path(dir);
  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 1);
  EXPECT_NE(screen.find("Error, the maximum of the reflection index h is  4\n"
                        "This reaches or exceeds half of the voxel division along that axis.\n"
                        "Please, increase the voxel division appropriately.\n"),
            std::string::npos)
      << screen;
  EXPECT_FALSE(std::filesystem::exists(dir / "map.xplor"));
}

// The bundled example ends normally with its map on the grid of the job.
TEST(FourierJob, BundledExampleWritesItsMap) {
  const auto dir = qxtest::scratchdir();
  std::filesystem::copy_file(std::filesystem::path(QX_TEST_DATA) / ".." / ".." / "examples" / "example.inp",
                             dir / "example.inp");
  std::filesystem::current_path(dir);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({"example.inp"}, screen), 0) << screen;
  const std::string map = qxtest::readfile(dir / "example.xplor");
  EXPECT_NE(map.find("      16       0      15      18       0      17      20       0      19\n"), std::string::npos)
      << map.substr(0, 400);
}
