#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "data/grid_reflections.h"
#include "data/local_normalisation.h"
#include "data/working_set.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

const std::vector<float> cell{8.0f, 9.0f, 10.0f, 90, 90, 90};

// One reflection of each Friedel pair of P1 within the resolution, with
// the amplitude given by f(h).
template <typename F>
void halfsphere(int hmax, float sthlmax, F f) {
  for (int h = 0; h <= hmax; ++h)
    for (int k = -hmax; k <= hmax; ++k)
      for (int l = -hmax; l <= hmax; ++l) {
        const std::vector<int> hkl{h, k, l};
        if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
        if (qx::sthlofindices(hkl) > sthlmax) continue;
        addreflection(hkl, f(hkl));
      }
}

// The number after "<E**2>_pseudo = " in the log.
double meane2(const std::string& log) {
  const auto at = log.find(" <E**2>_pseudo = ");
  return at == std::string::npos ? std::nan("") : std::stod(log.substr(at + 17, 9));
}

// Rows of the shell table that follows heading.
int tablerows(const std::string& log, const std::string& heading) {
  const auto at = log.find(heading);
  if (at == std::string::npos) return -1;
  std::istringstream in(log.substr(at));
  std::string line;
  int rows = 0;
  int shell = 0;
  while (std::getline(in, line)) {
    if (std::istringstream(line) >> shell && line.size() > 40)
      ++rows;
    else if (rows > 0)
      break;
  }
  return rows;
}

}  // namespace

// Wilson-distributed amplitudes of 40 random point atoms in P1, whose mean
// intensity is 40 at every resolution: the E come out with <E^2> = 1.
// F(000) keeps its amplitude.
TEST(LocalNormalisation, WilsonDataGiveMeanE2OfOne) {
  setupjob(cell, p1, {24, 24, 24});
  auto& m = qx_module;
  m.fillmissingsthl = 0.0f;
  m.normalizerefl = qx::Normalization::local;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Atom> atoms;
  for (int i = 0; i < 40; ++i) atoms.push_back({u(gen), u(gen), u(gen), 1.0});
  addreflection({0, 0, 0}, 40.0f);
  halfsphere(11, 0.65f, [&](const std::vector<int>& h) { return static_cast<float>(std::abs(modelf(atoms, h))); });
  ASSERT_GT(m.totalf, 2000);
  process();
  const std::string log = logtext();
  EXPECT_NEAR(meane2(log), 1.0, 0.01) << log;
  // (2000 + 100)/200 shells
  const int n = (m.totalf + 100) / 200;
  EXPECT_EQ(m.nresshells, n);
  EXPECT_EQ(tablerows(log, "F**2 statistics:"), n);
  EXPECT_EQ(tablerows(log, "E**2 statistics from Karle normalization:"), n);
  EXPECT_FLOAT_EQ(m.memrefl[0].obsamp, 40.0f);
  double e2 = 0.0;
  for (int j = 1; j <= m.mendf; ++j) e2 += std::pow(m.memrefl[static_cast<size_t>(j)].obsamp, 2);
  EXPECT_NEAR(e2 / m.mendf, 1.0, 0.03);
}

// Equal amplitudes give E = 1 exactly; missing entries stay 0. A negative
// number of shells lists every reflection.
TEST(LocalNormalisation, EqualAmplitudesGiveEOne) {
  setupjob(cell, p1, {16, 16, 16});
  auto& m = qx_module;
  m.fillmissingsthl = 0.5f;
  m.normalizerefl = qx::Normalization::local;
  m.nresshells = -3;
  halfsphere(6, 0.45f, [](const std::vector<int>&) { return 5.0f; });
  process();
  const std::string log = logtext();
  EXPECT_NE(log.find(" <E**2>_pseudo =     1.000"), std::string::npos) << log;
  EXPECT_EQ(m.nresshells, -3);
  int missing = 0;
  for (int j = 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    if (r.code == qx::ReflectionCode::missing) {
      ++missing;
      EXPECT_EQ(r.obsamp, 0.0f);
    } else {
      ASSERT_NEAR(r.obsamp, 1.0f, 1e-5f);
    }
  }
  EXPECT_GT(missing, 0);
  EXPECT_TRUE(std::regex_search(log, std::regex("\n    1    0    0   1\\.0000     1\\.00  1   1\\.0000   0\\.0020\n")))
      << log;
}

// With the reflections in two resolution bands, the shells between them are
// empty: the number of shells falls with a warning; asked with a negative
// number the job stops instead.
TEST(LocalNormalisation, EmptyInnerShellsLowerTheNumber) {
  auto bands = [](const std::vector<int>& h) { return 10.0f + static_cast<float>(h[0] + h[1] + h[2]); };
  for (const int asked : {4, -4}) {
    setupjob(cell, p1, {16, 16, 16});
    auto& m = qx_module;
    m.fillmissingsthl = 0.0f;
    m.normalizerefl = qx::Normalization::local;
    m.nresshells = asked;
    for (const auto& h : std::vector<std::vector<int>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {6, 5, 0},
                                                       {5, 6, 0}, {6, 5, 1}, {6, 5, 2}, {6, 6, 1}})
      addreflection(h, bands(h));
    std::string screen;
    const bool stopped = process(screen);
    const std::string log = logtext();
    if (asked < 0) {
      EXPECT_TRUE(stopped);
      EXPECT_NE(screen.find(" The local normalization procedure failed - number of resolution shells decreased "
                            "to 1. Stopping."),
                std::string::npos)
          << screen;
      continue;
    }
    ASSERT_FALSE(stopped) << screen;
    EXPECT_EQ(m.nresshells, 2);
    EXPECT_NE(log.find("Warning, number of resolution shells decreased from     4 to    2."), std::string::npos)
        << log;
    EXPECT_EQ(tablerows(log, "F**2 statistics:"), 2);
  }
}

