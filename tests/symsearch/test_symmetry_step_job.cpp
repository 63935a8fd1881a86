// Whole jobs: structures in P-1, P 21/c and P 21 21 21 that no code of the
// product made (the oracle script builds them with gemmi's operations),
// solved with the default symmetry settings, come out at an origin of
// their group; without the origin search they do not, so the check
// discriminates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"

namespace {

std::string workdir(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / ("qx_origin_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

TEST(SymmetryStepJob, SolutionsComeOutAtAnOriginOfTheirGroup) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  struct Case {
    const char* name;
    const char* hall;
    const char* cell;
  };
  const Case cases[] = {{"pm1", "-P 1", "7.1,8.2,9.3,101,97,93"},
                        {"p21c", "-P 2ybc", "7.3,8.1,9.6,90,103,90"},
                        {"p212121", "P 2ac 2ab", "7.2,8.4,9.7,90,90,90"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = workdir(c.name);
    const int solved = runoracle("solve_at_origin.py", {exe, dir, c.hall, c.cell, "0.9"});
    if (solved == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(solved, 0);
    EXPECT_EQ(runoracle("solve_at_origin.py", {exe, dir, c.hall, c.cell, "0.9", "no"}), 1);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
