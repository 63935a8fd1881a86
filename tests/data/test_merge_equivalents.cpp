#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <fstream>
#include <map>
#include <random>

#include "../oracle_spawn.h"
#include "data/grid_reflections.h"
#include "data/merge_equivalents.h"
#include "driver/base/fortran_format.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

const std::vector<float> ortho{7.1f, 9.3f, 11.7f, 90, 90, 90};
const std::vector<float> tetragonal{8.0f, 8.0f, 11.0f, 90, 90, 90};
const std::vector<float> hexagonal{8.0f, 8.0f, 11.0f, 90, 90, 120};

double storedphase(const qx::ReflectionEntry& r) { return std::atan2(r.inputb, r.inputa); }

// Angle difference brought into (-pi, pi].
double anglediff(double a, double b) { return std::remainder(a - b, 2.0 * std::numbers::pi); }

}  // namespace

TEST(Indexx, OrdersKeysWithManyTies) {
  std::mt19937 gen(5);
  for (int n : {0, 1, 6, 7, 8, 50, 5000}) {
    std::vector<float> key(static_cast<size_t>(n));
    for (float& k : key) k = static_cast<float>(gen() % 37);  // many equal keys
    const std::vector<int> idx = qx::indexx(key);
    std::vector<int> seen(idx);
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
    for (size_t i = 1; i < idx.size(); ++i) ASSERT_LE(key[static_cast<size_t>(idx[i - 1])], key[static_cast<size_t>(idx[i])]);
  }
  // Sorted and reversed input (the median of three keeps them n log n).
  std::vector<float> up(100000), down(100000);
  for (size_t i = 0; i < up.size(); ++i) up[i] = down[up.size() - 1 - i] = static_cast<float>(i);
  const std::vector<int> a = qx::indexx(up), b = qx::indexx(down);
  EXPECT_EQ(a.front(), 0);
  EXPECT_EQ(b.front(), 99999);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
}

TEST(Extinct, ScrewAxesAndCentring) {
  setupjob(ortho, p212121, {16, 20, 24});
  struct Case {
    std::vector<int> h;
    bool extinct;
    int op;  // 0-based operation
  } cases[] = {{{0, 0, 1}, true, 1}, {{0, 0, 2}, false, 0}, {{0, 3, 0}, true, 2},
               {{5, 0, 0}, true, 3}, {{1, 0, 1}, false, 0}, {{0, 0, -3}, true, 1}};
  for (const Case& c : cases) {
    int op = -7;
    EXPECT_EQ(qx::extinct(c.h, op), c.extinct) << c.h[0] << c.h[1] << c.h[2];
    EXPECT_EQ(op, c.extinct ? c.op : -7);
  }
  setupjob(ortho, p1, {16, 20, 24});
  int op = 0;
  for (const auto& h : std::vector<std::vector<int>>{{0, 0, 1}, {1, 0, 0}, {3, 5, 7}})
    EXPECT_FALSE(qx::extinct(h, op));
  // Body centring: h + k + l odd is absent, by an operation with the
  // centring translation.
  setupjob(ortho, p1, {16, 20, 24}, {"0 0 0", "1/2 1/2 1/2"});
  EXPECT_TRUE(qx::extinct(std::vector<int>{1, 0, 0}, op));
  EXPECT_EQ(op, 1);
  EXPECT_FALSE(qx::extinct(std::vector<int>{1, 1, 0}, op));
}

