// Whole jobs with a reference density: a structure in P 21 21 21 solved
// from its amplitudes comes out aligned with its reference map (on another
// grid), and with the reference of its mirror image it comes out as that
// mirror image; a map cannot match both without the alignment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"
#include "job_scratch.h"

namespace {

TEST(AlignmentJob, SolutionMatchesItsReferenceWithoutShift) {
  const std::string exe = qxtest::solverprogram();
  for (const char* mirror : {"0", "1"}) {
    SCOPED_TRACE(std::string("mirror image ") + mirror);
    const std::string dir = qxtest::jobdir("align", mirror);
    const int status = runoracle("align_job.py", {exe, dir, mirror});
    if (status == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
