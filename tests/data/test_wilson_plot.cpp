#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../oracle_spawn.h"
#include "data/form_factors.h"
#include "data/grid_reflections.h"
#include "data/wilson_plot.h"
#include "data/working_set.h"
#include "driver/state/qx_composition.h"
#include "test_working_set_fixture.h"

using qx::qx_composition;
using qx::qx_module;
using namespace wstest;

namespace {

const std::vector<float> cell{9.0f, 10.0f, 11.0f, 90, 90, 90};
const std::vector<int> grid{24, 26, 30};

// C24 N6 O6, the composition of the oracle's structure.
void lightcomposition() {
  qx_composition.elnr = 3;
  qx_composition.compos = {{6, 24}, {7, 6}, {8, 6}};
}

float sumf2(float s) {
  float sum = 0.0f;
  for (const auto& [z, n] : qx_composition.compos) sum += static_cast<float>(n) * std::pow(qx::formf(z, s), 2.0f);
  return sum;
}

// The value written after label in the log, or NaN.
double logvalue(const std::string& log, const std::string& label) {
  const auto at = log.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::stod(log.substr(at + label.size(), 12));
}

// Every reflection of one half of reciprocal space up to s = 0.6 with the
// amplitude K sqrt(sum f^2) exp(-B s^2) of a Wilson distribution's mean.
void meanwilsondata(float k, float b) {
  for (int h = 0; h <= 11; ++h)
    for (int kk = -12; kk <= 12; ++kk)
      for (int l = -14; l <= 14; ++l) {
        const std::vector<int> hkl{h, kk, l};
        if (h == 0 && (kk < 0 || (kk == 0 && l <= 0))) continue;
        const float s = qx::sthlofindices(hkl);
        if (s > 0.6f) continue;
        addreflection(hkl, k * std::sqrt(sumf2(s)) * std::exp(-b * s * s));
      }
}

}  // namespace

// A random structure of 36 light atoms with B = 2.5 on the scale K = 3, by
// gemmi: the plot recovers both within the scatter of a random structure.
TEST(WilsonPlot, RandomStructureGivesItsScaleAndB) {
  setupjob(cell, p1, grid);
  const auto dir = std::filesystem::path(qx::logfile()).parent_path();
  const int status = runoracle("wilson_data_gemmi.py", {(dir / "data.txt").string(), "3.0", "2.5", "7"});
  if (status == 77) GTEST_SKIP() << "gemmi not available";
  ASSERT_EQ(status, 0);
  qx_module.fillmissingsthl = 0.0f;
  lightcomposition();
  std::ifstream in(dir / "data.txt");
  std::string first;
  std::getline(in, first);
  ASSERT_EQ(first, "composition C24 N6 O6");
  int h, k, l;
  float f;
  while (in >> h >> k >> l >> f) addreflection({h, k, l}, f);
  ASSERT_GT(qx_module.totalf, 3000);
  process();
  const std::string log = logtext();
  EXPECT_NEAR(logvalue(log, "Scale (F_obs = K * F_abs):"), 3.0, 0.3) << log;
  EXPECT_NEAR(logvalue(log, "Biso:                     "), 2.5, 0.5) << log;
  EXPECT_NEAR(qx_composition.scalewp, logvalue(log, "Scale (F_obs = K * F_abs):"), 0.0006);
  EXPECT_NEAR(qx_composition.bisowp, -0.5f * qx_composition.m2bisowp, 1e-6f);
  EXPECT_NEAR(std::exp(qx_composition.lnkwp), qx_composition.scalewp * qx_composition.scalewp, 1e-3f);
}

// Mean Wilson intensities: the fit gives K and B closely (the shells, 0.05
// wide in s^2, average over the curve); with normalize 1
// the fitted B becomes biso and the normalised amplitudes come out as
// F exp(biso s^2) / sqrt(sum f^2) = K exp((biso - B) s^2); with "fix" biso keeps its value.
TEST(WilsonPlot, MeanIntensitiesGiveScaleBAndNormalisedAmplitudes) {
  for (const int fix : {0, 1}) {
    setupjob(cell, p1, grid);
    auto& m = qx_module;
    m.fillmissingsthl = 0.0f;
    m.normalizerefl = qx::Normalization::wilson;
    m.biso = 1.0f;
    m.bisofix = fix;
    lightcomposition();
    meanwilsondata(2.0f, 3.0f);
    process();
    const std::string log = logtext();
    EXPECT_NEAR(logvalue(log, "Scale (F_obs = K * F_abs):"), 2.0, 0.04) << log;
    EXPECT_NEAR(logvalue(log, "Biso:                     "), 3.0, 0.15) << log;
    EXPECT_FLOAT_EQ(m.biso, fix != 0 ? 1.0f : qx_composition.bisowp);
    if (fix != 0) continue;
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[static_cast<size_t>(j)];
      const float s2 = qx::dstar2(r.indices) / 4.0f;
      ASSERT_NEAR(r.obsamp, 2.0f * std::exp((m.biso - 3.0f) * s2), 2e-3f) << j;
    }
    // The log's picture: the fit line, the rows, the axis with a tick every
    // 10 shells of 2 columns each (fewer than 50 shells).
    EXPECT_NE(log.find("circles: <I>/SUM(f^2)\ndots   : linear fit y ="), std::string::npos);
    EXPECT_NE(log.find("  Scale^2 -|"), std::string::npos);
    EXPECT_NE(log.find("[sin(theta)/lambda]^2"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("\n {11}I-{19}I-{19}I-{19}I-+\n {10}0\\.00 {16}0\\.10 {16}0\\.20 {16}0\\.30\n")))
        << log;
  }
}