TEST(AverageReflections, StatisticsAndMembers) {
  // Unique reflections: amplitudes kept, reordered by d*^2, no R(int).
  setupjob(ortho, p1, {16, 20, 24});
  addreflection({0, 0, 3}, 5.0f);
  addreflection({1, 0, 0}, 2.0f);
  addreflection({0, 1, 0}, 7.0f);
  qx::averagereflections();
  auto& m = qx_module;
  ASSERT_EQ(m.totalf, 3);
  EXPECT_EQ(m.endf, 2);
  // d* = 1/9.3, 1/7.1, 3/11.7
  EXPECT_EQ(m.refl[0].indices, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(m.refl[1].indices, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(m.refl[2].indices, (std::vector<int>{0, 0, 3}));
  EXPECT_FLOAT_EQ(m.refl[1].obsamp, 2.0f);
  EXPECT_EQ(m.refl[1].inputb, 0.0f);
  std::string log = logtext();
  EXPECT_NE(log.find("\n-------------------------\nAveraging of reflections:\n-------------------------\n"
                     "Redundancy   : 1.000\nRint         : -----\n\n"),
            std::string::npos)
      << log;

  // Two measurements 3 and 4 of one reflection: sqrt(12.5), R(int) 28 %.
  setupjob(ortho, p1, {16, 20, 24});
  addreflection({1, 2, 3}, 3.0f);
  addreflection({1, 2, 3}, 4.0f);
  qx::averagereflections();
  ASSERT_EQ(m.totalf, 1);
  EXPECT_NEAR(m.refl[0].obsamp, std::sqrt(12.5f), 1e-6f);
  EXPECT_NEAR(m.refl[0].inputa, std::sqrt(12.5f), 1e-6f);
  log = logtext();
  EXPECT_NE(log.find("Redundancy   : 2.000\nRint         :28.000\n"), std::string::npos) << log;

  // Friedel mates merge without a centre of symmetry (P1), through the
  // inversion with one (P-1); (1,0,0) and (0,1,0) of a square cell share
  // their d*^2 in P1 but are not equivalent.
  struct Case {
    const std::vector<std::string>* group;
    std::vector<std::vector<int>> h;
    int merged;
  } cases[] = {{&p1, {{1, 2, 3}, {-1, -2, -3}}, 1},
               {&pm1, {{1, 2, 3}, {-1, -2, -3}, {1, 2, -3}}, 2},
               {&p21, {{1, 2, 3}, {-1, 2, -3}, {1, -2, 3}, {-1, -2, -3}, {1, 2, -3}}, 2},
               {&p1, {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, 2}};
  for (const Case& c : cases) {
    setupjob(tetragonal, *c.group, {16, 16, 24});
    for (const auto& h : c.h) addreflection(h, 2.0f);
    qx::averagereflections();
    EXPECT_EQ(m.totalf, c.merged) << c.h.size();
  }
}

TEST(AverageReflections, InconsistentCodesStop) {
  setupjob(ortho, p21, {16, 20, 24});
  addreflection({1, 2, 3}, 3.0f, 0.5);
  addreflection({-1, 2, -3}, 3.0f);  // no phase, code 0
  std::string screen;
  EXPECT_TRUE(stops([] { qx::averagereflections(); }, screen));
  EXPECT_NE(screen.find("Inconsistent input. Some equivalent reflections have different group number\n"
                        "or \"known-phase\" flags. Please check the reflection list.\n"),
            std::string::npos)
      << screen;
  setupjob(ortho, p21, {16, 20, 24});
  addreflection({1, 2, 3}, 3.0f, std::nullopt, 1);
  addreflection({-1, 2, -3}, 3.0f, std::nullopt, 2);
  EXPECT_TRUE(stops([] { qx::averagereflections(); }, screen));
}

// Equivalents given with the phases of one model merge into one entry of the
// same amplitude that carries the model's phase of its own indices. The
// screw axes 3_1 and 4_1 shift the phase of an equivalent by a third and a
// quarter turn; a translation term of the wrong sign would leave the two
// members of the P3_1 case 240 degrees apart.
TEST(AverageReflections, PhasesOfEquivalentsAgree) {
  struct Member {
    int op;    // 0-based operation
    int sign;  // -1: the Friedel mate
  };
  struct Case {
    const std::vector<std::string>* group;
    std::vector<float> cell;
    std::vector<int> nvox;
    std::vector<int> h;
    std::vector<Member> members;  // empty: every equivalent and mate
  } cases[] = {{&p212121, ortho, {16, 20, 24}, {1, 2, 2}, {}},
               {&p212121, ortho, {16, 20, 24}, {3, 1, 4}, {}},
               {&p41, tetragonal, {16, 16, 24}, {1, 2, 1}, {}},
               {&p41, tetragonal, {16, 16, 24}, {2, 3, 3}, {{0, 1}, {1, 1}, {1, -1}}},
               {&p31, hexagonal, {18, 18, 24}, {1, 2, 1}, {{0, 1}, {1, 1}}},
               {&p31, hexagonal, {18, 18, 24}, {2, -1, 4}, {{0, 1}, {2, 1}}},
               {&p21, ortho, {16, 20, 24}, {2, 1, 3}, {}}};
  const std::vector<Atom> atoms{{0.11, 0.23, 0.07, 6.0}, {0.31, 0.05, 0.41, 8.0}, {0.72, 0.64, 0.19, 7.0}};
  for (const Case& c : cases) {
    setupjob(c.cell, *c.group, c.nvox);
    auto& m = qx_module;
    std::vector<Member> members = c.members;
    if (members.empty())
      for (int k = 0; k < m.nsymprim; ++k) members.insert(members.end(), {{k, 1}, {k, -1}});
    for (const Member& e : members) {
      std::vector<int> h(3);
      for (int j = 0; j < 3; ++j) {
        int v = 0;
        for (int i = 0; i < 3; ++i) v += c.h[static_cast<size_t>(i)] * m.smop[static_cast<size_t>(e.op)].at(i, j);
        h[static_cast<size_t>(j)] = e.sign * v;
      }
      const auto f = modelf(atoms, h);
      addreflection(h, static_cast<float>(std::abs(f)), std::arg(f));
    }
    const float amplitude = static_cast<float>(std::abs(modelf(atoms, c.h)));
    qx::averagereflections();
    ASSERT_EQ(m.totalf, 1);
    const auto& r = m.refl[0];
    EXPECT_NEAR(r.obsamp, amplitude, 1e-4f * amplitude) << c.h[0] << c.h[1] << c.h[2];
    EXPECT_NEAR(anglediff(-storedphase(r), std::arg(modelf(atoms, r.indices))), 0.0, 1e-4)
        << c.h[0] << c.h[1] << c.h[2];
  }
}

// Redundancy, R(int) and the merged intensities agree with cctbx's
// merge_equivalents for repeated measurements of equivalents and Friedel
// mates in P2_1 (mean of the intensities, no weights).
TEST(AverageReflections, AgreesWithCctbxMerge) {
  setupjob({6.3f, 8.2f, 9.1f, 90, 104.5f, 90}, p21, {16, 20, 24});
  auto& m = qx_module;
  const auto dir = std::filesystem::path(qx::logfile()).parent_path();
  std::ofstream in(dir / "intensities.txt");
  in << "6.3 8.2 9.1 90 104.5 90\nP 1 21 1\n";
  in.precision(9);
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> level(1.0, 400.0), noise(0.8, 1.2);
  std::uniform_int_distribution<int> copies(1, 4), member(0, 3);
  for (int h = 0; h <= 5; ++h)
    for (int k = 0; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        const double i0 = level(gen);
        for (int c = copies(gen); c > 0; --c) {
          // (h,k,l), its 2_1 equivalent (-h,k,-l) and their Friedel mates
          const int e = member(gen);
          const int sh = e % 2 == 0 ? 1 : -1, sk = e < 2 ? 1 : -1;
          const std::vector<int> hkl{sh * sk * h, sk * k, sh * sk * l};
          const double i = i0 * noise(gen);
          in << hkl[0] << ' ' << hkl[1] << ' ' << hkl[2] << ' ' << i << '\n';
          addreflection(hkl, static_cast<float>(std::sqrt(i)));
        }
      }
  in.close();
  if (runoracle("merge_cctbx.py", {(dir / "intensities.txt").string(), (dir / "merged.txt").string()}) != 0)
    GTEST_SKIP() << "cctbx not available";
  std::ifstream out(dir / "merged.txt");
  double redundancy = 0.0, rint = 0.0;
  out >> redundancy >> rint;
  std::map<std::vector<int>, double> cctbx;
  int h, k, l;
  for (double i = 0.0; out >> h >> k >> l >> i;) cctbx[{h, k, l}] = i;

  qx::averagereflections();
  ASSERT_EQ(static_cast<size_t>(m.totalf), cctbx.size());
  for (const auto& r : m.refl) {
    const auto& x = r.indices;
    double found = -1.0;
    for (const std::vector<int>& e : {x, std::vector<int>{-x[0], x[1], -x[2]}, std::vector<int>{-x[0], -x[1], -x[2]},
                                      std::vector<int>{x[0], -x[1], x[2]}})
      if (cctbx.count(e) != 0) found = cctbx[e];
    ASSERT_GE(found, 0.0) << x[0] << ' ' << x[1] << ' ' << x[2];
    EXPECT_NEAR(r.obsamp * r.obsamp, found, 2e-5 * found);
  }
  const std::string log = logtext();
  EXPECT_NE(log.find("Redundancy   :" + qx::fortranformat("(f6.3)", {redundancy}) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Rint         :" + qx::fortranformat("(f6.3)", {rint}) + "\n"), std::string::npos)
      << log << rint;
}
