// Missing reflections held below a bound: missingbndfactor times the
// expected amplitude of the Wilson plot for raw amplitudes, times 1 for
// normalised ones; the phase of a clipped reflection stays.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "driver/metric.h"
#include "driver/state/qx_composition.h"
#include "driver/state/run_state.h"
#include "engine/gdm_cycle.h"
#include "engine/run_state.h"
#include "engine_fixture.h"

namespace {

using qx::qx_module;

TEST(MissingBound, MissingAmplitudesClippedAtTheBound) {
  // raw: 1.5 sqrt(exp(-4 s^2 + ln 4) 0.25) = 1.5 exp(-2 s^2), s = d* / 2
  // of the orthogonal cell 6 x 7 x 8; normalised: 1 times the factor 1.5
  const auto rawbound = [](const std::vector<int>& h) {
    const float s2 = (std::pow(h[0] / 6.0f, 2.0f) + std::pow(h[1] / 7.0f, 2.0f) + std::pow(h[2] / 8.0f, 2.0f)) / 4.0f;
    return 1.5f * std::exp(-2.0f * s2);
  };
  const auto normalisedbound = [](const std::vector<int>&) { return 1.5f; };
  struct Case {
    int normalizerefl;
    float (*bound)(const std::vector<int>&);
  } cases[] = {{0, rawbound}, {1, normalisedbound}};
  for (const auto& cs : cases) {
    SCOPED_TRACE("normalizerefl " + std::to_string(cs.normalizerefl));
    qxtest::enginegrid({8, 8, 8});
    qxtest::enginereflections(true);
    auto& m = qx_module;
    m.normalizerefl = static_cast<qx::Normalization>(cs.normalizerefl);
    m.missingmode = qx::MissingMode::bound;
    m.missingbndfactor = 1.5f;
    auto& comp = qx::qx_composition;
    int flag = 0;
    qx::allfromcell(flag);
    ASSERT_EQ(flag, 0);
    comp.m2bisowp = -4.0f;
    comp.lnkwp = std::log(4.0f);
    comp.sumfwp = cs.normalizerefl != 0 ? 100.0f : 0.25f;  // not used when normalised
    std::mt19937 gen(5);
    // amplitudes of the order of the bound
    std::normal_distribution<float> noise(0.0f, 1.5f / std::sqrt(static_cast<float>(m.nvoxtot)));
    for (float& r : m.rho) r = noise(gen);

    qx::RunState s;
    s.cycle = 1;
    s.method = "cf";
    qx::markindependent(s);
    // the amplitudes and phases the forward transform gives the missing ones
    std::vector<float> a0, b0;
    {
      const qx::FftArray rho = m.rho;
      qx::fft(m.rho2sf);
      for (const auto& r : m.memrefl) {
        a0.push_back(m.sf[static_cast<size_t>(r.position)]);
        b0.push_back(m.sf[static_cast<size_t>(r.position) + 1]);
      }
      m.rho = rho;
    }
    qx::restoreamplitudes(s, 0.0f);  // no factor rule
    int clipped = 0, kept = 0;
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[static_cast<size_t>(j)];
      if (r.code != qx::ReflectionCode::missing) continue;
      const auto k = static_cast<size_t>(j);
      const float f0 = std::hypot(a0[k], b0[k]);
      const float bound = cs.bound(r.indices);
      if (f0 > bound) {
        ++clipped;
        EXPECT_NEAR(r.curra, a0[k] * bound / f0, 1e-4f);
        EXPECT_NEAR(r.currb, b0[k] * bound / f0, 1e-4f);
      } else {
        ++kept;
        EXPECT_NEAR(r.curra, a0[k], 1e-4f);
        EXPECT_NEAR(r.currb, b0[k], 1e-4f);
      }
    }
    EXPECT_GT(clipped, 0);
    EXPECT_GT(kept, 0);
  }
}

}  // namespace
