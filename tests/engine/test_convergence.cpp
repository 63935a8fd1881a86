// The convergence test of the simple modes, the histories and their slopes
// and curvatures, checked by hand.
#include <gtest/gtest.h>

#include <array>

#include "driver/state/run_state.h"
#include "engine/convergence_test.h"

namespace {

using qx::qx_convergence;
using qx::qx_module;

// A run at its start, as the cycle leaves it: mode, cycle limit, no
// convergence yet, cleared histories.
void startrun(const char* mode, int maxcycles = 1000) {
  qx::resetrunstate();
  auto& c = qx_convergence;
  c.convergencemode = mode;
  c.stabicyc = 0;
  qx_module.maxcycles = maxcycles;
  c.goodconvcyc = maxcycles + c.stabicyc + 1;
  qx_module.memrefl.resize(1);
  qx::resetconv(1);
}

// What the statistics of a cycle leave for the test: the figures and their
// slot in the ring.
void record(int cycle, std::array<float, 4> figures) {
  const int k = cycle - qx_convergence.testconvrefcycle;
  qx_convergence.cycmem[qx::ringslot(k)] = figures;
  qx_module.rf = figures[0];
  qx_module.memrefl[0].curra = figures[1];
  qx_module.skewrho = figures[2];
  qx_module.refskewrho = 1.0f;
}

TEST(ConvergenceTest, SimpleModesCompareStrictlyWithTheirLimit) {
  struct Case {
    const char* mode;
    std::array<float, 4> atlimit, beyond;
    float symm_atlimit, symm_beyond;
  } cases[] = {
      {"rvalue", {0.3f, 0, 1, 0}, {0.29f, 0, 1, 0}, 100, 100},
      {"charge", {0.5f, 0.0f, 1, 0}, {0.5f, -0.1f, 1, 0}, 100, 100},
      {"peakiness", {0.5f, 0, 3.0f, 0}, {0.5f, 0, 3.01f, 0}, 100, 100},
      {"symmetry", {0.5f, 0, 1, 0}, {0.5f, 0, 1, 0}, 30.0f, 29.9f},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.mode);
    startrun(cs.mode);
    float fom = -7.0f;
    for (int cycle = 1; cycle <= 3; ++cycle) {
      record(cycle, cs.atlimit);
      qx_module.currhoprops.symm = cs.symm_atlimit;
      qx::testconvergence(cycle, fom);
    }
    EXPECT_EQ(qx_convergence.goodconvcyc, 1001);
    record(4, cs.beyond);
    qx_module.currhoprops.symm = cs.symm_beyond;
    qx::testconvergence(4, fom);
    EXPECT_EQ(qx_convergence.goodconvcyc, 4);
    EXPECT_EQ(fom, -7.0f);  // only mode normal writes the score
    // found once: the later cycles are not tested again
    qx::testconvergence(5, fom);
    EXPECT_EQ(qx_convergence.goodconvcyc, 4);
  }
}

TEST(ConvergenceTest, NeverAndUnknownModesFindNothing) {
  for (const char* mode : {"never", "whatever"}) {
    startrun(mode);
    qx_convergence.limitfom = 0.0f;  // would converge at once in mode normal
    float fom = -7.0f;
    for (int cycle = 1; cycle <= 60; ++cycle) {
      record(cycle, {0.0f, -1.0f, 100.0f, 100.0f});
      qx::testconvergence(cycle, fom);
    }
    EXPECT_EQ(qx_convergence.goodconvcyc, 1001);
    EXPECT_EQ(fom, -7.0f);
  }
}

TEST(ConvergenceTest, SkippedStartCyclesAndTheResetAtTheirEnd) {
  startrun("rvalue");
  qx_convergence.skipstartcyc = 5;
  float fom = 0.0f;
  for (int cycle = 1; cycle <= 4; ++cycle) {
    record(cycle, {0.1f, 0, 1, 0});  // below the limit, but not tested
    qx::testconvergence(cycle, fom);
  }
  EXPECT_EQ(qx_convergence.goodconvcyc, 1001);
  record(5, {0.1f, 0, 1, 0});
  qx::testconvergence(5, fom);
  EXPECT_EQ(qx_convergence.goodconvcyc, 1001);  // cycle 5 only clears
  EXPECT_EQ(qx_convergence.testconvrefcycle, 4);
  EXPECT_EQ(qx_convergence.cycmem[qx::ringslot(5)][0], 0.0f);  // the figures of cycle 5 are lost
  record(6, {0.1f, 0, 1, 0});
  EXPECT_FLOAT_EQ(qx_convergence.cycmem[1][0], 0.1f);  // cycle 6 is relative cycle 2
  qx::testconvergence(6, fom);
  EXPECT_EQ(qx_convergence.goodconvcyc, 6);
}

