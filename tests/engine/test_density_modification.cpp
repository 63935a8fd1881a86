// Density modifications of the cycle and the peak analysis, on small
// densities whose answers are worked by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../driver/driver_test_util.h"
#include "../oracle_spawn.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "engine/density_modification.h"
#include "engine_fixture.h"

namespace {

using qx::qx_module;

// A smooth density on (8, 8, 8) and its transform in memrefl.
void smoothdensity() {
  qxtest::enginegrid({8, 8, 8});
  qxtest::enginereflections(false);
  auto& m = qx_module;
  m.terminal = 0;
  for (int64_t v = 0; v < m.nvoxtot; ++v) {
    std::vector<int> x(3);
    qx::coordinates(static_cast<int>(v), x);
    m.rho[static_cast<size_t>(v)] = std::sin(0.7f * x[0] + 0.3f) + 0.5f * std::cos(0.9f * x[1] - 0.4f * x[2]) + 2.0f;
  }
  qx::fft(m.rho2sf);
  qx::sf2memrefl();
  m.hmclasses = 4;
  m.hmgramm.resize(5);
  for (int k = 0; k <= 4; ++k) m.hmgramm[static_cast<size_t>(k)].fraction = 0.25f * k;
}

TEST(HistogramMatch, TargetOfTheMapItselfChangesNothingButF000) {
  smoothdensity();
  auto& m = qx_module;
  const std::vector<float> before(m.rho.begin(), m.rho.end());
  qx::getcurrenthistogram();
  for (auto& c : m.hmgramm) c.target = c.current;
  m.memrefl[0].curramp = 1234.0f;  // the charge before the matching
  qx::histogrammatch(1);
  for (size_t v = 0; v < before.size(); ++v) EXPECT_NEAR(m.rho[v], before[v], 1e-5f);
  EXPECT_EQ(m.sf[0], 1234.0f);
  EXPECT_EQ(m.memrefl[0].curra, 1234.0f);
}

TEST(HistogramMatch, LinearTargetMapsEveryVoxelAboveTheMinimum) {
  smoothdensity();
  auto& m = qx_module;
  const std::vector<float> before(m.rho.begin(), m.rho.end());
  qx::getcurrenthistogram();
  const float low = m.hmgramm[0].current;
  EXPECT_EQ(low, *std::min_element(before.begin(), before.end()));
  EXPECT_EQ(m.hmgramm[4].current, *std::max_element(before.begin(), before.end()));
  for (auto& c : m.hmgramm) c.target = 2.0f * c.current + 1.0f;
  qx::histogrammatch(0);
  for (size_t v = 0; v < before.size(); ++v) {
    // the voxels at the minimum keep their value
    const float expected = before[v] > low ? 2.0f * before[v] + 1.0f : before[v];
    EXPECT_NEAR(m.rho[v], expected, 1e-4f);
  }
}

// Two overlapping reflections of calculated amplitudes 3 and 4 share an
// observed intensity of 50: icalc = 25, s = sqrt(2), so 3 sqrt(2) and
// 4 sqrt(2); an entry of the plane h_1 = 0 counts half.
TEST(Repartition, GroupSharesItsIntensity) {
  qxtest::enginegrid({8, 8, 8});
  auto& m = qx_module;
  auto entry = [](std::vector<int> h, float a, float b, int group) {
    qx::ReflectionEntry r;
    r.indices = std::move(h);
    r.position = qx::arraylocationsf(r.indices).position;
    r.curra = a;
    r.currb = b;
    r.curramp = std::hypot(a, b);
    r.obsamp = 7.0f;
    r.group = group;
    return r;
  };
  m.memrefl = {entry({0, 0, 0}, 10, 0, 0), entry({1, 0, 0}, 3, 0, 1), entry({1, 1, 0}, 0, -4, 1),
               entry({2, 1, 1}, 0.6f, 0.8f, 0), entry({0, 1, 2}, 4, 0, 2), entry({0, -1, -2}, 4, 0, 2),
               entry({1, 2, 3}, 0, 0, 2)};
  m.mstartf = 0;
  m.mendf = 6;
  m.mtotalf = 7;
  m.ngroups = 2;
  m.groupint = {{0.0f, 50.0f}, {0.0f, 32.0f}};
  qx::repartitionintensities(0);
  const auto& r = m.memrefl;
  EXPECT_FLOAT_EQ(m.groupint[0].calcsum, 25.0f);
  EXPECT_NEAR(r[1].curra, 3.0f * std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(r[2].currb, -4.0f * std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(r[1].obsamp, 4.2426f, 1e-4f);
  EXPECT_NEAR(r[2].obsamp, 5.6569f, 1e-4f);
  // no group: the observed amplitude on the current phase
  EXPECT_NEAR(r[3].curra, 0.6f * 7.0f, 1e-5f);
  EXPECT_NEAR(r[3].currb, 0.8f * 7.0f, 1e-5f);
  // group 2: the mates of the plane h_1 = 0 count half each (8 + 8), the
  // zero entry nothing: s = sqrt(32 / 16)
  EXPECT_FLOAT_EQ(m.groupint[1].calcsum, 16.0f);
  EXPECT_NEAR(r[4].curra, 4.0f * std::sqrt(2.0f), 1e-5f);
  EXPECT_EQ(r[6].curramp, 0.0f);
}

TEST(Connectivity, OneLargeRegionOrIsolatedVoxels) {
  qxtest::enginegrid({8, 8, 8});
  auto& m = qx_module;
  m.largegraph = 5;
  m.connstdevfac = 1.0f;
  // a row along the first axis (periodic: one region of 8) and two voxels
  // apart from it
  std::fill(m.rho.begin(), m.rho.end(), 0.0f);
  for (int x = 0; x < 8; ++x) m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{x, 2, 2}))] = 10.0f;
  float c = 0.0f, sigma = 0.0f;
  qx::calculateconnectivity(c, sigma);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_NEAR(sigma, std::sqrt(8 * 100.0f * (1.0f - 8.0f / 512.0f) / 511.0f), 1e-4f);
  EXPECT_EQ(m.skelet[static_cast<size_t>(qx::arraylocation(std::vector<int>{7, 2, 2}))], 1);
  EXPECT_EQ(m.skelet[0], 0);
  m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{0, 5, 5}))] = 10.0f;
  m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{4, 6, 0}))] = 10.0f;
  sigma = 0.0f;
  qx::calculateconnectivity(c, sigma);
  EXPECT_FLOAT_EQ(c, 0.8f);
  // only isolated voxels
  std::fill(m.rho.begin(), m.rho.end(), 0.0f);
  for (int k = 0; k < 3; ++k) m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{2 * k, 2 * k, 2 * k}))] = 10.0f;
  sigma = 0.0f;
  qx::calculateconnectivity(c, sigma);
  EXPECT_EQ(c, 0.0f);
  // no strong voxel at all
  std::fill(m.rho.begin(), m.rho.end(), 0.0f);
  sigma = 0.0f;
  qx::calculateconnectivity(c, sigma);
  EXPECT_EQ(c, 0.0f);
}

