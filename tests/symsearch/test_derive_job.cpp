// Whole jobs with "derivesymmetry use": structures built in a space group
// by the oracle script (gemmi's operations) at a random origin, solved as
// P1 jobs, name their group in the log and the SHELX file, and the full
// reflection list written at the end obeys gemmi's operations of the
// group's Hall symbol; a fine grid that does not fit the group is
// resampled. Modulated structures in (3+1)-dimensional superspace groups,
// their amplitudes computed by the oracle script, derive their group with
// "yes" and "use" alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "job_scratch.h"

namespace {

TEST(DeriveJob, P1JobsComeOutInTheirGroupAtItsOrigin) {
  const std::string exe = qxtest::solverprogram();
  struct Case {
    const char* name;
    const char* hall;
    const char* hm;
    const char* cell;
    const char* grid;  // "autogrid": the job's own grids, resampled for the group
  };
  const Case cases[] = {{"c2c", "-C 2yc", "C2/c", "9.1,7.3,10.2,90,104,90", ""},
                        {"p212121", "P 2ac 2ab", "P212121", "7.2,8.4,9.7,90,90,90", ""},
                        {"p212121_auto", "P 2ac 2ab", "P212121", "7.2,8.4,9.7,90,90,90", "autogrid"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qxtest::jobdir("derive", c.name);
    std::vector<std::string> args{exe, dir, c.hall, c.hm, c.cell, "2"};
    if (*c.grid != 0) args.emplace_back(c.grid);
    const int status = runoracle("derive_job.py", args);
    if (status == 77) GTEST_SKIP() << "gemmi is missing";
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(dir);
  }
}

TEST(DeriveJob, SuperspaceJobsDeriveTheirGroup) {
  // P1 data give P1, not P-1, unless the structure is centrosymmetric; the
  // screw along c turns q into -q and its translation makes the fine grid
  // along c even.
  const std::string exe = qxtest::solverprogram();
  struct Case {
    const char* name;
    const char* group;
    const char* derive;
    const char* symbol;
    const char* grid;  // "resample": the fine grid must be resampled
  };
  const Case cases[] = {{"p1_yes", "p1", "yes", "P1(a00)", ""},
                        {"p1_use", "p1", "use", "P1(a00)", ""},
                        {"p-1_yes", "p-1", "yes", "P-1(a00)", ""},
                        {"p-1_use", "p-1", "use", "P-1(a00)", ""},
                        {"p1121_use", "p1121", "use", "P1121(a00)0", "resample"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qxtest::jobdir("derive4d", c.name);
    std::vector<std::string> args{exe, dir, c.group, c.derive, c.symbol, "10"};
    if (*c.grid != 0) args.emplace_back(c.grid);
    EXPECT_EQ(runoracle("derive_superspace_job.py", args), 0);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
