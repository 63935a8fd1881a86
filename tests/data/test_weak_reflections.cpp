#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "data/weak_reflections.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

// A working set of the given entries (entry 0 is F(000)); sdim from the
// length of the indices.
void workingset(const std::vector<qx::ReflectionEntry>& entries, int rdim = 3) {
  auto& m = qx_module;
  m.sdim = static_cast<int>(entries[0].indices.size());
  m.rdim = rdim;
  m.memrefl = entries;
  m.mtotalf = static_cast<int>(entries.size());
  m.mstartf = 0;
  m.mendf = m.mtotalf - 1;
}

qx::ReflectionEntry entry(std::vector<int> h, float f, int code = 0) {
  qx::ReflectionEntry r;
  r.indices = std::move(h);
  r.obsamp = f;
  r.code = static_cast<qx::ReflectionCode>(code);
  return r;
}

std::vector<qx::ReflectionEntry> randomset(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::exponential_distribution<float> amp(0.1f);
  std::vector<qx::ReflectionEntry> e{entry({0, 0, 0}, 500.0f)};
  for (int i = 1; i < n; ++i) e.push_back(entry({i % 7, i / 7, 1}, i % 50 == 0 ? 0.0f : amp(gen), i % 50 == 0 ? 3 : 0));
  return e;
}

}  // namespace

// The relative threshold is numpy's k-th smallest amplitude of all entries,
// F(000) and missing ones included; entries of code 0 at or below it become
// weak, the missing ones keep code 3.
TEST(WeakReflections, RelativeThresholdIsTheKthSmallestAmplitude) {
  for (const float ratio : {0.2f, 0.05f, 0.5f}) {
    qx::resetrunstate();
    workingset(randomset(1000, 11));
    qx_module.weakratio = ratio;
    std::ostringstream input;
    input << ratio << '\n';
    for (const auto& r : qx_module.memrefl) input << r.obsamp << '\n';
    // the amplitudes as the oracle reads them back
    std::istringstream back(input.str());
    float skip = 0.0f;
    back >> skip;
    for (auto& r : qx_module.memrefl) back >> r.obsamp;
    const auto expected = runoracletext("weak_threshold_numpy.py", input.str());
    if (!expected) GTEST_SKIP() << "numpy not available";
    qx::getweakrefl();
    ASSERT_EQ(qx_module.saveweakrefl.size(), 1u);
    const float t = qx_module.weakrefl[0];
    EXPECT_FLOAT_EQ(t, std::stof(*expected)) << ratio;
    EXPECT_FLOAT_EQ(qx_module.saveweakrefl[0], t);
    qx::setweakcodes();
    int weak = 0, missing = 0;
    for (const auto& r : qx_module.memrefl) {
      if (r.code == qx::ReflectionCode::missing) ++missing;
      if (r.code == qx::ReflectionCode::weak) {
        ++weak;
        EXPECT_LE(r.obsamp, t);
      } else if (r.code == qx::ReflectionCode::observed) {
        EXPECT_GT(r.obsamp, t);
      }
    }
    EXPECT_EQ(qx_module.memrefl[0].code, qx::ReflectionCode::observed);
    // the missing entries, of amplitude 0, are among the k smallest
    EXPECT_EQ(missing, 19);
    EXPECT_EQ(weak, static_cast<int>(std::lround(1000 * ratio)) - missing) << ratio;
  }
}

// Default ratio 0: one zero threshold, only amplitudes of 0 are marked. A
// ratio so small that count * ratio < 0.5 gives 0 as well. Either clears
// the working threshold that an earlier ratio of the running job left.
TEST(WeakReflections, RatioZeroOrTooSmallGivesZero) {
  for (const float ratio : {0.0f, 0.0004f}) {
    qx::resetrunstate();
    workingset({entry({0, 0, 0}, 9.0f), entry({1, 0, 0}, 0.0f), entry({2, 0, 0}, 0.5f), entry({3, 0, 0}, 0.0f, 2)});
    qx_module.weakrefl = {7.0f};
    qx_module.weakratio = ratio;
    qx::getweakrefl();
    EXPECT_EQ(qx_module.weakrefl, std::vector<float>{0.0f});
    EXPECT_EQ(qx_module.saveweakrefl, std::vector<float>{0.0f});
    qx::setweakcodes();
    std::vector<int> codes;
    for (const auto& r : qx_module.memrefl) codes.push_back(static_cast<int>(r.code));
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 0, 2}));
  }
}

