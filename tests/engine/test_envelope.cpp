// The envelope step: the envelope aligned with the density (here the density
// itself, so that the alignment is the identity), then the density damped
// linearly where the envelope lies below its zero level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "../driver/driver_test_util.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/operation_triplets.h"
#include "engine/density_modification.h"
#include "engine_fixture.h"
#include "symmetry/symmetry_tools.h"

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

TEST(Envelope, DensityDampedBelowTheZeroLevelOfTheAlignedEnvelope) {
  struct Case {
    float zerolevel, cutmin;
  } cases[] = {{0.0f, 0.75f}, {0.5f, 0.5f}, {0.0f, 0.0f}};  // the last a sharp cut
  const fs::path log = fs::path(::testing::TempDir()) / ("qx_envelope_" + std::to_string(getpid()) + ".qxlog");
  for (const auto& cs : cases) {
    SCOPED_TRACE("zero level " + std::to_string(cs.zerolevel) + " cut " + std::to_string(cs.cutmin));
    qxtest::enginegrid({8, 8, 8});
    qxtest::enginereflections(false);
    auto& m = qx_module;
    m.terminal = 0;
    m.expandedlog = 1;
    m.envzerolevel = cs.zerolevel;
    m.envcutmin = cs.cutmin;
    // P1, with the spare slot the symmetry search works in
    int flag = 0;
    qx::allocatesg(m.smop, 3, 1);
    qx::onesym("x,y,z", m.smop[0], 1, flag);
    ASSERT_EQ(flag, 0);
    m.nsym = m.nsymprim = 1;
    m.smop.push_back(m.smop[0]);
    // a centrosymmetric density of the observed amplitudes (phases 0 or pi),
    // so that the alignment moves nothing
    for (auto& r : m.memrefl) {
      const bool flip = (r.indices[0] + 2 * r.indices[1] + r.indices[2] * r.indices[2]) % 3 == 0;
      r.curra = flip ? -r.obsamp : r.obsamp;
      r.currb = 0.0f;
    }
    qx::memrefl2sf();
    qx::fft(m.sf2rho);
    const qx::FftArray start = m.rho;
    m.envrho = start;
    m.nvoxenv = m.nvox;

    ASSERT_TRUE(qx::openlog(log.string(), true));
    qx::envelope(1);
    qx::closelog();
    EXPECT_EQ(qxtest::readfile(log), "Matching the density to the envelope.\n");

    // the damping worked by hand: the factor rises from 0 at w below z to 1 at z
    const float emin = *std::min_element(start.begin(), start.end());
    const float z = cs.zerolevel * m.capvx;
    const float w = std::fabs(emin * cs.cutmin - z);
    qx::FftArray expected = start;
    int damped = 0, zeroed = 0;
    for (size_t v = 0; v < expected.size(); ++v) {
      const float e = start[v] - z;
      const float f = w > 0.0f ? std::clamp(e / w, -1.0f, 0.0f) : (e < 0.0f ? -1.0f : 0.0f);
      expected[v] *= f + 1.0f;
      if (f < 0.0f) ++damped;
      if (f == -1.0f) ++zeroed;
    }
    EXPECT_GT(damped, 0);
    if (cs.cutmin == 0.0f) EXPECT_EQ(damped, zeroed);
    // the structure factors of the damped density are the result
    std::vector<float> a, b;
    for (const auto& r : m.memrefl) {
      a.push_back(r.curra);
      b.push_back(r.currb);
    }
    m.rho = expected;
    qx::fft(m.rho2sf);
    float scale = 0.0f;
    for (const auto& r : m.memrefl) scale = std::max(scale, r.obsamp);
    for (size_t j = 0; j < m.memrefl.size(); ++j) {
      const auto p = static_cast<size_t>(m.memrefl[j].position);
      EXPECT_NEAR(a[j], m.sf[p], 1e-4f * scale) << j;
      EXPECT_NEAR(b[j], m.sf[p + 1], 1e-4f * scale) << j;
    }
  }
  fs::remove(log);
}

}  // namespace
