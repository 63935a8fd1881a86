// Patterson start densities: the flattened Patterson function against
// numpy, the superposition minimum function and its choice of shift, its
// fallback, and the Harker test.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "../oracle_spawn.h"
#include "data/patterson_start.h"
#include "symmetry/numeric.h"
#include "test_atomic_model_fixture.h"
#include "test_working_set_fixture.h"

namespace {

using qx::qx_module;

// |F| of a few equal point atoms in P1.
float pointatoms(const std::vector<int>& h) {
  const double x[4][3] = {{0.11, 0.23, 0.37}, {0.52, 0.71, 0.13}, {0.83, 0.41, 0.66}, {0.29, 0.88, 0.91}};
  std::complex<double> f = 0.0;
  for (const auto& p : x) f += std::polar(1.0, 2.0 * std::numbers::pi * (h[0] * p[0] + h[1] * p[1] + h[2] * p[2]));
  return static_cast<float>(std::abs(f));
}

// The flattened map of the job's working list by the numpy oracle.
std::optional<std::vector<float>> numpyflattened(const std::vector<std::string>& centers) {
  const auto& m = qx_module;
  std::ostringstream in;
  in.precision(9);
  in << m.nvox[0] << ' ' << m.nvox[1] << ' ' << m.nvox[2] << '\n'
     << m.cell[0] << ' ' << m.cell[1] << ' ' << m.cell[2] << '\n'
     << centers.size() << '\n';
  for (const auto& c : centers) in << c << '\n';
  for (const auto& r : m.memrefl) in << r.indices[0] << ' ' << r.indices[1] << ' ' << r.indices[2] << ' ' << r.obsamp << '\n';
  const auto out = runoracletext("patterson_numpy.py", in.str());
  if (!out) return std::nullopt;
  std::istringstream values(*out);
  std::vector<float> p;
  for (float v; values >> v;) p.push_back(v);
  return p;
}

}  // namespace

// A primitive and a body-centred job: only the box around the origin, or
// around each centering vector, is flattened (10 A on 20 voxels: 5 voxels
// each way), the rest is numpy's inverse FFT of |F|^2.
TEST(PattersonStart, FlattenedPattersonAgreesWithNumpy) {
  const std::vector<std::vector<std::string>> centerings{{"0 0 0"}, {"0 0 0", "0.5 0.5 0.5"}};
  for (const auto& centers : centerings) {
    wstest::setupjob({10.0f, 9.0f, 12.0f, 90.0f, 90.0f, 90.0f}, wstest::p1, {20, 18, 24}, centers);
    fullworkinglist({6, 6, 7}, [&](const std::vector<int>& h) {
      return centers.size() == 2 && (h[0] + h[1] + h[2]) % 2 != 0 ? 0.0f : pointatoms(h);
    });
    qx_module.modelrho.assign(static_cast<size_t>(qx_module.nvoxtot), 0.0f);
    const auto expected = numpyflattened(centers);
    if (!expected) GTEST_SKIP() << "numpy not available";
    qx::suppatterson(0);
    const auto& m = qx_module;
    ASSERT_EQ(expected->size(), m.rho.size());
    const float scale = m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{10, 9, 12}))];
    for (size_t i = 0; i < expected->size(); ++i) {
      EXPECT_NEAR(m.rho[i], (*expected)[i], 1e-4f * std::fabs(scale) + 1e-4f) << i;
      ASSERT_EQ(m.rho[i], m.modelrho[i]);
    }
    // the box edges: 5 voxels from the origin flattened, 6 not
    EXPECT_EQ(m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{5, 0, 0}))], m.rho[0]);
    EXPECT_NE(m.rho[static_cast<size_t>(qx::arraylocation(std::vector<int>{6, 0, 0}))], m.rho[0]);
  }
}