TEST(Connectivity, RestoringBridgesTheGapBetweenTwoRegions) {
  qxtest::enginegrid({16, 8, 8});
  auto& m = qx_module;
  m.largegraph = 10;
  m.connstdevfac = 1.4f;
  std::fill(m.rho.begin(), m.rho.end(), 0.0f);
  // two rows of 7 strong voxels with one weak voxel between them
  const int gap = qx::arraylocation(std::vector<int>{7, 3, 3});
  for (int x = 0; x < 15; ++x) m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{x, 3, 3}))] = 10.0f;
  m.rho[static_cast<size_t>(gap)] = 0.5f;
  float c = 0.0f, sigma = 0.0f;
  qx::calculateconnectivity(c, sigma);
  EXPECT_EQ(c, 0.0f);
  qx::restoreconnectivity(0.0f);
  sigma = 0.0f;
  qx::calculateconnectivity(c, sigma);
  EXPECT_GT(c, 0.9f);
  EXPECT_GT(m.rho[static_cast<size_t>(gap)], 0.5f);
}

// Where growth cannot connect the strong density, the step ends and leaves
// the density as at any end: (1 + g) (rho - mean) - g rho.
TEST(Connectivity, RestoringEndsWhereGrowthCannotConnect) {
  const struct {
    const char* what;
    bool rows;  // the two rows with a gap, else a flat density
    int largegraph;
  } cases[] = {
      // no region can hold more than the 1024 voxels of the grid
      {"largegraph above the voxels of the grid", true, 1025},
      {"no strong voxel", false, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qxtest::enginegrid({16, 8, 8});
    auto& m = qx_module;
    m.largegraph = c.largegraph;
    m.connstdevfac = 1.4f;
    std::fill(m.rho.begin(), m.rho.end(), c.rows ? 0.0f : 2.0f);
    if (c.rows)
      for (int x = 0; x < 15; ++x)
        m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{x, 3, 3}))] = x == 7 ? 0.5f : 10.0f;
    const std::vector<float> orig(m.rho.begin(), m.rho.end());
    const float mean = c.rows ? (14 * 10.0f + 0.5f) / 1024.0f : 2.0f;
    qx::restoreconnectivity(0.5f);
    for (size_t v = 0; v < orig.size(); ++v) ASSERT_NEAR(m.rho[v], 1.5f * (orig[v] - mean) - 0.5f * orig[v], 1e-5f) << v;
  }
}

