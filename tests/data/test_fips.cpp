#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/fips.h"
#include "data/grid_reflections.h"
#include "data/working_set.h"
#include "driver/state/qx_composition.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

// A P1 job with the standing FFT plans, groups from the input.
void fipsjob(const std::string& mode, std::array<float, 4> params) {
  setupjob({6.0f, 7.0f, 8.0f, 90, 90, 90}, p1, {12, 12, 12});
  auto& m = qx_module;
  qx::setuprhoandfft();
  m.fillmissingsthl = 0.0f;
  m.fips = mode;
  m.fipsparams = params;
}

// The reflections of five random point atoms up to s = 0.4; every third
// and fourth of each six form an overlap group (the input gives each member
// its own amplitude, so the group holds the true summed intensity).
void overlapdata(bool groups = true) {
  auto& m = qx_module;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Atom> atoms;
  for (int i = 0; i < 5; ++i) atoms.push_back({u(gen), u(gen), u(gen), 6.0});
  int n = 0;
  for (int h = 0; h <= 5; ++h)
    for (int k = -5; k <= 5; ++k)
      for (int l = -5; l <= 5; ++l) {
        const std::vector<int> hkl{h, k, l};
        if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
        if (qx::sthlofindices(hkl) > 0.4f) continue;
        const int group = groups && (n % 6 == 2 || n % 6 == 3) ? n / 6 + 1 : 0;
        addreflection(hkl, static_cast<float>(std::abs(modelf(atoms, hkl))), std::nullopt, group);
        ++n;
      }
  m.groupint.assign(static_cast<size_t>(m.ngroups), qx::GroupIntensity{});
}

// Sum of weight F^2 of each group over the working entries now.
std::map<int, double> groupsums() {
  const auto& m = qx_module;
  std::map<int, double> sums;
  for (int e = 1; e <= m.mendf; ++e) {
    const auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group != 0) sums[r.group] += (r.indices[0] == 0 ? 0.5 : 1.0) * r.obsamp * r.obsamp;
  }
  return sums;
}

}  // namespace

// The group sums weigh the two mates of the plane h_1 = 0 by 1/2 each, so a
// group of (0,1,2) [with its mate] and (1,0,0) holds F1^2 + F2^2; the
// equipartition (boost 0) gives every member the same amplitude and keeps
// that sum. Without a composition F(000) is 0.
TEST(Fips, EquipartitionKeepsTheGroupIntensity) {
  fipsjob("given", {0.0f, 3.0f, 0.0f, 0.0f});
  auto& m = qx_module;
  addreflection({0, 1, 2}, 3.0f, std::nullopt, 1);
  addreflection({1, 0, 0}, 4.0f, std::nullopt, 1);
  addreflection({1, 1, 0}, 2.0f);
  addreflection({1, 2, 1}, 1.5f);
  m.groupint.assign(1, qx::GroupIntensity{});
  process();
  EXPECT_FLOAT_EQ(m.groupint[0].obssum, 25.0f);
  qx::makefips();
  for (int e = 1; e <= m.mendf; ++e) {
    const auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group == 1) EXPECT_NEAR(r.obsamp, std::sqrt(12.5f), 1e-4f);
  }
  EXPECT_NEAR(groupsums()[1], 25.0, 1e-3);
  for (const auto& r : m.refl) {
    EXPECT_NEAR(r.obsamp, r.group == 1 ? std::sqrt(12.5f) : r.curra, 1e-4f);
    EXPECT_NEAR(r.inputa, r.obsamp, 1e-5f);  // phases 0 kept
  }
  EXPECT_EQ(m.memrefl[0].obsamp, 0.0f);
}

// Boost factor 0 leaves the equipartition as it is; a boost of 2 shares
// the intensity unequally but every group keeps its sum, separated
// reflections keep their amplitudes and all keep their phases; the R value
// against the true amplitudes falls below the equipartition's.
TEST(Fips, GivenBoostKeepsGroupSumsAndSeparatedReflections) {
  std::vector<float> equi;
  double requi = 0.0;
  for (const float alpha : {0.0f, 2.0f}) {
    fipsjob("given", {alpha, 10.0f, 0.0f, 0.0f});
    auto& m = qx_module;
    overlapdata();
    ASSERT_GT(m.ngroups, 10);
    process();
    const auto before = groupsums();
    const std::vector<qx::ReflectionEntry> input = m.refl;
    qx::makefips();
    const auto after = groupsums();
    for (const auto& [g, sum] : before) EXPECT_NEAR(after.at(g), sum, 1e-3 * sum + 1e-3) << g;
    double num = 0.0, den = 0.0;
    std::vector<float> amps;
    for (size_t j = 0; j < m.refl.size(); ++j) {
      const auto& r = m.refl[j];
      if (r.group == 0) {
        EXPECT_NEAR(r.obsamp, input[j].obsamp, 1e-4f * (1.0f + input[j].obsamp)) << j;
        continue;
      }
      amps.push_back(r.obsamp);
      num += std::pow(r.obsamp - input[j].obsamp, 2);
      den += std::pow(input[j].obsamp, 2);
    }
    if (alpha == 0.0f) {
      equi = amps;
      requi = num / den;
      for (const auto& r : m.refl)
        if (r.group != 0) EXPECT_NEAR(r.obsamp, r.currb, 1e-4f * (1.0f + r.obsamp));  // equipartitioned
    } else {
      double moved = 0.0;
      for (size_t i = 0; i < amps.size(); ++i) moved += std::fabs(amps[i] - equi[i]);
      EXPECT_GT(moved, 1.0);
      EXPECT_LT(num / den, 0.95 * requi);
    }
  }
}

