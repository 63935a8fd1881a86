#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "grid_fixture.h"

using qx::qx_module;

TEST(GridLayout, SizesAndStrides) {
  const qx::GridLayout g = qx::nvoxrelatedarrays(std::vector<int>{8, 6, 5});
  EXPECT_EQ(g.nsf, (std::vector<int>{5, 6, 5}));
  EXPECT_EQ(g.step, (std::vector<int>{1, 8, 48}));
  EXPECT_EQ(g.stepsf, (std::vector<int>{1, 5, 30}));
  EXPECT_EQ(g.ntot, 240);
  EXPECT_EQ(g.ntotsf, 150);
  EXPECT_EQ(qx::nvoxrelatedarrays(std::vector<int>{7}).nsf[0], 4);
}

TEST(GridLayout, RefusesDivisionsItCannotAddress) {
  // 1025 * 2048 * 2048 complex values: positions beyond 2^31.
  EXPECT_THROW(qx::nvoxrelatedarrays(std::vector<int>{2048, 2048, 2048}), qx::StopProgram);
  EXPECT_THROW(qx::nvoxrelatedarrays(std::vector<int>{0, 4, 4}), qx::StopProgram);
  EXPECT_NO_THROW(qx::nvoxrelatedarrays(std::vector<int>{1024, 1024, 1024}));
}

TEST(GridAddressing, VoxelOffsetsWrapPeriodically) {
  qx::resetrunstate();
  setgrid({8, 6, 5});
  EXPECT_EQ(qx::arraylocation(std::vector<int>{-1, 0, 0}), 7);
  EXPECT_EQ(qx::arraylocation(std::vector<int>{9, 7, -1}), 1 + 8 + 4 * 48);
  std::vector<int> x(3);
  qx::coordinates(0, x);
  EXPECT_EQ(x, (std::vector<int>{0, 0, 0}));
  for (int off = 0; off < 240; ++off) {
    qx::coordinates(off, x);
    ASSERT_EQ(qx::arraylocation(x), off);
  }
}

// sf positions and Friedel flags worked by hand: the first index is halved,
// the mate is taken when it lies beyond n_1/2 and then every index negated.
TEST(GridAddressing, PositionsOfReflectionIndices) {
  struct Case {
    std::vector<int> nvox, h;
    int position, friedel;
  };
  const std::vector<Case> cases = {
      {{8, 6, 5}, {0, 0, 0}, 0, 1},
      {{8, 6, 5}, {4, 1, 2}, 2 * (4 + 5 + 60), 1},    // first index n_1/2 stored as itself
      {{8, 6, 5}, {-4, 1, 2}, 2 * (4 + 5 + 60), 1},   // -n_1/2 wraps onto it, others kept
      {{8, 6, 5}, {5, 1, 2}, 2 * (3 + 25 + 90), -1},  // mate (-5,-1,-2) = (3,5,3)
      {{8, 6, 5}, {-1, 1, 2}, 2 * (1 + 25 + 90), -1}, // mate (1,-1,-2) = (1,5,3)
      {{8, 6, 5}, {9, 7, -3}, 2 * (1 + 5 + 60), 1},   // one period beyond: (1,1,2)
      {{8, 6, 5}, {0, -1, 0}, 2 * 25, 1},             // plane h_1 = 0: both mates stored
      {{8, 6, 5}, {0, 3, 0}, 2 * 15, 1},              // Nyquist of axis 2
      {{8, 6, 5}, {0, -3, 0}, 2 * 15, 1},             // ... and its wrap onto it
      {{7, 6, 5}, {3, 0, 0}, 6, 1},                   // odd n_1: nvoxsf_1 = 4
      {{7, 6, 5}, {4, 1, 0}, 2 * (3 + 20), -1},       // 4 = -3: mate (3,-1,0)
  };
  for (const auto& c : cases) {
    qx::resetrunstate();
    setgrid(c.nvox);
    const qx::SfLocation loc = qx::arraylocationsf(c.h);
    EXPECT_EQ(loc.position, c.position) << c.h[0] << ' ' << c.h[1] << ' ' << c.h[2];
    EXPECT_EQ(loc.friedel, c.friedel) << c.h[0] << ' ' << c.h[1] << ' ' << c.h[2];
  }
}