TEST(ConvergenceTest, ModeNormalStopsAtTheFirstSetThatConverges) {
  // with limitfom 0 the empty score already reaches the limit
  startrun("normal");
  qx_convergence.limitfom = 0.0f;
  float fom = -7.0f;
  record(1, {0.5f, 10.0f, 1.0f, 20.0f});
  qx::testconvergence(1, fom);
  EXPECT_EQ(qx_convergence.goodconvcyc, 1);
  EXPECT_EQ(fom, 0.0f);
  // set 1 converged: the slopes were filled once, by set 1 only, so sets 2
  // and 3 were not analysed (their frozen end cycle is still 0)
  EXPECT_EQ(qx_convergence.convpar[0].CycPeakEnd[0], 1);
  EXPECT_EQ(qx_convergence.convpar[1].CycPeakEnd[0], 0);
  EXPECT_EQ(qx_convergence.convpar[2].CycPeakEnd[0], 0);
}

TEST(ConvergenceTest, ResetLoadsTheParameterSets) {
  startrun("normal");
  const auto& p = qx_convergence.convpar;
  EXPECT_EQ(p[0].nmem, 40);
  EXPECT_EQ(p[2].nmem, 120);
  EXPECT_EQ(p[1].delay, 20);
  EXPECT_FLOAT_EQ(p[2].cycmax, 7.0f);
  EXPECT_FLOAT_EQ(p[1].slopemax, 3.5f);
  EXPECT_EQ(p[2].mincurvpeakpoints, 5);
  EXPECT_EQ(p[0].oldpeakcrit, 20);
  qx::resetconv(12);
  EXPECT_EQ(qx_convergence.testconvrefcycle, 11);
}

// y = k^2: the least-squares slope of five points is the derivative at the
// middle one, 2 (k - 2); smoothed over three raw slopes 2 (k - 3); the
// curvature of the smoothed slopes 2 once they are all means of three.
TEST(ConvergenceTest, SlopesAndCurvaturesOfAQuadraticCurve) {
  startrun("normal");
  auto& c = qx_convergence;
  for (int k = 1; k <= 130; ++k) {
    c.cycmem[qx::ringslot(k)] = {static_cast<float>(k * k), 0, 0, 0};
    qx::arraysfilling(k);
    const float slope = c.slopemem[qx::ringslot(k)][0];
    const float curv = c.curvmem[qx::ringslot(k)][0];
    SCOPED_TRACE(k);
    if (k <= 4) EXPECT_EQ(slope, 0.0f);
    if (k == 5 || k == 6) EXPECT_FLOAT_EQ(slope, 2.0f * (k - 2));
    if (k >= 7 && k <= 120) EXPECT_NEAR(slope, 2.0f * (k - 3), 1e-3f * k);
    if (k <= 8) EXPECT_EQ(curv, 0.0f);
    // the smoothed slopes of relative cycles 5..9 are 6, 8, 8, 10, 12
    if (k == 9) EXPECT_NEAR(curv, 1.4f, 1e-4f);
    if (k >= 11 && k <= 120) EXPECT_NEAR(curv, 2.0f, 1e-2f);
    // filling again in the same cycle changes nothing
    qx::arraysfilling(k);
    EXPECT_EQ(c.slopemem[qx::ringslot(k)][0], slope);
    EXPECT_EQ(c.curvmem[qx::ringslot(k)][0], curv);
  }
  // relative cycle 121 took the slot of relative cycle 1
  EXPECT_EQ(qx::ringslot(121), 0u);
  EXPECT_EQ(c.cycmem[0][0], 121.0f * 121.0f);
}

}  // namespace
