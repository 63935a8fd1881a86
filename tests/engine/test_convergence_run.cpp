// A whole run under the default convergence settings: the P1 structure of
// the end-to-end test stops by itself in mode "normal", reports its verdict,
// polishes, and its map matches the true density.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"

TEST(ConvergenceRun, DefaultSettingsConvergeAndPolish) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work =
      (std::filesystem::path(::testing::TempDir()) / ("qx_converge_" + std::to_string(::getpid()))).string();
  EXPECT_EQ(runoracle("converge_p1.py", {exe, work, "1000"}), 0);
  std::filesystem::remove_all(work);
}