// The superposition minimum function is min(P(x), P(x - u)) for a grid
// vector u that is a peak of at most a fifth of the origin, off the
// Harker planes of P1 (no coordinate 0) and more than 2.5 A from the origin.
TEST(PattersonStart, MinimumFunctionShiftsByAQualifyingPeak) {
  wstest::setupjob({10.0f, 9.0f, 12.0f, 90.0f, 90.0f, 90.0f}, wstest::p1, {10, 9, 12});
  fullworkinglist({4, 4, 5}, pointatoms);
  auto& m = qx_module;
  {
    qx::my_srand(5);
    qx::suppatterson(1);
    const std::vector<float> result(m.rho.begin(), m.rho.end());
    ASSERT_TRUE(std::equal(result.begin(), result.end(), m.modelrho.begin()));
    // P itself: the synthesis of |F|^2 alone
    std::fill(m.sf.begin(), m.sf.end(), 0.0f);
    for (const auto& r : m.memrefl) m.sf[static_cast<size_t>(r.position)] = r.obsamp * r.obsamp;
    qx::fft(m.sf2rho);
    const std::vector<float> p(m.rho.begin(), m.rho.end());
    std::vector<int> found;
    std::vector<int> s(3), x(3), y(3);
    for (int is = 0; is < m.nvoxtot && found.empty(); ++is) {
      qx::coordinates(is, s);
      bool same = true;
      for (int ix = 0; ix < m.nvoxtot && same; ++ix) {
        qx::coordinates(ix, x);
        for (int j = 0; j < 3; ++j) y[static_cast<size_t>(j)] = x[static_cast<size_t>(j)] - s[static_cast<size_t>(j)];
        const float expected = std::min(p[static_cast<size_t>(ix)], p[static_cast<size_t>(qx::arraylocation(y))]);
        same = std::fabs(result[static_cast<size_t>(ix)] - expected) <= 1e-4f * p[0];
      }
      if (same) found = s;
    }
    ASSERT_FALSE(found.empty());
    const float peak = p[static_cast<size_t>(qx::arraylocation(found))];
    EXPECT_LE(peak, 0.2f * p[0] * (1.0f + 1e-5f));
    for (int j = 0; j < 3; ++j) EXPECT_NE(found[static_cast<size_t>(j)], 0);
    double d2 = 0.0;
    for (int j = 0; j < 3; ++j) {
      double f = static_cast<double>(found[static_cast<size_t>(j)]) / m.nvox[static_cast<size_t>(j)];
      f -= std::round(f);
      d2 += std::pow(f * m.cell[static_cast<size_t>(j)], 2);
    }
    EXPECT_GT(std::sqrt(d2), 2.5);
  }
}

// Only F(000): the Patterson function is flat, no peak qualifies, and the
// flattened Patterson function is used, with a warning.
TEST(PattersonStart, MinimumFunctionWithoutPeakFallsBackToFlattening) {
  wstest::setupjob({10.0f, 9.0f, 12.0f, 90.0f, 90.0f, 90.0f}, wstest::p1, {10, 9, 12});
  fullworkinglist({0, 0, 0}, [](const std::vector<int>&) { return 3.0f; });
  std::string screen;
  ::testing::internal::CaptureStdout();
  qx::suppatterson(1);
  screen = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(screen.find("Warning, no Patterson peak qualifies"), std::string::npos) << screen;
  for (float v : qx_module.modelrho) EXPECT_FLOAT_EQ(v, 9.0f / 1080.0f);
}

TEST(PattersonStart, HarkerVectors) {
  struct Case {
    std::vector<std::string> ops;
    std::vector<float> v;
    bool harker;
  } cases[] = {
      {wstest::p1, {0.3f, 0.4f, 0.2f}, false},
      {wstest::p1, {0.0f, 0.4f, 0.2f}, true},
      {wstest::p1, {0.3f, 0.4f, 0.0f}, true},
      // P2(1): the section v_y = 1/2 of -x, y+1/2, -z
      {wstest::p21, {0.3f, 0.5f, 0.7f}, true},
      {wstest::p21, {0.3f, 0.4f, 0.7f}, false},
  };
  for (const Case& c : cases) {
    wstest::setupjob({10.0f, 9.0f, 12.0f, 90.0f, 90.0f, 90.0f}, c.ops, {10, 10, 12});
    qx::my_srand(3);
    EXPECT_EQ(qx::isharker(c.v), c.harker) << c.v[0] << " " << c.v[1] << " " << c.v[2];
  }
}
