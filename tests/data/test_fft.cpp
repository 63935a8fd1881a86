#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/resample.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "grid_fixture.h"

using qx::FftArray;
using qx::qx_module;

namespace {

FftArray randomdensity(int64_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  FftArray rho(static_cast<size_t>(n));
  for (auto& v : rho) v = u(gen);
  return rho;
}

// Unscaled forward transform of a density on its own scratch arrays.
FftArray forward(const std::vector<int>& n, const FftArray& rho) {
  const qx::GridLayout g = qx::nvoxrelatedarrays(n);
  FftArray in = rho;
  FftArray out(static_cast<size_t>(2 * g.ntotsf));
  qx::FftPlanRec p = qx::makefftplan(n, in, out, 1, 0);
  qx::fft(p);
  return out;
}

float largest(const FftArray& a) {
  float big = 0.0f;
  for (float v : a) big = std::max(big, std::abs(v));
  return big;
}

}  // namespace

TEST(FftPlans, ConstantDensityAndBack) {
  for (int fastfft : {0, 1}) {
    qx::resetrunstate();
    setgrid({6, 5, 4});
    auto& m = qx_module;
    m.fastfft = fastfft;
    qx::setuprhoandfft();
    std::fill(m.rho.begin(), m.rho.end(), 0.25f);
    qx::fft(m.rho2sf);
    EXPECT_FLOAT_EQ(m.sf[0], 0.25f * 120);
    for (size_t i = 1; i < m.sf.size(); ++i) ASSERT_NEAR(m.sf[i], 0.0f, 1e-5f) << i;
    qx::fft(m.sf2rho);
    for (float v : m.rho) ASSERT_NEAR(v, 0.25f, 1e-6f);
  }
}

TEST(FftPlans, BackwardReturnsTheDensity) {
  qx::resetrunstate();
  setgrid({9, 8, 6, 3});  // superspace: rank 4
  auto& m = qx_module;
  qx::setuprhoandfft();
  const FftArray start = randomdensity(m.nvoxtot, 7);
  std::copy(start.begin(), start.end(), m.rho.begin());
  qx::fft(m.rho2sf);
  std::fill(m.rho.begin(), m.rho.end(), 0.0f);
  qx::fft(m.sf2rho);
  for (size_t i = 0; i < start.size(); ++i) ASSERT_NEAR(m.rho[i], start[i], 1e-5f);
  // The transform consumed sf, and says so where F(000) stood.
  EXPECT_TRUE(std::isnan(m.sf[0]));
}

TEST(FftPlans, MeasuringKeepsTheArrays) {
  const std::vector<int> n{8, 6, 4};
  FftArray rho = randomdensity(192, 3);
  FftArray sf = randomdensity(2 * 5 * 6 * 4, 4);
  const FftArray keeprho = rho, keepsf = sf;
  qx::FftPlanRec p = qx::makefftplan(n, rho, sf, -1, 1);
  EXPECT_EQ(rho, keeprho);
  EXPECT_EQ(sf, keepsf);
  EXPECT_EQ(p.norm, 192.0f);
  EXPECT_THROW(qx::makefftplan(n, rho, sf, 0, 0), qx::StopProgram);
  FftArray small(10);
  EXPECT_THROW(qx::makefftplan(n, small, sf, 1, 0), qx::StopProgram);
}

// numpy's rfftn over the reversed axes is the transform of our layout.
TEST(FftPlans, ForwardMatchesNumpy) {
  for (const std::vector<int>& n : {std::vector<int>{12, 10, 9}, std::vector<int>{7, 6, 5, 4}}) {
    const qx::GridLayout g = qx::nvoxrelatedarrays(n);
    const FftArray rho = randomdensity(g.ntot, 11);
    const FftArray sf = forward(n, rho);
    std::ostringstream in;
    in.precision(9);
    for (int v : n) in << v << ' ';
    in << '\n';
    for (float v : rho) in << v << '\n';
    const auto out = runoracletext("rfftn.py", in.str());
    if (!out) GTEST_SKIP() << "numpy not available";
    std::istringstream text(*out);
    std::vector<double> expected;
    for (double v = 0.0; text >> v;) expected.push_back(v);
    ASSERT_EQ(expected.size(), sf.size());
    double big = 0.0;
    for (double v : expected) big = std::max(big, std::abs(v));
    for (size_t i = 0; i < sf.size(); ++i) ASSERT_NEAR(sf[i], expected[i], 1e-5 * big) << i;
  }
}

