// Repetition of runs: the messages of each repeat mode, the summing of the
// densities, the summary of all runs and the confidence interval of the mean
// number of cycles to a solution, checked against closed forms of the
// chi-square distribution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../driver/driver_test_util.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "engine/confidence_interval.h"
#include "engine/engine_services.h"

namespace {

using qx::qx_module;

// Resets the run state and opens a new log in dir, so each test reads only its own messages;
// inmaxcycles 100 is the figure the summaries print as "Maximum cycles", and attempts stays 0 for
// modes that do not count runs.
void repeatjob(const std::filesystem::path& dir, const std::string& mode, int attempts = 0) {
  qx::resetrunstate();
  auto& m = qx_module;
  m.terminal = 0;
  m.repeatmode = mode;
  m.repeatattempts = attempts;
  m.inmaxcycles = 100;
  ASSERT_TRUE(qx::openlog((dir / "repeat.qxlog").string(), true));
}

// The log is closed before the file is read, so the returned text holds everything written to it.
std::string closedlog(const std::filesystem::path& dir) {
  qx::closelog();
  return qxtest::readfile(dir / "repeat.qxlog");
}

// Closed forms: with 2 degrees of freedom P = 1 - exp(-x/2); with 4,
// P = 1 - exp(-x/2) (1 + x/2). The series serves x/2 < a + 1, the continued
// fraction beyond.
TEST(RepeatStatistics, ChiSquareAgainstClosedForms) {
  // These x values test both branches. With 2 degrees of freedom, a = 1 and x/2 < 2 means x < 4,
  // so 0.1, 1 and 3 take the series while 7 and 20 take the continued fraction. With 4, a = 2 and
  // the split falls at x = 6.
  for (const float x : {0.1f, 1.0f, 3.0f, 7.0f, 20.0f}) {
    EXPECT_NEAR(qx::chisqcum(2.0f, x), 1.0 - std::exp(-x / 2.0), 2e-6) << x;
    EXPECT_NEAR(qx::chisqcum(4.0f, x), 1.0 - std::exp(-x / 2.0) * (1.0 + x / 2.0), 2e-6) << x;
  }
  // With 2 degrees of freedom, p = 1 - exp(-x/2) inverts to x = -2 ln(1 - p). The tolerance grows
  // with that x, so the large quantile at 0.975 gets a wider margin.
  for (const float p : {0.025f, 0.5f, 0.975f})
    EXPECT_NEAR(qx::chiinv(2.0f, p), -2.0 * std::log(1.0 - p), 2e-4 * (1.0 - 2.0 * std::log(1.0 - p))) << p;
  // gammln(5) = ln 4! = ln 24, and gammln(0.5) = ln sqrt(pi).
  EXPECT_NEAR(qx::gammln(5.0f), std::log(24.0), 1e-5);
  EXPECT_NEAR(qx::gammln(0.5f), 0.5 * std::log(M_PI), 1e-5);
  EXPECT_NEAR(qx::gammln(30.0f), std::lgamma(30.0), 1e-4);
}

TEST(RepeatStatistics, ConfidenceIntervalOfTheMeanCycles) {
  // one observation: 2 mean / beta is chi-square with 2 degrees of freedom
  float lo = 0.0f;
  float hi = 0.0f;
  // With one observation and alpha 0.05, lo = 200 / chi2(2; 0.975) = 100 / -ln 0.025, about 27.1.
  // hi = 100 / -ln 0.975, about 3950, hence the looser tolerance of 1 on it.
  qx::betaconfidence(100.0f, 1, 0.05f, lo, hi);
  EXPECT_NEAR(lo, 100.0 / -std::log(0.025), 0.01);
  EXPECT_NEAR(hi, 100.0 / -std::log(0.975), 1.0);
  // many observations: the interval narrows around the mean (normal limit
  // 2n / chi2 ~ 1 -+ 1.96 / sqrt(n))
  qx::betaconfidence(100.0f, 400, 0.05f, lo, hi);
  // With n = 400, sqrt(n) = 20, so the normal limit puts the bounds near 100 / 1.098 and 100 /
  // 0.902.
  EXPECT_NEAR(lo, 100.0 / (1.0 + 1.96 / 20.0), 1.0);
  EXPECT_NEAR(hi, 100.0 / (1.0 - 1.96 / 20.0), 1.5);
}

TEST(RepeatStatistics, NegativeArgumentStops) {
  float g = 0.0f;
  float gln = 0.0f;
  testing::internal::CaptureStdout();
  // A negative x makes gser print its message to stdout and throw StopProgram, which the next line
  // checks in the captured text.
  EXPECT_THROW(qx::gser(g, 1.0f, -1.0f, gln), qx::StopProgram);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("x < 0 in gser"), std::string::npos);
}

