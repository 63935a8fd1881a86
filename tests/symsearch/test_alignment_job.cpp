// Whole jobs with a reference density: a structure in P 21 21 21 solved
// from its amplitudes comes out aligned with its reference map (on another
// grid), and with the reference of its mirror image it comes out as that
// mirror image; a map cannot match both without the alignment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"

namespace {

TEST(AlignmentJob, SolutionMatchesItsReferenceWithoutShift) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  for (const char* mirror : {"0", "1"}) {
    SCOPED_TRACE(std::string("mirror image ") + mirror);
    const std::string dir =
        (std::filesystem::path(::testing::TempDir()) /
         ("qx_align_" + std::to_string(::getpid()) + "_" + mirror))
            .string();
    const int status = runoracle("align_job.py", {exe, dir, mirror});
    if (status == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
