#include <gtest/gtest.h>

#include <string>

#include "data/coverage.h"
#include "data/grid_reflections.h"
#include "data/working_set.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

const std::vector<float> ortho{7.1f, 9.3f, 11.7f, 90, 90, 90};

// The table's rows of the log, from its heading on.
std::string table(const std::string& log) {
  const auto at = log.find("Coverage statistics of the expanded reflections by shells:\n");
  return at == std::string::npos ? std::string() : log.substr(at);
}

}  // namespace

// Every position up to the highest resolution observed: 100 % in every shell
// and cumulatively; extinct positions count in neither row.
TEST(Coverage, CompleteDataAreCoveredInEveryShell) {
  setupjob(ortho, p212121, {16, 20, 24});
  auto& m = qx_module;
  m.fillmissingsthl = 0.0f;
  m.reflectionlist = "unique";
  for (int h = 0; h <= 7; ++h)
    for (int k = 0; k <= 9; ++k)
      for (int l = 0; l <= 11; ++l) {
        const std::vector<int> hkl{h, k, l};
        if (qx::sthlofindices(hkl) <= 0.42f && (h | k | l) != 0) addreflection(hkl, 1.0f);
      }
  std::string screen;
  ASSERT_FALSE(process(screen)) << screen;
  const std::string t = table(logtext());
  ASSERT_FALSE(t.empty());
  // s_max just below 0.42: 9 shells, the ninth alone in a second block.
  EXPECT_NE(t.find("Coverage in shell:          0.0%   100.0%   100.0%   100.0%   100.0%   100.0%   100.0%   100.0%\n"),
            std::string::npos)
      << t;  // the first shell holds no reflection of this cell
  EXPECT_NE(t.find("\n\nResolution (sin(th)/l):    0.4"), std::string::npos) << t;
  EXPECT_NE(t.find("Coverage in shell:        100.0%\nCommulative coverage:     100.0%\n"), std::string::npos) << t;
}

TEST(Coverage, ShellsAndLimits) {
  // s_max = 0.42 exactly (cubic cell 5/0.84): the second block's first row
  // shows 0.420, and d_min follows s_max in the last shell.
  qx::CoverageStats stats;
  setupjob({5.0f / 0.84f, 5.0f / 0.84f, 5.0f / 0.84f, 90, 90, 90}, p1, {16, 16, 16});
  qx::coverageobserve(stats, std::vector<int>{5, 0, 0});
  qx::coverageobserve(stats, std::vector<int>{0, 1, 0});
  EXPECT_NEAR(stats.smax, 0.42f, 1e-6f);
  EXPECT_EQ(stats.observed[8], 1);
  EXPECT_EQ(stats.observed[1], 1);
  qx::SatelliteTable none;
  none.build();
  qx::coveragereport(stats, none);
  std::string t = table(logtext());
  EXPECT_NE(t.find("\n\nResolution (sin(th)/l):    0.420\nResolution (d_min):        1.190\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Obs. refl. in shell:           0        1        0"), std::string::npos) << t;

  // No observed reflection beyond the origin: one empty shell, d_min the
  // shell's own limit.
  qx::CoverageStats empty;
  setupjob(ortho, p1, {8, 8, 8});
  qx::coveragereport(empty, none);
  t = table(logtext());
  EXPECT_NE(t.find("Resolution (sin(th)/l):    0.000\nResolution (d_min):       10.000\n"
                   "Obs. refl. in shell:           0\nTotal refl. in shell:          0\n"
                   "Coverage in shell:          0.0%\nCommulative coverage:       0.0%\n\n"),
            std::string::npos)
      << t;

  // Beyond sin(theta)/lambda = 5 the job stops.
  setupjob({1.0f, 1.0f, 1.0f, 90, 90, 90}, p1, {32, 32, 32});
  std::string screen;
  EXPECT_TRUE(stops([&] { qx::coverageobserve(stats, std::vector<int>{10, 2, 0}); }, screen));
  EXPECT_NE(screen.find("Error - you have an unrealistic combination of cell parameters and reflection indices\n"
                        "Sin(theta)/lambda =      5.099020 for reflection    10    2    0\n"),
            std::string::npos)
      << screen;
}

TEST(Coverage, OffWritesNothingAndSetsNoLimit) {
  setupjob({1.0f, 1.0f, 1.0f, 90, 90, 90}, p1, {32, 32, 32});
  auto& m = qx_module;
  m.calccoverage = 0;
  m.fillmissingsthl = 0.0f;
  addreflection({12, 0, 0}, 1.0f);  // sin(theta)/lambda 6
  std::string screen;
  EXPECT_FALSE(process(screen)) << screen;
  EXPECT_TRUE(table(logtext()).empty());
}
