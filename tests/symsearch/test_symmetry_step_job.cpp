// Whole jobs. Structures in P-1, P 21/c and P 21 21 21 that no code of the
// product made (the oracle script builds them with gemmi's operations),
// solved with the default symmetry settings, come out at an origin of
// their group; without the origin search they do not, so the check
// discriminates.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"
#include "job_scratch.h"

namespace {

TEST(SymmetryStepJob, SolutionsComeOutAtAnOriginOfTheirGroup) {
  const std::string exe = qxtest::solverprogram();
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
    const std::string dir = qxtest::jobdir("origin", c.name);
    const int solved = runoracle("solve_at_origin.py", {exe, dir, c.hall, c.cell, "0.9"});
    if (solved == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(solved, 0);
    EXPECT_EQ(runoracle("solve_at_origin.py", {exe, dir, c.hall, c.cell, "0.9", "no"}), 1);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace

namespace {

// Jobs of mode "symmetry" on a model map whose origin was moved (and, for
// P 41, the map of its mirror image): the origin search names the moved
// origin, the agreement comes near zero, the mirror image is turned back,
// and the map written is the model at its own origin.
TEST(SymmetryStepJob, GivenDensityIsMovedToItsOrigin) {
  const std::string exe = qxtest::solverprogram();
  struct Case {
    const char* name;
    const char* hall;
    const char* cell;
    const char* free;
    const char* mirror;
  };
  const Case cases[] = {{"p21c", "-P 2ybc", "7.3,8.1,9.6,90,103,90", "-", "0"},
                        {"p41", "P 4w", "7.5,7.5,9.6,90,90,90", "z", "0"},
                        {"p41mirror", "P 4w", "7.5,7.5,9.6,90,90,90", "z", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qxtest::jobdir("origin", std::string("sym_") + c.name);
    const int status = runoracle("symmetry_job.py", {exe, dir, c.hall, c.cell, c.free, c.mirror});
    if (status == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
