// The curve analysis of mode "normal" on synthetic histories: a hand-built
// single peak with its score, and whole runs of flat, converging,
// oscillating and late-converging curves with their verdicts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>

#include "driver/state/run_state.h"
#include "engine/convergence_test.h"
#include "engine/curve_analysis.h"

namespace {

using qx::qx_convergence;
using qx::qx_module;
using Figures = std::array<float, 4>;

void startrun(int maxcycles) {
  qx::resetrunstate();
  auto& c = qx_convergence;
  c.convergencemode = "normal";
  c.stabicyc = 0;
  qx_module.maxcycles = maxcycles;
  c.goodconvcyc = maxcycles + c.stabicyc + 1;
  qx_module.memrefl.resize(1);
  qx::resetconv(1);
}

struct Verdict {
  int convcycle = 0;  // 0: none
  float maxscore = 0.0f;
};

// Runs the test cycle by cycle on the figures that curve(cycle) gives.
Verdict run(int maxcycles, const std::function<Figures(int)>& curve) {
  startrun(maxcycles);
  Verdict v;
  float fom = 0.0f;
  for (int cycle = 1; cycle <= maxcycles; ++cycle) {
    qx_convergence.cycmem[qx::ringslot(cycle)] = curve(cycle);
    qx::testconvergence(cycle, fom);
    v.maxscore = std::max(v.maxscore, fom);
    if (qx_convergence.goodconvcyc == cycle) {
      v.convcycle = cycle;
      break;
    }
  }
  return v;
}

// A charge-flipping run's figures with noise: the R value and the charge
// fall, the peakiness and the correlation rise by a smooth step of the
// given width at cycle c0 (no step when c0 is 0).
std::function<Figures(int)> stepcurves(int c0, float width, unsigned seed) {
  auto gen = std::make_shared<std::mt19937>(seed);
  return [=](int cycle) {
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const float x = c0 > 0 ? 1.0f / (1.0f + std::exp(-(static_cast<float>(cycle - c0)) / width)) : 0.0f;
    return Figures{0.50f - 0.25f * x + 0.004f * noise(*gen), 120.0f - 60.0f * x + 1.0f * noise(*gen),
                   1.0f + 2.0f * x + 0.03f * noise(*gen), 20.0f + 50.0f * x + 0.8f * noise(*gen)};
  };
}

// One parameter set driven directly, for hand-built histories.
struct SingleSet {
  qx::ConvParSet p;
  float score = 0.0f;
  bool converged = false;
  void cycle(int cycle, Figures f) {
    qx_convergence.cycmem[qx::ringslot(cycle)] = f;
    qx::convergencefromcurves(cycle, p, score, converged);
  }
};

// An R value that alternates +e, -e around 0 (mean 0, zero slopes) except
// for a run of points at 5 standard deviations of that baseline above it.
// With band widths of 3 standard deviations it makes a value peak only.
SingleSet valuepeak(int npoints, int mincycpeakpoints) {
  startrun(1000);
  SingleSet s;
  s.p = qx_convergence.convpar[0];
  s.p.cycmax = s.p.slopemax = s.p.curvmax = 3.0f;
  s.p.mincycpeakpoints = mincycpeakpoints;
  const float e = 0.01f;
  const float sd = e * std::sqrt(20.0f / 19.0f);
  for (int k = 1; k <= 100; ++k) {
    const bool peak = k >= 30 && k < 30 + npoints;
    s.cycle(k, {peak ? 5.0f * sd : (k % 2 == 0 ? e : -e), 0, 0, 0});
  }
  return s;
}

TEST(CurveAnalysis, ASingleValuePeakAndItsScore) {
  // 10 points at 5 sd: S = 1 curve x (10 points x 5 sd) = 50, score 0.05
  SingleSet s = valuepeak(10, 7);
  EXPECT_TRUE(s.p.CycPeak[0]);
  EXPECT_TRUE(s.p.CycStab[0]);
  EXPECT_EQ(s.p.CycPeakPts[0], 10);
  EXPECT_NEAR(s.p.CycTopRel[0], 5.0f, 1e-3f);
  EXPECT_NEAR(s.score, 0.05f, 1e-5f);
  // the constant curves and the slopes of a baseline without spread make
  // no peak of any kind
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(s.p.SlopePeak[i]);
    EXPECT_FALSE(s.p.CurvPeak1[i]);
    if (i > 0) EXPECT_FALSE(s.p.CycPeak[i]);
  }
  // the settled peak converges with a limit the score reaches
  EXPECT_FALSE(s.converged);  // limitfom 0.8
  qx_convergence.limitfom = 0.04f;
  s.cycle(101, {0.01f, 0, 0, 0});
  EXPECT_TRUE(s.converged);
}

TEST(CurveAnalysis, ARunShorterThanTheLeastPeakIsForgotten) {
  SingleSet six = valuepeak(6, 7);
  EXPECT_FALSE(six.p.CycPeak[0]);
  EXPECT_EQ(six.p.CycTopRel[0], 0.0f);
  EXPECT_EQ(six.score, 0.0f);
  SingleSet seven = valuepeak(7, 7);
  EXPECT_TRUE(seven.p.CycPeak[0]);
  EXPECT_EQ(seven.p.CycPeakPts[0], 7);
  EXPECT_NEAR(seven.score, 7 * 5 / 1000.0f, 1e-5f);
}

TEST(CurveAnalysis, FlatCurvesNeverConverge) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const Verdict v = run(400, stepcurves(0, 1.0f, seed));
    EXPECT_EQ(v.convcycle, 0) << seed;
    EXPECT_LT(v.maxscore, 0.8f) << seed;
  }
}

TEST(CurveAnalysis, ASolutionStepConvergesOnceItHasSettled) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const Verdict v = run(400, stepcurves(60, 3.0f, seed));
    SCOPED_TRACE(seed);
    EXPECT_GT(v.convcycle, 60 + 39);  // judged nmem - 1 cycles after the step
    EXPECT_LT(v.convcycle, 200);
    EXPECT_GE(v.maxscore, 0.8f);
  }
}

TEST(CurveAnalysis, ALateStepConvergesLate) {
  const Verdict v = run(600, stepcurves(350, 4.0f, 5u));
  EXPECT_GT(v.convcycle, 350 + 39);
  EXPECT_LT(v.convcycle, 520);
}

TEST(CurveAnalysis, OscillatingCurvesDoNotConverge) {
  // the figures swing with a period of 40 cycles and never settle
  auto gen = std::make_shared<std::mt19937>(7u);
  const Verdict v = run(500, [gen](int cycle) {
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const float x = 0.5f + 0.5f * std::sin(2.0f * 3.14159265f * static_cast<float>(cycle) / 40.0f);
    return Figures{0.50f - 0.25f * x + 0.004f * noise(*gen), 120.0f - 60.0f * x + noise(*gen),
                   1.0f + 2.0f * x + 0.03f * noise(*gen), 20.0f + 50.0f * x + 0.8f * noise(*gen)};
  });
  EXPECT_EQ(v.convcycle, 0);
}

}  // namespace
