// One cycle of every iteration scheme against a numpy implementation of the
// same cycle, and the small rules of the cycle (schedule, relative delta).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <sstream>

#include "../driver/driver_test_util.h"
#include "../oracle_spawn.h"
#include "driver/base/messages.h"
#include "engine/cycle_statistics.h"
#include "engine/density_modification.h"
#include "engine/gdm_cycle.h"
#include "engine/gdm_parameters.h"
#include "engine/run_state.h"
#include "engine_fixture.h"

namespace {

using qx::qx_module;

// A density with a few sharp peaks on a noisy background.
void startdensity() {
  auto& m = qx_module;
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  for (float& r : m.rho) r = noise(gen);
  for (const int v : {3, 47, 101, 170, 222}) m.rho[static_cast<size_t>(v)] += 6.0f;
}

TEST(GdmCycle, EverySchemeAgreesWithNumpy) {
  struct Case {
    const char* perform;
    int fdeltaf;
    int missingmode;
    bool codes;
  } cases[] = {
      {"cf", 0, 0, false},
      {"cf", 1, 0, true},  // F + delta F: g4 = 1 and unrestored positions zero
      {"cf", 0, 1, true},  // weak reflections turned, missing ones floating
      {"aar", 0, 0, true},
      {"dm", 0, 0, true},
      {"lde", 0, 0, false},
      {"general 0.7 0.3 0.8 0.5 0.2 0.6", 0, 0, true},   // g1 + g2 != 1
      {"general 0.4 -1 0.9 0.6 -1 0.25", 0, 1, true},    // g1 + g2 = 1, steps skipped by -1
      {"general 0.6 0 1 0 0 0", 0, 0, false},           // one branch mixed with the old density
  };
  const std::vector<int> n{8, 6, 5};
  for (const Case& c : cases) {
    qxtest::enginegrid(n);
    auto& m = qx_module;
    m.fdeltaf = c.fdeltaf;
    m.missingmode = static_cast<qx::MissingMode>(c.missingmode);
    qx::setgdmpar(c.perform);
    qxtest::enginereflections(c.codes);
    startdensity();
    m.flipdelta = 0.4f / m.capvx;
    qx::RunState s;
    s.method = std::string(c.perform).substr(0, std::string(c.perform).find(' '));
    s.cycle = 3;
    qx::markindependent(s);

    std::ostringstream in;
    in << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
    for (int i = 0; i < 6; ++i) in << m.gdmpar[static_cast<size_t>(i)] << ' ';
    in << m.flipdelta * m.capvx << ' ' << s.method << ' ' << c.fdeltaf << ' ' << c.missingmode << '\n';
    in.precision(9);
    for (const float r : m.rho) in << r << ' ';
    in << '\n';
    for (int j = 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[static_cast<size_t>(j)];
      in << r.indices[0] << ' ' << r.indices[1] << ' ' << r.indices[2] << ' ' << static_cast<int>(r.code) << ' ' << r.obsamp << '\n';
    }

    qx::gdmcycle(s);
    const auto out = runoracletext("gdm_cycle.py", in.str());
    ASSERT_TRUE(out.has_value()) << c.perform;
    std::istringstream want(*out);
    double maxdiff = 0.0, scale = 0.0;
    for (const float r : m.rho) {
      double w = 0.0;
      want >> w;
      maxdiff = std::max(maxdiff, std::fabs(w - r));
      scale = std::max(scale, std::fabs(w));
    }
    EXPECT_LT(maxdiff, 1e-4 * scale) << c.perform << " fdeltaf " << c.fdeltaf << " missing " << c.missingmode;
  }
}

// Low-density elimination and the polishing cycles take F(000) out of the
// map; the amplitude step keeps the charge it took, the sum of the voxels
// before the step, and keeps 0 where F(000) stays (flipping, fixed F(000)).
TEST(GdmCycle, AmplitudeStepKeepsTheChargeItTakesOut) {
  struct Case {
    const char* method;
    int polishing;
    int fixf0;
    bool cleared;
  } cases[] = {{"cf", 0, 0, false}, {"lde", 0, 0, true}, {"cf", 1, 0, true}, {"lde", 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " polishing " + std::to_string(c.polishing));
    qxtest::enginegrid({8, 6, 5});
    auto& m = qx_module;
    qxtest::enginereflections(false);
    m.fixf0 = c.fixf0;
    m.memrefl[0].inputa = 4.0f;
    startdensity();
    for (float& r : m.rho) r += 0.5f;  // a map with a clear total charge
    const double charge = std::accumulate(m.rho.begin(), m.rho.end(), 0.0);
    m.clearedcharge = -1.0f;  // whatever an earlier step left
    qx::RunState s;
    s.method = c.method;
    s.polishing = c.polishing;
    qx::markindependent(s);
    qx::restoreamplitudes(s, 0.0f);
    const double after = std::accumulate(m.rho.begin(), m.rho.end(), 0.0);
    if (c.cleared) {
      EXPECT_NEAR(m.clearedcharge, charge, 1e-4 * charge);
      EXPECT_NEAR(after, 0.0, 1e-4 * charge);
    } else {
      EXPECT_EQ(m.clearedcharge, 0.0f);
      EXPECT_NEAR(after, c.fixf0 != 0 ? 4.0 : charge, 1e-4 * charge);
    }
  }
}

TEST(GdmCycle, ScheduleOfPeriodicSteps) {
  EXPECT_FALSE(qx::timeforaction(5, 0, 3));  // start 0: off
  for (int cycle : {5, 8, 11, 50}) EXPECT_TRUE(qx::timeforaction(cycle, 5, 3)) << cycle;
  for (int cycle : {1, 4, 6, 7, 9}) EXPECT_FALSE(qx::timeforaction(cycle, 5, 3)) << cycle;
}

TEST(GdmCycle, RelativeDeltaLeavesTheFractionBelowIt) {
  qxtest::enginegrid({8, 6, 5});
  auto& m = qx_module;
  std::iota(m.rho.begin(), m.rho.end(), 0.0f);  // 240 distinct values 0..239
  for (float fraction : {0.25f, 0.5f, 0.83f}) {
    qx::getreldelta(fraction);
    const float d = m.flipdelta * m.capvx;
    const auto below = std::count_if(m.rho.begin(), m.rho.end(), [d](float r) { return r < d; });
    EXPECT_NEAR(static_cast<double>(below), fraction * 240.0, 11.0) << fraction;
  }
  // many voxels of one value: the narrowing ends
  std::fill(m.rho.begin(), m.rho.end(), 2.0f);
  m.rho[0] = 1.0f;
  qx::getreldelta(0.5f);
  EXPECT_TRUE(std::isfinite(m.flipdelta));
}

// The difference map flips the start density in its first branch and only
// zeroes its weak voxels in the second; the delta search weighs the flip, as
// for charge flipping, not the zeroing, which leaves no charge below delta.
// So does a general scheme that zeroes first and flips the start density in
// its second branch.
TEST(GdmCycle, DifferenceMapWeighsTheFlipOfItsFirstBranch) {
  auto flipcharge = [](const char* perform) {
    qxtest::enginegrid({8, 6, 5});
    qxtest::enginereflections(false);
    qx::setgdmpar(perform);
    startdensity();
    auto& m = qx_module;
    m.flipdelta = 0.4f / m.capvx;
    qx::RunState s;
    s.method = perform;
    s.deltasearch = 1;
    s.cycle = 10;
    qx::markindependent(s);
    qx::gdmcycle(s);
    return s.flippedcharge;
  };
  const float cf = flipcharge("cf");
  EXPECT_GT(cf, 1.0f);
  EXPECT_EQ(flipcharge("dm"), cf);
  EXPECT_EQ(flipcharge("general 1 -1 0 -1 1 -1"), cf);  // g1 g4 g3 g2 g5 g6
}

// At cycle 10 of a delta search the real-space step weighs the flip at
// delta for the check of delta. The connectivity step of "workcode" flips
// nothing itself: it weighs the flip that charge flipping would make of the
// same density, and the check reads that flip's total, not the F(000) of
// the cycle.
TEST(GdmCycle, ConnectivityStepWeighsTheFlipAtDelta) {
  auto& m = qx_module;
  // 64 voxels of volume 1: two of 8, four of -0.5, four of 0.3, the rest 0.
  // Flipped at d = 1: 8, 8, four of 0.5, four of -0.3 and the zeros; the
  // total is 16.8, the charge left below d 4 x 0.5 + 4 x 0.3 = 3.2.
  auto density = [&m] {
    qxtest::enginegrid({4, 4, 4}, 64.0f);
    qxtest::enginereflections(false);
    m.rho[5] = m.rho[40] = 8.0f;
    for (const size_t v : {10, 11, 12, 13}) m.rho[v] = -0.5f;
    for (const size_t v : {20, 21, 22, 23}) m.rho[v] = 0.3f;
    m.flipdelta = 1.0f;
    m.largegraph = 1;  // every strong voxel is connected: the step only shifts rho
  };
  qx::RunState s;
  s.deltasearch = 1;
  s.cycle = 10;
  density();
  s.method = "cf";
  qx::modifyrho(s, 1.0f);
  const float cfcharge = s.flippedcharge;
  EXPECT_NEAR(cfcharge, 3.2f, 1e-5f);
  EXPECT_NEAR(std::accumulate(m.rho.begin(), m.rho.end(), 0.0), 16.8, 1e-5);

  density();
  qx::restoreconnectivity(1.0f);
  const std::vector<float> stepped(m.rho.begin(), m.rho.end());
  density();
  s.method = "workcode";
  qx::modifyrho(s, 1.0f);
  EXPECT_TRUE(std::equal(stepped.begin(), stepped.end(), m.rho.begin()));  // the weighing leaves the step alone
  EXPECT_EQ(s.flippedcharge, cfcharge);
  EXPECT_NEAR(s.flippedtotal, 16.8f, 1e-5f);

  // the ratio 16.8 / 3.2, though the F(000) of the cycle is 0
  const auto dir = qxtest::scratchdir();
  ASSERT_TRUE(qx::openlog((dir / "delta.qxlog").string(), true));
  m.terminal = 0;
  m.memrefl[0].curra = 0.0f;
  int restart = 0;
  qx::checkdelta(s, restart);
  qx::closelog();
  EXPECT_EQ(restart, 1);
  EXPECT_EQ(qxtest::readfile(dir / "delta.qxlog"), "Total/flipped ratio =    5.250. Increasing delta.\n\n");
}

}  // namespace