// "table 1 3 0.5 5": five runs of five cycles, one line each in the log and
// on the screen, then the stop with the table message.
TEST(Fips, TableWritesOneLinePerBoostFactorAndStops) {
  fipsjob("table", {1.0f, 3.0f, 0.5f, 5.0f});
  overlapdata();
  process();
  std::string screen;
  EXPECT_TRUE(stops([] { qx::makefips(); }, screen));
  const std::string log = logtext();
  const std::regex run("Alpha= ?(\\d\\.\\d{4}):(( +[0-9.]+/ *[0-9.]+){5})\n");
  std::vector<std::string> alphas;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), run); it != std::sregex_iterator(); ++it)
    alphas.push_back((*it)[1]);
  EXPECT_EQ(alphas, (std::vector<std::string>{"1.0000", "1.5000", "2.0000", "2.5000", "3.0000"})) << log;
  EXPECT_NE(log.find("Repartitioning the intenisites using FIPS:"), std::string::npos);
  EXPECT_NE(log.find("  A table of FIPS results will be produced.\n\nEach line represents one run with given alpha."),
            std::string::npos);
  EXPECT_NE(screen.find("Equipartitioned R-value:"), std::string::npos);
  EXPECT_EQ(std::distance(std::sregex_iterator(screen.begin(), screen.end(), run), std::sregex_iterator()), 5)
      << screen;
  EXPECT_NE(screen.find("A table of FIPS parameters has been produced. The program will stop now."),
            std::string::npos);
}

// The automatic search ends with its optimal boost factor; without
// separated reflections to compare with, it stops with a message.
TEST(Fips, AutomaticSearch) {
  fipsjob("auto", {});
  overlapdata();
  process();
  std::string screen;
  ASSERT_FALSE(stops([] { qx::makefips(); }, screen)) << screen;
  const std::string log = logtext();
  const std::regex result("Optimal boost factor: *(-?\\d+\\.\\d{4})\nDelta Y             : *(\\d+\\.\\d{4})\n");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(log, found, result)) << log;
  EXPECT_TRUE(std::isfinite(std::stod(found[1])));

  fipsjob("auto", {});
  auto& m = qx_module;
  addreflection({0, 1, 2}, 3.0f, std::nullopt, 1);
  addreflection({1, 0, 0}, 4.0f, std::nullopt, 1);
  addreflection({1, 1, 0}, 2.0f, std::nullopt, 2);
  addreflection({1, 2, 1}, 1.5f, std::nullopt, 2);
  m.groupint.assign(2, qx::GroupIntensity{});
  process();
  EXPECT_TRUE(stops([] { qx::makefips(); }, screen));
  EXPECT_NE(screen.find("The boost factor of FIPS cannot be searched without pairs of separated and of overlapped"),
            std::string::npos)
      << screen;
}

// A boost factor of 100 drives the relative excess far below -20 for the
// members the Patterson function disfavours: their weight tends to 0
// instead of jumping to the cap, so the group's intensity goes to the
// favoured members and its sum is kept. With a composition F(000) is
// scalewp times the number of electrons.
TEST(Fips, LargeBoostFavoursTheStrongerMembers) {
  fipsjob("given", {100.0f, 3.0f, 0.0f, 0.0f});
  auto& m = qx_module;
  overlapdata();
  process();
  qx::qx_composition.elnr = 1;
  qx::qx_composition.compos = {{6, 30}};
  qx::qx_composition.scalewp = 2.0f;
  const auto before = groupsums();
  qx::makefips();
  EXPECT_FLOAT_EQ(m.memrefl[0].obsamp, 360.0f);
  const auto after = groupsums();
  int unequal = 0;
  std::map<int, std::vector<float>> members;
  for (const auto& r : m.refl)
    if (r.group != 0) members[r.group].push_back(r.obsamp);
  for (const auto& [g, amps] : members) {
    EXPECT_NEAR(after.at(g), before.at(g), 1e-3 * before.at(g) + 1e-3) << g;
    const auto [lo, hi] = std::minmax_element(amps.begin(), amps.end());
    if (*hi > 0.0f && *lo < 0.01f * *hi) ++unequal;
    for (float a : amps) EXPECT_TRUE(std::isfinite(a));
  }
  EXPECT_GT(unequal, static_cast<int>(members.size()) / 2);
}
