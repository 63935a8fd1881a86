#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "../oracle_spawn.h"
#include "data/fft_plans.h"
#include "data/fourier_mode.h"
#include "data/working_set.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

constexpr double twopi = 2.0 * std::numbers::pi;

void processandsynthesise() {
  ASSERT_NO_FATAL_FAILURE(process());
  qx::setuprhoandfft();
  qx::fourier(-1);
}

}  // namespace

// One reflection (1,0,0) of amplitude 2 and F(000) = 5 on an 8-voxel axis:
// rho(x) = (5 + 4 cos(phi - 2 pi x/8)) / nvoxtot, with phi the phase of F;
// without phases in the input every reflection enters with phase 0.
TEST(FourierMode, SynthesisOfOneReflection) {
  for (std::optional<double> phi : {std::optional<double>(0.7), std::optional<double>(0.0), std::optional<double>()}) {
    setupjob({10, 10, 10, 90, 90, 90}, p1, {8, 8, 8});
    auto& m = qx_module;
    addreflection({1, 0, 0}, 2.0f, phi);
    addreflection({0, 0, 0}, 5.0f, phi ? std::optional<double>(0.0) : std::nullopt);
    processandsynthesise();
    const double p = phi.value_or(0.0);
    for (int z = 0; z < 8; ++z)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const double expected = (5.0 + 4.0 * std::cos(p - twopi * x / 8.0)) / 512.0;
          ASSERT_NEAR(m.rho[static_cast<size_t>(x + 8 * y + 64 * z)], expected, 1e-6) << x << ' ' << y << ' ' << z;
        }
    // The working and the input list take the synthesised values as current.
    EXPECT_NEAR(m.memrefl[1].curra, 2.0f * std::cos(p), 1e-5f);
    EXPECT_NEAR(m.memrefl[1].currb, -2.0f * std::sin(p), 1e-5f);
    EXPECT_NEAR(m.refl[1].curramp, 2.0f, 1e-5f);
  }
}

// Back from the density to the structure factors; in mode "symmetry" they
// become the observed amplitudes.
TEST(FourierMode, AnalysisOfTheDensity) {
  setupjob({7.1f, 9.3f, 11.7f, 90, 90, 90}, p212121, {16, 20, 24});
  auto& m = qx_module;
  const std::vector<Atom> atoms{{0.11, 0.23, 0.07, 6.0}, {0.31, 0.05, 0.41, 8.0}};
  for (const auto& h : std::vector<std::vector<int>>{{1, 1, 1}, {2, 1, 3}, {0, 2, 2}, {3, 0, 1}}) {
    const auto f = modelf(atoms, h);
    addreflection(h, static_cast<float>(std::abs(f)), std::arg(f));
  }
  processandsynthesise();
  std::vector<float> a, b;
  for (const auto& r : m.memrefl) {
    a.push_back(r.curra);
    b.push_back(r.currb);
  }
  m.inperform = "symmetry";
  for (auto& r : m.memrefl) r.obsamp = 0.0f;
  qx::fourier(1);
  for (size_t j = 0; j < m.memrefl.size(); ++j) {
    const auto& r = m.memrefl[j];
    EXPECT_NEAR(r.curra, a[j], 1e-4f);
    EXPECT_NEAR(r.currb, b[j], 1e-4f);
    EXPECT_EQ(r.obsamp, r.curramp);
  }
}

// The map of phased P2(1)2(1)2(1) reflections agrees with cctbx's fft_map of
// the same reflections on the same grid, and its highest peak sits on the
// sulphur atom of the model.
TEST(FourierMode, MapAgreesWithCctbx) {
  const std::vector<int> n{16, 20, 24};
  setupjob({7.1f, 9.3f, 11.7f, 90, 90, 90}, p212121, n);
  auto& m = qx_module;
  const auto dir = std::filesystem::path(qx::logfile()).parent_path();
  if (runoracle("fourier_map_cctbx.py", {dir.string(), "16", "20", "24"}) != 0)
    GTEST_SKIP() << "cctbx not available";
  std::ifstream refl(dir / "reflections.txt");
  int h, k, l;
  double f, phi;
  while (refl >> h >> k >> l >> f >> phi) addreflection({h, k, l}, static_cast<float>(f), phi * std::numbers::pi / 180.0);
  ASSERT_GT(m.totalf, 300);
  processandsynthesise();

  std::ifstream mapfile(dir / "map.txt");
  std::vector<double> expected;
  for (double v = 0.0; mapfile >> v;) expected.push_back(v);
  ASSERT_EQ(static_cast<int64_t>(expected.size()), m.nvoxtot);
  const double volume = 7.1 * 9.3 * 11.7;
  double big = 0.0;
  for (double v : expected) big = std::max(big, std::abs(v));
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(m.rho[i] * static_cast<double>(m.nvoxtot) / volume, expected[i], 1e-4 * big) << i;

  // The highest voxel lies within one voxel of a copy of the sulphur atom.
  const auto top = static_cast<int>(std::max_element(m.rho.begin(), m.rho.end()) - m.rho.begin());
  const double x[3] = {static_cast<double>(top % 16) / 16, static_cast<double>(top / 16 % 20) / 20,
                       static_cast<double>(top / 320) / 24};
  std::ifstream atomsfile(dir / "atoms.txt");
  double s[3];
  atomsfile >> s[0] >> s[1] >> s[2];
  double nearest = 1e9;
  for (const auto& op : m.smop) {
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
      double xi = op.t[static_cast<size_t>(i)];
      for (int j = 0; j < 3; ++j) xi += op.at(i, j) * s[j];
      const double d = std::remainder(xi - x[i], 1.0) * m.cell[static_cast<size_t>(i)];
      d2 += d * d;
    }
    nearest = std::min(nearest, std::sqrt(d2));
  }
  EXPECT_LT(nearest, 0.45);
}
