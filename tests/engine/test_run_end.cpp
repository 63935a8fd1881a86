// The end of a run: its verdict, the count of cycles and the summary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../driver/driver_test_util.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "engine/run_end.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

struct Case {
  int cycle, maxcycles, stabicyc, userbreak;
  const char* verdict;
  int converged, added;
};

TEST(RunEnd, VerdictAndCountOfCycles) {
  const Case cases[] = {
      // converged at 150, ran on 30 cycles to 180: the run counts 150
      {180, 1000, 30, 0, "Calculation successfully converged after   180 cycles.", 1, 150},
      // converging in the last allowed cycle is no convergence
      {200, 200, 0, 0, "Calculation is finished. No convergence was detected after   200 cycles.", 0, 200},
      // stopped by the user before stabicyc cycles: nothing is added
      {5, 1000, 30, 1, "Calculation was interrupted by user after     5 cycles.", 0, 0},
  };
  const fs::path log = fs::path(::testing::TempDir()) / ("qx_runend_" + std::to_string(getpid()) + ".qxlog");
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.verdict);
    qxtest::enginegrid({8, 8, 8});
    qxtest::enginereflections(false);
    auto& m = qx_module;
    m.terminal = 0;
    m.polish = 0;
    m.repeats = 2;
    m.maxcycles = cs.maxcycles;
    m.userbreak = cs.userbreak;
    m.totalcycles = 40;
    m.rf = 0.123f;
    m.skewrho = 5000.0f;
    m.refskewrho = 2.0f;
    qx::qx_convergence.stabicyc = cs.stabicyc;
    qx::RunState s;
    s.cycle = cs.cycle;
    s.cycleline = "  180  R: 12.300";
    ASSERT_TRUE(qx::openlog(log.string(), true));
    EXPECT_FALSE(qx::endofrun(s));
    qx::closelog();
    const std::string text = qxtest::readfile(log);
    EXPECT_NE(text.find(std::string("\n") + cs.verdict + "\nLast iteration record:\n  180  R: 12.300\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(m.converged, cs.converged);
    EXPECT_EQ(m.nconverged, cs.converged);
    EXPECT_EQ(m.totalcycles, 40 + cs.added);
    EXPECT_EQ(m.currhoprops.run, 2);
    EXPECT_FLOAT_EQ(m.currhoprops.rvalue, 12.3f);
    EXPECT_FLOAT_EQ(m.currhoprops.peaks, 999.99f);  // 2500 capped
  }
  fs::remove(log);
}

}  // namespace