TEST(PeakAnalysis, PeaksCountedByHeight) {
  qxtest::enginegrid({8, 8, 8});
  auto& m = qx_module;
  std::fill(m.rho.begin(), m.rho.end(), 0.0f);
  // sigma = sqrt((1 + 0.15^2) / 512): heights 22.4 (bin 10) and 3.36 sigma
  m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{1, 1, 1}))] = 1.0f;
  m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{5, 5, 5}))] = 0.15f;
  // a neighbour of the first peak, lower, is no peak
  m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{2, 1, 1}))] = 0.5f;
  const std::filesystem::path log =
      std::filesystem::path(::testing::TempDir()) / ("qx_peaks_" + std::to_string(getpid()) + ".qxlog");
  ASSERT_TRUE(qx::openlog(log.string(), true));
  qx::analysepeaks();
  qx::closelog();
  const std::string text = qxtest::readfile(log);
  std::filesystem::remove(log);
  // sigma now includes 0.5: sqrt(1.2725 / 512) = 0.0499; 0.5 is 10 sigma
  // but lies next to a larger voxel; 0.15 is 3.0 sigma
  EXPECT_EQ(text,
            " Total number of peaks in the map:       2\n"
            " Histogram of peaks:       0       1       0       0       0       0       0       0       1\n\n");
}

}  // namespace

// The whole program: "workcode" with standard input that is no terminal
// runs through without waiting, and the peak analysis closes the run.
TEST(Workcode, WholeRunWithoutATerminalAndThePeakReport) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work =
      (std::filesystem::path(::testing::TempDir()) / ("qx_workcode_" + std::to_string(getpid()))).string();
  EXPECT_EQ(runoracle("workcode_p1.py", {exe, work}), 0);
}

// The whole program: the automatic delta of "workcode" settles within a few
// restarts near the delta of charge flipping on the same data, and the
// polishing cycles keep a map that fits the data.
TEST(Workcode, DeltaSearchSettlesLikeChargeFlipping) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work =
      (std::filesystem::path(::testing::TempDir()) / ("qx_workdelta_" + std::to_string(getpid()))).string();
  EXPECT_EQ(runoracle("workcode_p1.py", {exe, work, "deltasearch"}), 0);
}

// The whole program: a largegraph above the voxels of the grid, which no
// region can reach, ends the connectivity step at once and the run goes on
// to its verdict; the default largegraph gives the lines it always gave.
TEST(Workcode, LargegraphAboveTheGridEndsTheRun) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work =
      (std::filesystem::path(::testing::TempDir()) / ("qx_workgraph_" + std::to_string(getpid()))).string();
  EXPECT_EQ(runoracle("workcode_p1.py", {exe, work, "largegraph"}), 0);
}