TEST(Repeat, ModeNumberCountsDownAndEndsWithTheSummary) {
  auto dir = qxtest::scratchdir();
  repeatjob(dir, "number", 3);
  auto& m = qx_module;
  m.terminal = 1;
  std::vector<bool> more;
  testing::internal::CaptureStdout();
  // Each call records one finished run: run 2 fails and runs 1 and 3 converge, so nconverged ends
  // at 2 and totalcycles at 120.
  for (int run = 1; run <= 3; ++run) {
    m.repeats = run;
    m.converged = run != 2 ? 1 : 0;
    m.nconverged += m.converged;
    m.totalcycles += 40;
    more.push_back(qx::repeatcf());
  }
  const std::string screen = testing::internal::GetCapturedStdout();
  // repeatcf returns true while runs remain and false after the third, which also sets writestats.
  EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(m.writestats);
  // the last run is announced once, at the head of the summary
  const std::string last = "Last run from  3 completed.\n\nSummary of all runs:\n";
  EXPECT_NE(screen.find(last), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Last run from"), screen.rfind("Last run from")) << screen;
  const std::string log = closedlog(dir);
  // beta = 120 / 2 = 60 cycles per solution; from two observations the 95%
  // interval is 4 beta / chi2(4; 0.975, 0.025) = 240 / 11.143, 240 / 0.4844
  EXPECT_EQ(log,
            "Run number  1. Still  2 to go.\n\n"
            "Run number  2. Still  1 to go.\n\n"
            "Last run from  3 completed.\n\n"
            "Summary of all runs:\n"
            "Number of attempts          :      3\n"
            "Maximum cycles              :    100\n"
            "Number of successes         :      2\n"
            "Success rate [%]            :   66.7\n"
            "Mean cycles per convergence(beta):     60\n"
            "95% confidence interval for beta :     22 -     495\n"
            "95% confidence interval for SR   : 0.18 -  0.99\n");
}

TEST(Repeat, NoSuccessSummaryAndUserBreak) {
  auto dir = qxtest::scratchdir();
  repeatjob(dir, "always");
  auto& m = qx_module;
  // Mode "always" repeats after the first run; the user break on the second ends the series.
  m.repeats = 1;
  EXPECT_TRUE(qx::repeatcf());
  m.repeats = 2;
  m.userbreak = 1;
  // With no success the summary prints maxcycles + 1 = 101 as a lower bound on the average cycles
  // per solution.
  EXPECT_FALSE(qx::repeatcf());
  EXPECT_EQ(closedlog(dir),
            "RepeatMode always: Repeating the calculation.\n\n"
            "Calculation interrupted by user.\n\n"
            "Summary of all runs:\n"
            "Number of attempts          :      2\n"
            "Maximum cycles              :    100\n"
            "Number of successes         :      0\n"
            "Success rate [%]            :    0.0\n"
            "Average cycles per solution :    101 or more.\n");
}

TEST(Repeat, SummingByModeAndConvergence) {
  struct Case {
    std::string mode;
    int want, converged, summed;
  };
  // Fields are mode, wantsumrho, converged and the expected nsummed. Want 2 adds only converged
  // runs; modes "nosuccess" and "never" add nothing in their cases.
  const std::vector<Case> cases = {{"number", 1, 0, 1}, {"number", 2, 0, 0}, {"number", 2, 1, 1},
                                   {"always", 1, 0, 1}, {"nosuccess", 1, 0, 0}, {"never", 1, 1, 0}};
  for (const Case& c : cases) {
    auto dir = qxtest::scratchdir();
    repeatjob(dir, c.mode, 5);
    auto& m = qx_module;
    m.nvox = m.nvoxfine = {2, 2, 2};
    // Adding rho 1.5 to sumrho 1.0 gives 2.5 in every voxel; voxel 7 is checked.
    m.rho.assign(8, 1.5f);
    m.sumrho.assign(8, 1.0f);
    m.wantsumrho = static_cast<qx::SumMode>(c.want);
    m.converged = c.converged;
    m.repeats = 1;
    const bool more = qx::repeatcf();
    // Mode "never" always stops, and "nosuccess" stops once a run has converged.
    EXPECT_EQ(more, c.mode != "never" && !(c.mode == "nosuccess" && c.converged)) << c.mode;
    EXPECT_EQ(m.nsummed, c.summed) << c.mode << c.want << c.converged;
    EXPECT_EQ(m.sumrho[7], c.summed ? 2.5f : 1.0f);
    const std::string log = closedlog(dir);
    EXPECT_EQ(log.find("Current density added to the averaged density. Number of averaged densities:   1\n\n") !=
                  std::string::npos,
              c.summed == 1)
        << log;
  }
}

}  // namespace
