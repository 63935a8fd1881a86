// Starting maps: code-word phases spread over the equivalents of P3_1 (a
// hand-worked case and the symmetry of the map they make), random starts
// with conjugate Friedel mates, known phases, and the normal deviates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "engine/run_state.h"
#include "engine/start_map.h"
#include "engine_fixture.h"
#include "symmetry/numeric.h"

namespace {

using qx::qx_module;

qx::SymOp op(std::vector<int> rows, std::vector<float> t) {
  qx::SymOp o;
  o.t = std::move(t);
  o.r.assign(9, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) o.at(i, j) = rows[static_cast<size_t>(3 * i + j)];
  return o;
}

// P3_1 on a 6 x 6 x 6 grid, with a working list made only of the
// equivalents (and mates) of the given reflections, amplitude 1 + number.
void p31job(const std::vector<std::vector<int>>& hkl) {
  auto& m = qx_module;
  qxtest::enginegrid({6, 6, 6});
  m.smop = {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}),
            op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 1.0f / 3}),    // -y, x-y, z+1/3
            op({-1, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 2.0f / 3})};   // -x+y, -x, z+2/3
  m.nsym = m.nsymprim = 3;
  m.refl.clear();
  for (const auto& h : hkl) m.refl.push_back(reflection(h));
  m.startf = 0;
  m.endf = static_cast<int>(hkl.size()) - 1;
  m.memrefl.assign(1, reflection({0, 0, 0}));
  std::vector<int> seen;
  for (size_t k = 0; k < hkl.size(); ++k)
    for (const auto& o : m.smop)
      for (int sign : {1, -1}) {
        std::vector<int> g(3);
        for (int c = 0; c < 3; ++c)
          for (int i = 0; i < 3; ++i) g[static_cast<size_t>(c)] += sign * hkl[k][static_cast<size_t>(i)] * o.at(i, c);
        const qx::SfLocation at = qx::arraylocationsf(g);
        if (at.friedel < 0 || std::find(seen.begin(), seen.end(), at.position) != seen.end()) continue;
        seen.push_back(at.position);
        auto r = reflection(g);
        r.position = at.position;
        r.obsamp = 1.0f + static_cast<float>(k);
        m.memrefl.push_back(r);
      }
  m.mstartf = 0;
  m.mtotalf = static_cast<int>(m.memrefl.size());
  m.mendf = m.mtotalf - 1;
}

const qx::ReflectionEntry& entry(const std::vector<int>& h) {
  const auto& m = qx_module;
  return *std::find_if(m.memrefl.begin(), m.memrefl.end(), [&](const auto& r) { return r.indices == h; });
}

TEST(StartMap, CodeWordPhasesFollowTheScrewAxis) {
  p31job({{1, 0, 1}, {0, 1, 2}, {1, 1, 1}, {2, 1, 0}});
  auto& m = qx_module;
  qx::RunState s;
  qx::markindependent(s);
  qx::phasesfromcode(s, "0110  ");

  // hand-worked: h = (1,0,1) has phase pi; h R for -y,x-y,z+1/3 is (0,-1,1)
  // with phase pi + 2 pi h.t = 5 pi / 3; for -x+y,-x,z+2/3 it is (-1,1,1)
  // with phase pi + 4 pi / 3, stored as its mate (1,-1,-1) with -pi/3
  const double pi = std::numbers::pi;
  const auto& h1 = entry({1, 0, 1});
  EXPECT_NEAR(h1.curra, -1.0, 1e-5);
  EXPECT_NEAR(h1.currb, 0.0, 1e-5);
  const auto& h2 = entry({0, -1, 1});
  EXPECT_NEAR(h2.curra, std::cos(5 * pi / 3), 1e-5);
  EXPECT_NEAR(h2.currb, std::sin(5 * pi / 3), 1e-5);
  const auto& h3 = entry({1, -1, -1});
  EXPECT_NEAR(h3.curra, std::cos(-pi / 3), 1e-5);
  EXPECT_NEAR(h3.currb, std::sin(-pi / 3), 1e-5);
  // character '1' of reflection 2: phase 0 on (0,1,2), amplitude 2
  EXPECT_NEAR(entry({0, 1, 2}).curra, 2.0, 1e-5);

  // every entry is set by the code word, so the map has the symmetry of
  // P3_1: rho(R x + t) = rho(x) on every voxel
  qx::fft(m.sf2rho);
  int x[3], y[3];
  double worst = 0.0, largest = 0.0;
  for (int v = 0; v < m.nvoxtot; ++v) {
    qx::coordinates(v, x);
    for (const auto& o : m.smop) {
      for (int i = 0; i < 3; ++i) {
        y[i] = static_cast<int>(std::lround(o.t[static_cast<size_t>(i)] * 6));
        for (int j = 0; j < 3; ++j) y[i] += o.at(i, j) * x[j];
      }
      const float a = m.rho[static_cast<size_t>(v)], b = m.rho[static_cast<size_t>(qx::arraylocation(y))];
      worst = std::max(worst, static_cast<double>(std::fabs(a - b)));
      largest = std::max(largest, static_cast<double>(std::fabs(a)));
    }
  }
  EXPECT_GT(largest, 0.1);
  EXPECT_LT(worst, 1e-5 * largest);
}