// One reflection (with its mate): all share one d*^3, so every entry lies
// in the first shell, the number of shells falls to 1 and E = 1. More than
// 500 shells are refused.
TEST(LocalNormalisation, SingleResolutionAndTooManyShells) {
  setupjob(cell, p1, {16, 16, 16});
  auto& m = qx_module;
  m.fillmissingsthl = 0.0f;
  m.normalizerefl = qx::Normalization::local;
  addreflection({0, 2, 1}, 7.0f);
  process();
  const std::string log = logtext();
  EXPECT_EQ(m.nresshells, 1);
  EXPECT_NE(log.find("Warning, number of resolution shells decreased from     2 to    1."), std::string::npos);
  ASSERT_EQ(m.mendf, 2);  // (0,2,1) and (0,-2,-1)
  EXPECT_FLOAT_EQ(m.memrefl[1].obsamp, 1.0f);
  EXPECT_FLOAT_EQ(m.memrefl[2].obsamp, 1.0f);

  setupjob(cell, p1, {16, 16, 16});
  m.fillmissingsthl = 0.0f;
  m.normalizerefl = qx::Normalization::local;
  m.nresshells = 501;
  addreflection({0, 2, 1}, 7.0f);
  std::string screen;
  EXPECT_TRUE(process(screen));
  EXPECT_NE(screen.find("Number of shells too large, decrease nresshells <=500"), std::string::npos);
}

// The epsilon factor agrees with gemmi's (centring left out) in groups with
// axes of orders 2, 3 and 4, glide planes and a centred lattice.
TEST(LocalNormalisation, EpsilonAgreesWithGemmi) {
  struct Group {
    const char* symbol;
    std::vector<std::string> ops;
    std::vector<std::string> centers;
    std::vector<float> cell;
  };
  const std::vector<Group> groups{
      {"P 41", p41, {"0 0 0"}, {10, 10, 12, 90, 90, 90}},
      {"P 31", p31, {"0 0 0"}, {10, 10, 12, 90, 90, 120}},
      {"P 1 21/c 1", p21c, {"0 0 0"}, {8, 9, 10, 90, 100, 90}},
      {"C 2 2 21", {"x,y,z", "-x,-y,z+1/2", "-x,y,-z+1/2", "x,-y,-z"}, {"0 0 0", "1/2 1/2 0"}, {8, 9, 10, 90, 90, 90}}};
  for (const Group& g : groups) {
    setupjob(g.cell, g.ops, {16, 16, 24}, g.centers);
    std::ostringstream input;
    input << g.symbol << '\n';
    std::vector<std::vector<int>> hkl;
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          hkl.push_back({h, k, l});
          input << h << ' ' << k << ' ' << l << '\n';
        }
    const auto expected = runoracletext("epsilon_gemmi.py", input.str());
    if (!expected) GTEST_SKIP() << "gemmi not available";
    std::istringstream eps(*expected);
    int special = 0;
    for (const auto& h : hkl) {
      int e = 0;
      ASSERT_TRUE(eps >> e);
      EXPECT_EQ(qx::muleps(h), static_cast<float>(e)) << g.symbol << ' ' << h[0] << h[1] << h[2];
      if (e > 1) ++special;
    }
    EXPECT_GT(special, 0) << g.symbol;
  }
}

// The local cubic: one point is a constant, two a straight line; points on
// a line give that line everywhere, also beyond the ends; through curved
// points it passes through every point and is continuous at the knots.
TEST(LocalNormalisation, LocalCubicInterpolation) {
  qx::SplineCache cache;
  const std::vector<float> one{3.0f};
  EXPECT_FLOAT_EQ(qx::fsplin(7.0f, 1.0f, 2.0f, one, cache), 3.0f);
  const std::vector<float> two{3.0f, 5.0f};
  EXPECT_FLOAT_EQ(qx::fsplin(2.0f, 1.0f, 2.0f, two, cache), 4.0f);
  EXPECT_EQ(cache.interval, 1);

  std::vector<float> line;
  for (int i = 0; i < 6; ++i) line.push_back(2.0f + 3.0f * (0.5f + 0.25f * static_cast<float>(i)));
  qx::SplineCache c2;
  for (const float x : {0.1f, 0.5f, 0.62f, 0.9f, 1.31f, 1.74f, 2.3f})
    EXPECT_NEAR(qx::fsplin(x, 0.5f, 0.25f, line, c2), 2.0f + 3.0f * x, 1e-5f) << x;

  const std::vector<float> curved{1.0f, 4.0f, 2.0f, 8.0f, 7.0f};
  qx::SplineCache c3;
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(qx::fsplin(static_cast<float>(i), 0.0f, 1.0f, curved, c3), curved[static_cast<size_t>(i)], 1e-5f)
        << i;
  for (const float knot : {1.0f, 2.0f, 3.0f}) {
    const float below = qx::fsplin(knot - 1e-3f, 0.0f, 1.0f, curved, c3);
    const float above = qx::fsplin(knot + 1e-3f, 0.0f, 1.0f, curved, c3);
    EXPECT_NEAR(below, above, 0.05f) << knot;
  }
}
