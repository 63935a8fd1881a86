// Maximum-entropy refinement on a small grid: the first update multiplies
// the voxel of the most negative derivative by exactly 50, the step size
// shrinks only after a misfit that grew, the misfit falls, the result is
// written as "memmed.xplor" (read back) and left in rho, memrefl keeps
// the structure factors of the density before the step, and a map whose
// F(000) the cycles took out gets the run's charge back; whole jobs with
// and without polishing on a known structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "../driver/driver_test_util.h"
#include "../oracle_spawn.h"
#include "../symsearch/job_scratch.h"
#include "data/xplor_map.h"
#include "driver/state/qx_module.h"
#include "engine/engine_services.h"
#include "engine/max_entropy.h"
#include "engine_fixture.h"

namespace {

using qx::qx_module;

// Two positive atoms on a background, on an 8 x 10 x 12 grid; gi of the
// orthogonal cell of the fixture.
void memjob(int cycles) {
  qxtest::enginegrid({8, 10, 12});
  qxtest::enginereflections(false);
  auto& m = qx_module;
  m.gi = qx::RMatrix(3, 3);
  for (int i = 0; i < 3; ++i) m.gi(i, i) = 1.0f / (m.cell[i] * m.cell[i]);
  m.memcycles = cycles;
  std::vector<int> x(3);
  for (int64_t v = 0; v < m.nvoxtot; ++v) {
    qx::coordinates(static_cast<int>(v), x);
    auto blob = [&](int a, int b, int c) {
      const float d2 = static_cast<float>((x[0] - a) * (x[0] - a) + (x[1] - b) * (x[1] - b) + (x[2] - c) * (x[2] - c));
      return 8.0f * std::exp(-d2 / 2.0f);
    };
    m.rho[static_cast<size_t>(v)] = 0.2f + blob(2, 3, 4) + blob(5, 7, 9);
  }
}

struct MemLine {
  int cycle;
  float r, fcon, lambda;
};

std::vector<MemLine> memlines(const std::string& screen) {
  std::vector<MemLine> lines;
  std::istringstream in(screen);
  std::string word;
  MemLine l{};
  while (in >> word) {
    if (word == "cycle:") in >> l.cycle;
    if (word == "R-value:") in >> l.r;
    if (word == "Fcon:") in >> l.fcon;
    if (word == "Lambda:") {
      in >> l.lambda;
      lines.push_back(l);
    }
  }
  return lines;
}

// Runs runmem in dir with the screen captured.
std::string runmemin(const std::filesystem::path& dir) {
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  testing::internal::CaptureStdout();
  qx::runmem();
  std::string screen = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(here);
  return screen;
}

TEST(Mem, FirstUpdateMultipliesTheMostNegativeDerivativeByFifty) {
  auto dir = qxtest::scratchdir();
  memjob(1);
  auto& m = qx_module;
  const double charge = std::accumulate(m.rho.begin(), m.rho.end(), 0.0);
  runmemin(dir);
  // the flat start: the total charge over the voxels
  const double flat = charge / static_cast<double>(m.nvoxtot);
  const float top = *std::max_element(m.rho.begin(), m.rho.end());
  EXPECT_NEAR(top / flat, 50.0, 50.0 * 2e-5);
  // memrefl keeps the transform of the density before the step
  EXPECT_NEAR(m.memrefl[0].curramp, charge, 1e-3 * charge);
}

// A map whose F(000) the cycles took out (polishing, low-density
// elimination) gets the run's charge back: the charge it had, which gives
// the very map of the density that kept its F(000); or the data's F(000)
// when the data give one, which sets the flat start.
TEST(Mem, MapWithoutItsChargeGetsTheRunsChargeBack) {
  auto dir = qxtest::scratchdir();
  auto& m = qx_module;
  memjob(4);
  const double charge = std::accumulate(m.rho.begin(), m.rho.end(), 0.0);
  runmemin(dir);
  const std::vector<float> kept(m.rho.begin(), m.rho.end());

  for (const double data : {0.0, 2.0 * charge}) {
    SCOPED_TRACE(data);
    memjob(data > 0.0 ? 1 : 4);
    const float mean = static_cast<float>(charge / static_cast<double>(m.nvoxtot));
    for (float& r : m.rho) r -= mean;
    m.clearedcharge = static_cast<float>(charge);
    m.memrefl[0].obsamp = static_cast<float>(data);
    runmemin(dir);
    const double total = data > 0.0 ? data : charge;
    EXPECT_NEAR(m.memrefl[0].curramp, total, 1e-4 * total);
    if (data > 0.0) {
      // one cycle from the flat start: the top voxel is 50 times the flat value
      const float top = *std::max_element(m.rho.begin(), m.rho.end());
      EXPECT_NEAR(top / (total / static_cast<double>(m.nvoxtot)), 50.0, 50.0 * 2e-5);
    } else {
      for (size_t v = 0; v < kept.size(); ++v) EXPECT_NEAR(m.rho[v], kept[v], 1e-3f * kept[v]) << v;
    }
  }
}

TEST(Mem, MisfitFallsStepShrinksOnlyAfterARiseResultWritten) {
  auto dir = qxtest::scratchdir();
  memjob(60);
  auto& m = qx_module;
  const std::string screen = runmemin(dir);
  const std::vector<MemLine> lines = memlines(screen);
  ASSERT_GE(lines.size(), 3u) << screen;
  for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].cycle, static_cast<int>(k) + 1);
  for (size_t k = 1; k + 1 < lines.size(); ++k) {
    const float factor = lines[k].fcon > lines[k - 1].fcon ? 0.7f : 1.0f;
    EXPECT_NEAR(lines[k + 1].lambda, factor * lines[k].lambda, 1e-4 * lines[k].lambda) << k;
  }
  EXPECT_LT(lines.back().fcon, lines.front().fcon);
  // the loop ends at R < 1 % or after memcycles
  EXPECT_TRUE(lines.back().r < 1.0f || lines.size() == 60u) << screen;
  for (size_t k = 0; k + 1 < lines.size(); ++k) EXPECT_GE(lines[k].r, 1.0f);
  std::vector<float> back(m.rho.size());
  qx::readxplor(back, (dir / "memmed.xplor").string(), 0);
  for (size_t v = 0; v < back.size(); v += 37) EXPECT_NEAR(back[v], m.rho[v], 1e-3f * (1.0f + std::fabs(m.rho[v])));
  EXPECT_TRUE(std::all_of(m.rho.begin(), m.rho.end(), [](float r) { return std::isfinite(r) && r > 0.0f; }));
}