namespace {

// The forward transform of a resampled density on newn holds the old
// coefficient at every index both grids keep and 0 at all others. Only
// first indices >= firsth are compared (the plane h_1 = 0 of an even old
// axis loses one of the mates of its unpaired coefficient).
void checkresampling(const std::vector<int>& oldn, const std::vector<int>& newn, int fastfft,
                     int firsth = 0) {
  qx::resetrunstate();
  qx_module.fastfft = fastfft;
  const qx::GridLayout go = qx::nvoxrelatedarrays(oldn), gn = qx::nvoxrelatedarrays(newn);
  FftArray rho = randomdensity(go.ntot, 5);
  const FftArray fold = forward(oldn, rho);
  qx::resampledensity(oldn, newn, rho);
  ASSERT_EQ(static_cast<int64_t>(rho.size()), gn.ntot);
  const FftArray fnew = forward(newn, rho);
  const float tol = 1e-5f * largest(fold);
  std::vector<int> c(newn.size()), h(newn.size());
  for (int64_t k = 0; k < gn.ntotsf; ++k) {
    qx::coordinatessfgen(static_cast<int>(2 * k), gn.stepsf, c);
    if (c[0] < firsth) continue;
    bool kept = c[0] <= (newn[0] - 1) / 2 && c[0] <= oldn[0] / 2;
    for (size_t i = 1; i < newn.size(); ++i) {
      h[i] = c[i] > newn[i] / 2 ? c[i] - newn[i] : c[i];
      const int lo = -(oldn[i] - 1) / 2, hi = oldn[i] / 2;
      kept = kept && std::abs(h[i]) <= (newn[i] - 1) / 2 && h[i] >= lo && h[i] <= hi;
    }
    h[0] = c[0];
    float re = 0.0f, im = 0.0f;
    if (kept) {
      const int p = qx::arraylocationsfgen(h, oldn, go.nsf[0], go.stepsf).position;
      re = fold[p];
      im = fold[p + 1];
    }
    ASSERT_NEAR(fnew[2 * k], re, tol) << "k " << k;
    ASSERT_NEAR(fnew[2 * k + 1], im, tol) << "k " << k;
  }
}

}  // namespace

TEST(Resampling, KeepsTheCoefficientsBothGridsHold) {
  for (int fastfft : {0, 1}) {
    checkresampling({5, 7, 3}, {5, 7, 3}, fastfft);   // same odd division
    checkresampling({5, 7, 3}, {8, 9, 6}, fastfft);   // larger: zeros beyond
    checkresampling({9, 7, 5}, {6, 5, 3}, fastfft);   // smaller: detail dropped
    checkresampling({5, 8, 3}, {5, 10, 3}, fastfft, 1);  // even 8 -> 10
    checkresampling({5, 8, 3}, {5, 8, 3}, fastfft, 1);   // even 8 -> 8
  }
}

TEST(Resampling, SameOddDivisionReturnsTheDensity) {
  qx::resetrunstate();
  const std::vector<int> n{5, 7, 3};
  FftArray rho = randomdensity(105, 9);
  const FftArray start = rho;
  qx::resampledensity(n, n, rho);
  for (size_t i = 0; i < rho.size(); ++i) ASSERT_NEAR(rho[i], start[i], 1e-5f);
}

// The unpaired index of an even axis and the negative indices of an odd
// one: 7 -> 9 moves coordinate 4 (index -3) to 6 and keeps 3 at 3;
// 8 -> 10 keeps coordinate 4 as +4; 8 -> 8 drops it.
TEST(Resampling, PlacesOfSingleCoefficients) {
  struct Case {
    int oldn2, newn2, oldc2, newc2;  // newc2 -1: dropped
  };
  const std::vector<Case> cases = {{7, 9, 4, 6}, {7, 9, 3, 3}, {8, 10, 4, 4}, {8, 8, 4, -1}};
  for (const auto& k : cases) {
    qx::resetrunstate();
    const std::vector<int> oldn{4, k.oldn2, 3}, newn{4, k.newn2, 3};
    const qx::GridLayout go = qx::nvoxrelatedarrays(oldn), gn = qx::nvoxrelatedarrays(newn);
    // A density with the single coefficient (1, oldc2, 0): h_1 = 1 has no
    // stored mate, so any value is a real density.
    FftArray sf(static_cast<size_t>(2 * go.ntotsf), 0.0f), rho(static_cast<size_t>(go.ntot));
    const int p = 2 * (1 + k.oldc2 * go.stepsf[1]);
    sf[p] = 3.0f;
    sf[p + 1] = -2.0f;
    qx::FftPlanRec back = qx::makefftplan(oldn, rho, sf, -1, 0);
    qx::fft(back);
    qx::resampledensity(oldn, newn, rho);
    const FftArray fnew = forward(newn, rho);
    for (int64_t j = 0; j < gn.ntotsf; ++j) {
      const bool here = k.newc2 >= 0 && 2 * j == 2 * (1 + k.newc2 * gn.stepsf[1]);
      ASSERT_NEAR(fnew[2 * j], here ? 3.0f : 0.0f, 1e-5f) << k.oldn2 << "->" << k.newn2 << " j " << j;
      ASSERT_NEAR(fnew[2 * j + 1], here ? -2.0f : 0.0f, 1e-5f);
    }
  }
}