// Without a second shell the fit has no line: scale 1, the given B, a
// warning; biso is not touched.
TEST(WilsonPlot, FewerThanTwoPointsKeepTheGivenB) {
  setupjob(cell, p1, grid);
  auto& m = qx_module;
  m.fillmissingsthl = 0.0f;
  m.normalizerefl = qx::Normalization::wilson;
  m.biso = 1.5f;
  lightcomposition();
  addreflection({1, 0, 0}, 40.0f);  // s^2 = 0.0031: shells 0 .. 2
  process();
  const std::string log = logtext();
  EXPECT_NE(log.find("Warning, too few resolution shells for a Wilson plot"), std::string::npos) << log;
  EXPECT_NE(log.find("Scale (F_obs = K * F_abs):     1.000\nBiso:                          1.500\n"),
            std::string::npos)
      << log;
  EXPECT_FLOAT_EQ(m.biso, 1.5f);
  EXPECT_TRUE(std::isfinite(qx_composition.sumfwp));
}

// bfactor, normalize and wilsonbound against hand-worked values.
TEST(WilsonPlot, ReflectionFactors) {
  setupjob({10, 10, 10, 90, 90, 90}, p1, {16, 16, 16});
  auto& m = qx_module;
  const std::vector<int> h{2, 0, 0};  // s = 0.1
  EXPECT_FLOAT_EQ(qx::bfactor(h, 0.0f), 1.0f);
  EXPECT_NEAR(qx::bfactor(h, 5.0f), std::exp(0.05f), 1e-6f);
  std::string screen;
  EXPECT_TRUE(stops([&] { qx::normalize(h, 1.0f, 0.0f); }, screen));
  EXPECT_NE(screen.find("Error, attempting to normalize with zero elements."), std::string::npos);
  // the plot never ran: every result 0
  EXPECT_FLOAT_EQ(qx::wilsonbound(h), 0.0f);
  m.normalizerefl = qx::Normalization::atoms;
  EXPECT_FLOAT_EQ(qx::wilsonbound(h), 1.0f);
  m.normalizerefl = qx::Normalization::none;
  qx_composition.elnr = 1;
  qx_composition.compos = {{6, 4}};
  const float f = qx::formf(6, 0.1f);
  EXPECT_NEAR(qx::normalize(h, 10.0f, 2.0f), 10.0f * std::exp(0.02f) / (2.0f * f), 1e-5f);
  qx_composition.m2bisowp = -4.0f;
  qx_composition.lnkwp = std::log(9.0f);
  qx_composition.sumfwp = 7.0f;
  EXPECT_NEAR(qx::wilsonbound(h), std::sqrt(9.0f * std::exp(-0.04f) * 7.0f), 1e-5f);
}

// Reflections in two bands of s^2 (0.047 .. 0.054 and 0.151 .. 0.160) in a
// cubic cell of 10.3 A, clear of the shell edges: shells 0 .. 2 hold none, so the fit starts at shell
// 3; shells 8 .. 12 lie in the gap and repeat the point of shell 7. The fit
// is checked against a line fitted here to the shell means worked out
// directly.
TEST(WilsonPlot, EmptyShellsMoveTheStartAndRepeatThePreviousPoint) {
  setupjob({10.3f, 10.3f, 10.3f, 90, 90, 90}, p1, {24, 24, 24});
  auto& m = qx_module;
  m.fillmissingsthl = 0.0f;
  qx_composition.elnr = 1;
  qx_composition.compos = {{6, 10}};
  for (int h = 0; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = -8; l <= 8; ++l) {
        const int q = h * h + k * k + l * l;
        if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
        if ((q >= 20 && q <= 23) || (q >= 64 && q <= 68)) addreflection({h, k, l}, 10.0f + static_cast<float>(q % 7));
      }
  process();
  std::vector<double> y(201, 0.0);
  int first = 2, last = 0;
  std::vector<double> sum(201, 0.0);
  std::vector<int> count(201, 0);
  for (int j = 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    const double x = (r.indices[0] * r.indices[0] + r.indices[1] * r.indices[1] + r.indices[2] * r.indices[2]) / (4.0 * 10.3 * 10.3);
    for (int s = 0; s <= 200; ++s)
      if (std::fabs(0.01 * s - x) < 0.025) {
        sum[static_cast<size_t>(s)] += r.obsamp * r.obsamp;
        ++count[static_cast<size_t>(s)];
        last = std::max(last, s);
      }
  }
  for (int s = 2; s <= last; ++s) {
    const auto i = static_cast<size_t>(s);
    if (count[i] > 0)
      y[i] = std::log(sum[i] / count[i] / (10.0 * std::pow(qx::formf(6, std::sqrt(0.01f * static_cast<float>(s))), 2)));
    else if (s > first)
      y[i] = y[i - 1];
    else
      ++first;
  }
  ASSERT_EQ(first, 3);
  ASSERT_EQ(count[10], 0);
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int s = first; s <= last; ++s) {
    const double x = 0.01 * s, v = y[static_cast<size_t>(s)];
    n += 1;
    sx += x;
    sy += v;
    sxx += x * x;
    sxy += x * v;
  }
  const double d = n * sxx - sx * sx;
  EXPECT_NEAR(qx_composition.m2bisowp, (n * sxy - sx * sy) / d, 1e-3);
  EXPECT_NEAR(qx_composition.lnkwp, (sxx * sy - sx * sxy) / d, 1e-4);
  EXPECT_NEAR(qx_composition.sumfwp, 10.0 * std::pow(qx::formf(6, std::sqrt(0.01f * static_cast<float>(last))), 2),
              1e-3);
}