// The misfit derivative keeps the entries with sin(theta)/lambda =
// |h*|/2 within memlimit, worked out on the orthogonal cell; every other sf
// position is cleared.
TEST(Mem, DerivativeMapKeepsOnlyTheEntriesWithinTheLimit) {
  memjob(0);
  auto& m = qx_module;
  m.memlimit = 0.151f;
  for (size_t p = 0; p < m.sf.size(); ++p) m.sf[p] = 0.01f * static_cast<float>(p % 97) - 0.3f;
  const std::vector<float> before(m.sf.begin(), m.sf.end());
  for (auto& r : m.memrefl) {
    r.curra = 0.1f * static_cast<float>(r.indices[0]);
    r.currb = -0.2f * static_cast<float>(r.indices[1]);
  }
  qx::fillsfwithfconder();
  std::vector<float> expected(m.sf.size(), 0.0f);
  int inside = 0, outside = 0;
  for (const auto& r : m.memrefl) {
    double s2 = 0.0;
    for (size_t i = 0; i < 3; ++i) s2 += std::pow(r.indices[i] / static_cast<double>(m.cell[i]), 2);
    if (0.5 * std::sqrt(s2) > m.memlimit) {
      ++outside;
      continue;
    }
    ++inside;
    const auto p = static_cast<size_t>(r.position);
    expected[p] = 2.0f * (before[p] - r.curra);
    expected[p + 1] = 2.0f * (before[p + 1] - r.currb);
  }
  ASSERT_GT(inside, 1);
  ASSERT_GT(outside, 0);
  for (size_t p = 0; p < m.sf.size(); ++p) EXPECT_FLOAT_EQ(m.sf[p], expected[p]) << p;
}

TEST(Mem, FlatDensityNeedsNoStep) {
  auto dir = qxtest::scratchdir();
  memjob(3);
  auto& m = qx_module;
  std::fill(m.rho.begin(), m.rho.end(), 0.5f);
  runmemin(dir);
  for (const float r : m.rho) EXPECT_NEAR(r, 0.5f, 1e-5f);
}

// Whole jobs on a P 21/c structure that no code of the product made: after
// the default polishing cycles, which take F(000) out of the map, the
// refinement fits about as well as after a run without them, and the
// refined map, read back by cctbx, matches the true density with every
// atom on one of its highest peaks.
TEST(Mem, AfterPolishingTheRefinedMapHoldsTheStructure) {
  const std::string dir = qxtest::jobdir("mem", "p21c");
  const int status = runoracle("mem_job.py", {qxtest::solverprogram(), dir});
  if (status == 77) GTEST_SKIP() << "gemmi or cctbx is missing";
  EXPECT_EQ(status, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