TEST(GridAddressing, CoordinatesInvertPositionsInTheStoredHalf) {
  for (const std::vector<int>& n : {std::vector<int>{7, 6, 5}, std::vector<int>{8, 4, 3, 2}}) {
    qx::resetrunstate();
    setgrid(n);
    std::vector<int> c(n.size());
    for (int k = 0; k < qx_module.nvoxtotsf; ++k) {
      qx::coordinatessf(2 * k, c);
      ASSERT_LE(c[0], n[0] / 2);
      const qx::SfLocation loc = qx::arraylocationsf(c);
      ASSERT_EQ(loc.position, 2 * k);
      ASSERT_EQ(loc.friedel, 1);
    }
  }
}

TEST(GridAddressing, IndependentPositionsOfThePlaneH1Zero) {
  qx::resetrunstate();
  setgrid({8, 8, 8});
  struct Case {
    std::vector<int> c;
    bool independent;
  };
  const std::vector<Case> cases = {
      {{0, 3, 5}, true},  {{0, 5, 3}, false}, {{0, 4, 7}, true}, {{0, 4, 1}, true},
      {{0, 0, 0}, true},  {{0, 0, 3}, true},  {{0, 0, 5}, false}, {{3, 7, 7}, true},
  };
  for (const auto& k : cases) {
    const int p = qx::arraylocationsf(k.c).position;
    EXPECT_EQ(qx::indepsfpos(k.c, p), k.independent) << k.c[1] << ' ' << k.c[2];
  }
  // Over the whole plane each Friedel pair counts once: 64 positions, 4 of
  // them their own mates (coordinates 0 or 4) give (64 - 4)/2 + 4.
  int count = 0;
  std::vector<int> c(3);
  for (int k = 0; k < qx_module.nvoxtotsf; ++k) {
    qx::coordinatessf(2 * k, c);
    if (c[0] == 0 && qx::indepsfpos(c, 2 * k)) ++count;
  }
  // The line c_2 = 4 counts both members of its 3 pairs (4,c) and (4,-c).
  EXPECT_EQ(count, (64 - 4) / 2 + 4 + 3);
}

TEST(GridCopies, ReflectionListsAndTheGrid) {
  qx::resetrunstate();
  setgrid({6, 4, 4});
  auto& m = qx_module;
  std::fill(m.sf.begin(), m.sf.end(), 7.0f);
  m.memrefl = {reflection({0, 0, 0}, 5.0f, 0.0f), reflection({1, 2, 3}, 3.0f, -4.0f)};
  for (auto& r : m.memrefl) r.position = qx::arraylocationsf(r.indices).position;
  m.mstartf = 0;
  m.mendf = 1;
  qx::memrefl2sf();
  const int p = m.memrefl[1].position;
  for (int i = 0; i < static_cast<int>(m.sf.size()); ++i) {
    const float expected = i == 0 ? 5.0f : i == p ? 3.0f : i == p + 1 ? -4.0f : 0.0f;
    ASSERT_EQ(m.sf[i], expected) << i;
  }
  m.memrefl[1].curra = m.memrefl[1].currb = 0.0f;
  qx::sf2memrefl();
  EXPECT_FLOAT_EQ(m.memrefl[1].curra, 3.0f);
  EXPECT_FLOAT_EQ(m.memrefl[1].currb, -4.0f);
  EXPECT_FLOAT_EQ(m.memrefl[1].curramp, 5.0f);

  // refl holds the reflection and its mate: the mate reads the conjugate.
  m.refl = {reflection({1, 2, 3}), reflection({-1, -2, -3})};
  for (auto& r : m.refl) {
    const qx::SfLocation loc = qx::arraylocationsf(r.indices);
    r.position = loc.position * loc.friedel;
  }
  EXPECT_EQ(m.refl[1].position, -p);
  m.startf = 0;
  m.endf = 1;
  qx::sf2refl();
  EXPECT_FLOAT_EQ(m.refl[0].currb, -4.0f);
  EXPECT_FLOAT_EQ(m.refl[1].curra, 3.0f);
  EXPECT_FLOAT_EQ(m.refl[1].currb, 4.0f);
  EXPECT_FLOAT_EQ(m.refl[1].curramp, 5.0f);
}