// A relative ratio of 1 or more takes the largest amplitude, however large
// the ratio (count times ratio beyond any integer included): every observed
// entry becomes weak.
TEST(WeakReflections, RatioAboveOneTakesTheLargestAmplitude) {
  for (const float ratio : {1.0f, 1.5f, 5e8f, 3e38f}) {
    qx::resetrunstate();
    workingset({entry({0, 0, 0}, 9.0f), entry({1, 0, 0}, 3.0f), entry({2, 0, 0}, 12.0f), entry({3, 0, 0}, 0.5f),
                entry({4, 0, 0}, 0.0f, 3), entry({5, 0, 0}, 7.0f)});
    qx_module.weakratio = ratio;
    qx::getweakrefl();
    EXPECT_EQ(qx_module.weakrefl, std::vector<float>{12.0f}) << ratio;
    qx::setweakcodes();
    std::vector<int> codes;
    for (const auto& r : qx_module.memrefl) codes.push_back(static_cast<int>(r.code));
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 1, 1, 3, 1})) << ratio;
  }
}

// Superspace: one threshold per satellite order, the order being the
// largest |satellite index| (also when marking); absolute mode logs the
// share below the threshold per order; order 16 stops the job.
TEST(WeakReflections, ThresholdsPerSatelliteOrder) {
  setupjob({10, 10, 10, 90, 90, 90}, p1, {8, 8, 8});
  auto& m = qx_module;
  workingset({entry({0, 0, 0, 0, 0}, 50.0f), entry({1, 0, 0, 0, 0}, 10.0f), entry({2, 0, 0, 0, 0}, 20.0f),
              entry({1, 0, 0, 1, 0}, 4.0f), entry({1, 0, 0, -1, 1}, 6.0f), entry({1, 1, 0, 0, 2}, 1.0f),
              entry({1, 1, 0, 3, 0}, 2.0f), entry({0, 1, 0, 0, -3}, 0.0f, 3)});
  m.weakratio = 0.5f;
  qx::getweakrefl();
  // order 0: {50, 10, 20} k = 2 -> 20; order 1: {4, 6} k = 1 -> 4;
  // order 2: {1} k = 1 (nint 0.5) -> 1; order 3: {2, 0} k = 1 -> 0
  EXPECT_EQ(m.saveweakrefl, (std::vector<float>{20.0f, 4.0f, 1.0f, 0.0f}));
  qx::setweakcodes();
  std::vector<int> codes;
  for (const auto& r : m.memrefl) codes.push_back(static_cast<int>(r.code));
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 1, 1, 0, 1, 0, 3}));
  // A raised threshold list marks more, a lowered one unmarks.
  m.weakrefl = {5.0f, 5.0f, 0.5f, 5.0f};
  qx::setweakcodes();
  codes.clear();
  for (const auto& r : m.memrefl) codes.push_back(static_cast<int>(r.code));
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 1, 0, 0, 1, 3}));

  m.weakreflmode = qx::WeakMode::absolute;
  m.weakratio = 5.0f;
  m.expandedlog = 1;
  qx::getweakrefl();
  EXPECT_EQ(m.weakrefl, (std::vector<float>{5.0f, 5.0f, 5.0f, 5.0f}));
  const std::string log = logtext();
  EXPECT_NE(log.find("Fraction of reflections treated as weak:    0.0000\n"
                     "Fraction of reflections treated as weak:    0.5000\n"
                     "Fraction of reflections treated as weak:    1.0000\n"
                     "Fraction of reflections treated as weak:    1.0000\n"),
            std::string::npos)
      << log;

  m.memrefl[3].indices[3] = 16;
  std::string screen;
  EXPECT_TRUE(stops([] { qx::getweakrefl(); }, screen));
  EXPECT_NE(screen.find("Problem in GetWeakRefl - too many orders of satellites."), std::string::npos);
}
