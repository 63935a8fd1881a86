/*
 * Tests the scalar helpers. These are scalar products and sin θ/λ under the metric held in the
 * shared qx_module, where satellites are folded through their q-vector, and phases. They also
 * cover wrapping integers into a range, stepping through a box of indices, selection, heap
 * sorting, the seeded random generator, the clock seed, least common multiples,
 * decimal-to-fraction conversion and the older reduction into the cell. Each test resets the run
 * state first, so a seed or a metric from an earlier test does not carry over. Input that cannot
 * be handled, such as an empty range, a zero or overflowing factor, NaN or infinity, is checked to
 * stop the program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "symmetry/numeric.h"

using namespace qx;

namespace {

class Numeric : public ::testing::Test {
 protected:
  void SetUp() override { resetrunstate(); }

  // A (3+1)-dimensional job in a cubic cell of edge a with one q-vector.
  static void cubiccell(float a, RVector q) {
    // The job state is written directly: the direct metric g gets a² on its diagonal and the
    // reciprocal metric gi gets 1/a², and sdim counts a fourth dimension only when a q-vector is
    // given.
    qx_module.rdim = 3;
    qx_module.sdim = 3 + (q.empty() ? 0 : 1);
    qx_module.g = RMatrix(3, 3);
    qx_module.gi = RMatrix(3, 3);
    for (int i = 0; i < 3; ++i) {
      qx_module.g(i, i) = a * a;
      qx_module.gi(i, i) = 1.0f / (a * a);
    }
    // The q-vector becomes a 3 x 1 matrix, or 3 x 0 when there is none.
    qx_module.qvec = RMatrix(3, q.empty() ? 0 : 1, q);
  }
};

}  // namespace

TEST_F(Numeric, ScalarProductFoldsSatellitesByTheirQVectors) {
  cubiccell(10.0f, {0, 0, 0.3f});
  // (1, 0, 0, 1) stands for the reciprocal vector (1, 0, 0.3).
  EXPECT_NEAR(multsc({1, 0, 0, 1}, {1, 0, 0, 1}, 4, 1), 0.01f * (1.0f + 0.09f), 1e-7f);
  // (0, 0, 1, 2) stands for (0, 0, 1 + 2·0.3) = (0, 0, 1.6), and its product with (1, 0, 0.3) is
  // 0.3·1.6·0.01.
  EXPECT_NEAR(multsc({1, 0, 0, 1}, {0, 0, 1, 2}, 4, 1), 0.01f * (0.3f * 1.6f), 1e-7f);
  // Direct metric: the fourth component is ignored.
  EXPECT_NEAR(multsc({1, 0, 0, 1}, {1, 0, 0, 1}, 4, 0), 100.0f, 1e-4f);
  // sinthl gives half the reciprocal length: √0.01 / 2 = 0.05, and (0, 0, 0, 2) stands for (0, 0,
  // 0.6).
  EXPECT_NEAR(sinthl({1, 0, 0, 0}), 0.05f, 1e-7f);
  EXPECT_NEAR(sinthl({0, 0, 0, 2}), std::sqrt(0.01f * 0.36f) * 0.5f, 1e-7f);
}

TEST_F(Numeric, ScalarProductWithAnObliqueMetric) {
  // Hexagonal cell a = b = 1: g(1,2) = cos 120 = -0.5, so |a + b| = 1.
  cubiccell(1.0f, {});
  qx_module.g(0, 1) = qx_module.g(1, 0) = -0.5f;
  // |a + b|² = 1 + 1 + 2·(−0.5) = 1.
  EXPECT_NEAR(multsc({1, 1, 0}, {1, 1, 0}, 3, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(multsc({1, 0, 0}, {0, 1, 0}, 3, 0), -0.5f, 1e-6f);
  EXPECT_EQ(sinthl({0, 0, 0}), 0.0f);
}

TEST_F(Numeric, ScalarProductWithoutMetricStops) {
  // No metric has been set up since the reset, and the call stops the program.
  EXPECT_THROW(multsc({1, 0, 0}, {1, 0, 0}, 3, 1), StopProgram);
}

TEST_F(Numeric, Phases) {
  const double pi = std::numbers::pi;
  // The first argument is the cosine part and the second the sine part: (−1, 0) gives π and (0,
  // −1) gives −π/2, and (0, 0) gives exactly 0.
  EXPECT_EQ(dphase(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(dphase(-1, 0), pi);
  EXPECT_DOUBLE_EQ(dphase(0, -1), -pi / 2);
  EXPECT_NEAR(dphase(1, 1), pi / 4, 1e-12);
  EXPECT_FLOAT_EQ(phase(0, 1), static_cast<float>(pi / 2));
  EXPECT_FLOAT_EQ(phase(-1, -1), static_cast<float>(-3 * pi / 4));
}

TEST_F(Numeric, Imaptorange) {
  struct Case {
    int x, low, high, want;
  };
  // Results lie in [low, high), moved by multiples of high − low: 7 in [−4, 4) minus 8 gives −1,
  // and 4 maps to −4 because high is excluded; the INT_MAX and INT_MIN cases check the extremes,
  // and INT_MIN, being even, gives 0 in a range of width 2.
  const Case cases[] = {{7, -4, 4, -1},  {-5, -4, 4, 3},  {-4, -4, 4, -4}, {4, -4, 4, -4},
                        {0, 0, 1, 0},    {-1, 0, 24, 23}, {48, 0, 24, 0},
                        {INT_MAX, 0, 3, INT_MAX % 3},     {INT_MIN, -1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(imaptorange(c.x, c.low, c.high), c.want) << c.x;
  // An empty range, with low equal to high, stops the program.
  EXPECT_THROW(imaptorange(1, 2, 2), StopProgram);
}

TEST_F(Numeric, NextcooStepsTheFirstAxisFastest) {
  IVector idx{0, 0};
  std::vector<IVector> seen;
  while (nextcoo(2, {0, 0}, {1, 1}, idx, {0, 1})) seen.push_back(idx);
  EXPECT_EQ(seen, (std::vector<IVector>{{1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(idx, (IVector{0, 0}));

  // With the order reversed the second axis runs fastest.
  idx = {-1, 0};
  seen.clear();
  while (nextcoo(2, {-1, 0}, {0, 2}, idx, {1, 0})) seen.push_back(idx);
  EXPECT_EQ(seen, (std::vector<IVector>{{-1, 1}, {-1, 2}, {0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(Numeric, SelectAgreesWithAFullSort) {
  // A fixed seed makes the data repeatable, and floor(20·r) gives values 0 to 19, so the larger
  // sizes hold repeated values.
  my_srand(17);
  for (int n : {1, 2, 3, 7, 64, 501}) {
    std::vector<float> data(static_cast<size_t>(n));
    for (float& v : data) v = std::floor(my_rand() * 20.0f);  // with repeated values
    std::vector<float> sorted = data;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 1; k <= n; ++k) {
      std::vector<float> arr = data;
      // select returns the k-th smallest of the first n, with k counted from 1, and leaves arr
      // partitioned around it, as the checks below require.
      const float v = select(k, n, arr);
      ASSERT_EQ(v, sorted[k - 1]) << n << " " << k;
      EXPECT_EQ(arr[k - 1], v);
      EXPECT_TRUE(std::all_of(arr.begin(), arr.begin() + (k - 1), [v](float a) { return a <= v; }));
      EXPECT_TRUE(std::all_of(arr.begin() + k, arr.end(), [v](float a) { return a >= v; }));
    }
  }
  std::vector<float> arr{3, 1, 2};
  // A k outside 1..n stops the program.
  EXPECT_THROW(select(4, 3, arr), StopProgram);
  EXPECT_THROW(select(0, 3, arr), StopProgram);
}

TEST_F(Numeric, HeapSortsAscending) {
  std::vector<float> arr{5, 4, 3, 2, 1, 0, -1};
  heap(7, arr);
  EXPECT_EQ(arr, (std::vector<float>{-1, 0, 1, 2, 3, 4, 5}));
  // Only the first n are sorted; n <= 1 changes nothing.
  arr = {3, 2, 1, 0};
  heap(3, arr);
  EXPECT_EQ(arr, (std::vector<float>{1, 2, 3, 0}));
  heap(1, arr);
  EXPECT_EQ(arr, (std::vector<float>{1, 2, 3, 0}));
  // NaN must not break the sort.
  arr = {2, NAN, 1, 0};
  heap(4, arr);
  // Even with the NaN present, the checked places hold 0 and 2 and the NaN ends up last.
  EXPECT_EQ(arr[0], 0.0f);
  EXPECT_EQ(arr[2], 2.0f);
  EXPECT_TRUE(std::isnan(arr[3]));
}

TEST_F(Numeric, RandomNumbersRepeatForASeed) {
  // mt19937's first draw for the seed 5489 is fixed by the C++ standard:
  // 3499211612, whose top 24 bits scaled into [0, 1) are these.
  my_srand(5489);
  EXPECT_EQ(my_rand(), static_cast<float>(3499211612u >> 8) / 16777216.0f);

  // A negative seed must also work and repeat: the same seed gives the same 1000 draws, all in [0,
  // 1), and the neighbouring seed gives a different first draw.
  my_srand(-12345);
  std::vector<float> first(1000);
  for (float& v : first) v = my_rand();
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](float v) { return v >= 0.0f && v < 1.0f; }));
  my_srand(-12345);
  for (float v : first) ASSERT_EQ(my_rand(), v);
  my_srand(-12344);
  EXPECT_NE(my_rand(), first[0]);
  // A mean far from 1/2 would mean a broken scaling.
  float mean = 0;
  for (float v : first) mean += v / 1000.0f;
  EXPECT_NEAR(mean, 0.5f, 0.05f);
}

TEST_F(Numeric, SeedFromTheClock) {
  // 123456789 has no exact float; the nearest float, 123456792, is the seed returned.
  EXPECT_EQ(timeseed("123456.789"), 123456792);
  EXPECT_EQ(timeseed("000000.000"), 0);
  const int32_t s = getseedfromtime();
  EXPECT_GE(s, 0);
  EXPECT_LE(s, 235960000);
}

TEST_F(Numeric, LeastCommonMultiple) {
  EXPECT_EQ(lcm({2, 3, 4}), 12);
  EXPECT_EQ(lcm({5}), 5);
  // 24 = 2³·3: the 8 brings the factor 2³ and the 6 or 12 brings the 3.
  EXPECT_EQ(lcm({6, 4, 1, 12, 8}), 24);
  EXPECT_THROW(lcm({}), StopProgram);
  EXPECT_THROW(lcm({3, 0}), StopProgram);
  // The two largest ints are consecutive and so coprime, so their least common multiple is their
  // product, which overflows int and stops the program.
  EXPECT_THROW(lcm({2147483647, 2147483646}), StopProgram);
}

TEST_F(Numeric, DecimalToFractionHandCases) {
  struct Case {
    float x;
    int num, den;
  };
  // 0.333 lies within 0.001 of 1/3, and 0.9996 gives 1/1, the simplest fraction within 0.001; the
  // sign goes to the numerator, the denominator stays positive, and 2.5 gives 5/2 with the whole
  // part folded into the numerator.
  const Case cases[] = {{0.6667f, 2, 3}, {2.5f, 5, 2},   {0.333f, 1, 3}, {0.5f, 1, 2},
                        {-1.25f, -5, 4}, {0.9996f, 1, 1}, {0.0f, 0, 1},  {-0.0833333f, -1, 12},
                        {0.875f, 7, 8},  {3.0f, 3, 1}};
  for (const Case& c : cases) {
    int num = 0, den = 0;
    dectofraction(c.x, num, den);
    EXPECT_EQ(num, c.num) << c.x;
    EXPECT_EQ(den, c.den) << c.x;
  }
  int num = 0, den = 0;
  EXPECT_THROW(dectofraction(NAN, num, den), StopProgram);
  EXPECT_THROW(dectofraction(INFINITY, num, den), StopProgram);
}

TEST_F(Numeric, DecimalToFractionFindsTheSimplestFraction) {
  // The descent of the fraction tree stops at the simplest fraction within
  // 0.001: brute force over the denominators must agree.
  my_srand(3);
  for (int trial = 0; trial < 2000; ++trial) {
    const float x = (my_rand() - 0.5f) * 8.0f;
    const float b = std::fabs(x) - std::trunc(std::fabs(x));
    int bestnum = -1, bestden = 0;
    // For each denominator q from 1 upward, the first p/q within 0.001 of the fractional part b is
    // taken, so the smallest denominator wins, and with it the smallest numerator.
    for (int q = 1; q <= 1000 && bestden == 0; ++q)
      for (int p = 0; p <= q; ++p)
        if (std::fabs(static_cast<float>(p) / static_cast<float>(q) - b) < 0.001f) {
          bestnum = p;
          bestden = q;
          break;
        }
    // Skip the rare values that lie at the border of the tolerance.
    bool border = false;
    for (int q = 1; q <= 1000; ++q) {
      const float p = std::round(b * static_cast<float>(q));
      // A p/q whose distance from b lies within 1e-6 of 0.001 could fall on either side of the
      // tolerance through float rounding, so such a trial would decide nothing.
      if (std::fabs(std::fabs(p / static_cast<float>(q) - b) - 0.001f) < 1e-6f) border = true;
    }
    if (border) continue;
    int num = 0, den = 0;
    dectofraction(x, num, den);
    ASSERT_EQ(den, bestden) << x;
    const int whole = static_cast<int>(std::trunc(std::fabs(x)));
    // The whole part is folded back into the numerator with the sign of x: −2.25 would give den 4
    // and num −(2·4 + 1) = −9.
    ASSERT_EQ(num, (x < 0 ? -1 : 1) * (whole * bestden + bestnum)) << x;
  }
}

TEST_F(Numeric, RemoveSpaces) {
  std::string s = "x, y ,z";
  // Every space goes, inside the string as well as at its ends.
  removespaces(s);
  EXPECT_EQ(s, "x,y,z");
  s = "  -x+1/2 , y  ";
  removespaces(s);
  EXPECT_EQ(s, "-x+1/2,y");
}

TEST_F(Numeric, OlderReduction) {
  // 1.0 folds to 0, but −0.0005, within the tolerance of 0, stays negative; 0.9995, within 0.001
  // of 1, becomes −0.0005 rather than 0, unlike from0to1vec.
  EXPECT_EQ(from0to1_old(1.0f, 0.001f), 0.0f);
  EXPECT_EQ(from0to1_old(-0.0005f, 0.001f), -0.0005f);
  EXPECT_NEAR(from0to1_old(-2.25f, 0.001f), 0.75f, 1e-6f);
  EXPECT_NEAR(from0to1_old(0.9995f, 0.001f), -0.0005f, 1e-6f);
  // Far from the cell the whole units go at once instead of a long loop.
  EXPECT_NEAR(from0to1_old(3.0e9f, 0.00001f), 0.0f, 1e-6f);
  // −1234567.5 + 1234568 = 0.5, which must come out exactly.
  EXPECT_NEAR(from0to1_old(-1234567.5f, 0.00001f), 0.5f, 1e-6f);
  EXPECT_THROW(from0to1_old(INFINITY, 0.001f), StopProgram);
  EXPECT_THROW(from0to1_old(NAN, 0.001f), StopProgram);
}
