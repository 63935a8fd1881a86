// A whole run of a P-1 structure with the symmetry steps of the cycle:
// symmetry matching reports its agreement, and the convergence mode
// "symmetry" stops the run by that agreement.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"

TEST(SymmetryRun, SymmetryMatchingAndConvergenceBySymmetry) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work =
      (std::filesystem::path(::testing::TempDir()) / ("qx_symrun_" + std::to_string(::getpid()))).string();
  EXPECT_EQ(runoracle("symmetry_run_p1.py", {exe, work}), 0);
  std::filesystem::remove_all(work);
}