namespace {

// A job on (8, 8, 8) in a cubic cell of 1000 A^3 with a few working
// reflections (first index >= 1, so any values are a real density).
void smalljob() {
  qx::resetrunstate();
  auto& m = qx_module;
  setgrid({8, 8, 8});
  m.cell = {10, 10, 10, 90, 90, 90, 1000};
  qx::setuprhoandfft();
  m.memrefl = {reflection({0, 0, 0}, 4.0f, 0.0f), reflection({1, 2, -3}, 1.0f, 0.5f),
               reflection({3, -1, 2}, -0.5f, 2.0f)};
  for (auto& r : m.memrefl) r.position = qx::arraylocationsf(r.indices).position;
  m.mstartf = 0;
  m.mendf = m.mtotalf = 2;
  m.refl = {reflection({1, 2, -3}), reflection({-3, 1, -2})};
  m.totalf = 2;
  m.startf = 0;
  m.endf = 1;
}

}  // namespace

TEST(ChangeGrid, MovesTheJobToTheNewDivision) {
  smalljob();
  auto& m = qx_module;
  const std::vector<int> newn{10, 12, 9};
  qx::changegrid(newn);
  EXPECT_EQ(m.nvox, newn);
  EXPECT_EQ(m.nvoxtot, 1080);
  EXPECT_EQ(m.nvoxsf, (std::vector<int>{6, 12, 9}));
  EXPECT_EQ(static_cast<int64_t>(m.sf.size()), 2 * m.nvoxtotsf);
  EXPECT_NEAR(m.capvx * static_cast<float>(m.nvoxtot), 1000.0f, 1e-3f);
  // Positions belong to the new grid; the mate of (-3,1,-2) is stored.
  EXPECT_EQ(m.refl[0].position, qx::arraylocationsf(std::vector<int>{1, 2, -3}).position);
  EXPECT_EQ(m.refl[1].position, -qx::arraylocationsf(std::vector<int>{3, -1, 2}).position);
  // rho is the density of exactly the working reflections.
  qx::fft(m.rho2sf);
  for (int64_t k = 0; k < m.nvoxtotsf; ++k) {
    float re = 0.0f, im = 0.0f;
    for (const auto& r : m.memrefl)
      if (r.position == 2 * k) re = r.curra, im = r.currb;
    ASSERT_NEAR(m.sf[2 * k], re, 1e-5f) << k;
    ASSERT_NEAR(m.sf[2 * k + 1], im, 1e-5f) << k;
  }
}

TEST(ChangeGrid, RefusesGridsThatCannotHoldTheReflections) {
  struct Case {
    std::vector<int> h;
    bool working;
  };
  // newn (6, 8, 8): |h_1| <= 2 and |h_i| <= 3 fit; negative indices are
  // tested as well as positive ones.
  const std::vector<Case> cases = {{{3, 0, 0}, false}, {{-3, 0, 0}, false}, {{0, -4, 0}, false},
                                   {{1, 0, -4}, true}, {{-1, 0, 0}, true}};
  for (const auto& k : cases) {
    smalljob();
    auto& entry = k.working ? qx_module.memrefl[1] : qx_module.refl[0];
    entry.indices = k.h;
    EXPECT_THROW(qx::changegrid(std::vector<int>{6, 8, 8}), qx::StopProgram) << k.h[0] << k.h[1] << k.h[2];
  }
  smalljob();
  EXPECT_NO_THROW(qx::changegrid(std::vector<int>{7, 8, 8}));
}