TEST(StartMap, RandomStartHasConjugateMatesAndRepeatsWithItsSeed) {
  qxtest::enginegrid({8, 6, 5});
  auto& m = qx_module;
  qxtest::enginereflections(false);
  m.terminal = 0;
  m.fixf0 = 1;
  m.memrefl[0].inputa = 42.0f;
  qx::RunState s;
  s.estdelta = 1.0f;
  qx::markindependent(s);
  qx::my_srand(5);
  qx::cfinit(s);
  const auto first = m.rho;
  int pairs = 0;
  for (int j = 1; j <= m.mendf; ++j) {
    const int k = s.mate[static_cast<size_t>(j)];
    if (k < 0) continue;
    ++pairs;
    EXPECT_FLOAT_EQ(m.memrefl[static_cast<size_t>(j)].curra, m.memrefl[static_cast<size_t>(k)].curra);
    EXPECT_FLOAT_EQ(m.memrefl[static_cast<size_t>(j)].currb, -m.memrefl[static_cast<size_t>(k)].currb);
  }
  EXPECT_GT(pairs, 5);
  // F(000) is the input one: the mean density is 42 / nvoxtot
  double sum = 0.0;
  for (const float r : m.rho) sum += r;
  EXPECT_NEAR(sum, 42.0, 1e-3);
  qx::my_srand(5);
  qx::cfinit(s);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), m.rho.begin()));
}

TEST(StartMap, KnownPhasesStartWhereTheJobAsksForThem) {
  qxtest::enginegrid({8, 6, 5});
  auto& m = qx_module;
  qxtest::enginereflections(false);
  m.terminal = 0;
  for (auto& r : m.memrefl) {
    r.code = qx::ReflectionCode::knownphase;
    r.inputa = 0.6f * r.obsamp;
    r.inputb = 0.8f * r.obsamp;
  }
  qx::RunState s;
  s.estdelta = 1.0f;
  qx::markindependent(s);
  for (const char* use : {"firstcycle", "no"}) {
    m.usephases = use;
    qx::cfinit(s);
    const auto& r = m.memrefl[5];
    EXPECT_EQ(r.curra == 0.6f * r.obsamp, std::string(use) != "no") << use;
    EXPECT_NEAR(std::hypot(r.curra, r.currb), r.obsamp, 1e-4);
  }
}

TEST(StartMap, NormalDeviates) {
  qx::my_srand(3);
  double s1 = 0.0, s2 = 0.0;
  constexpr int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double g = qx::gaussdev();
    s1 += g;
    s2 += g * g;
  }
  EXPECT_NEAR(s1 / n, 0.0, 0.03);
  EXPECT_NEAR(s2 / n, 1.0, 0.04);
}

}  // namespace

namespace {

// With randmodelfactor 0 the model's phases stay and the observed
// amplitudes replace the model's.
TEST(StartMap, ModelDensityKeepsItsPhases) {
  qxtest::enginegrid({8, 6, 5});
  auto& m = qx_module;
  qxtest::enginereflections(false);
  m.terminal = 0;
  m.modelrhotype = "xplor";
  m.modelrho.assign(m.rho.size(), 0.0f);
  for (const int v : {3, 50, 77, 130}) m.modelrho[static_cast<size_t>(v)] = 10.0f;
  m.nvoxmodel = m.nvox;
  // the model's structure factors, for comparison
  std::copy(m.modelrho.begin(), m.modelrho.end(), m.rho.begin());
  qx::fft(m.rho2sf);
  const auto model = m.sf;
  qx::RunState s;
  s.estdelta = 1.0f;
  qx::markindependent(s);
  qx::cfinit(s);
  int checked = 0;
  for (int j = 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    const float a = model[static_cast<size_t>(r.position)], b = model[static_cast<size_t>(r.position) + 1];
    if (std::hypot(a, b) < 1.0f) continue;
    ++checked;
    EXPECT_NEAR(std::remainder(std::atan2(r.currb, r.curra) - std::atan2(b, a), 2 * std::numbers::pi), 0.0, 1e-4) << j;
    EXPECT_NEAR(std::hypot(r.curra, r.currb), r.obsamp, 1e-4);
  }
  EXPECT_GT(checked, 20);
}

}  // namespace
