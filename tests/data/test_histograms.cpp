// Density histograms: the class table of a density (by hand and against
// numpy), the current density at the classes, and the table made from the
// composition or a CIF structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "../oracle_spawn.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/histograms.h"
#include "driver/state/qx_composition.h"
#include "test_atomic_model_fixture.h"
#include "test_working_set_fixture.h"

namespace {

using qx::qx_module;

// rho on a grid of n voxels, holding values.
void density(const std::vector<int>& n, const std::vector<float>& values) {
  auto& m = qx_module;
  qx::setvoxeldivision(n);
  m.sf.assign(static_cast<size_t>(std::max<int64_t>(2 * m.nvoxtotsf, m.nvoxtot)), 0.0f);
  m.rho.assign(values.begin(), values.end());
}

std::vector<float> shuffled(std::vector<float> v, unsigned seed) {
  std::shuffle(v.begin(), v.end(), std::mt19937(seed));
  return v;
}

}  // namespace

// The values 0 .. 999 in any order: every class spans 100 places (the range
// falls by 100 > 999/200 there), the lowest boundary 99 is dropped.
TEST(Histogram, ClassesOfAnEvenlySpreadDensity) {
  qx::resetrunstate();
  std::vector<float> v(1000);
  std::iota(v.begin(), v.end(), 0.0f);
  density({10, 10, 10}, shuffled(v, 5));
  qx::makehistogramfromrho();
  ASSERT_EQ(qx_module.hmclasses, 9);
  EXPECT_TRUE(std::is_sorted(qx_module.rho.begin(), qx_module.rho.end()));
  const auto& t = qx_module.hmgramm;
  EXPECT_EQ(t[0].fraction, 0.0f);
  EXPECT_EQ(t[0].target, 0.0f);
  for (int c = 1; c <= 8; ++c) {
    EXPECT_FLOAT_EQ(t[static_cast<size_t>(c)].fraction, static_cast<float>(100 * c + 99) / 999.0f) << c;
    EXPECT_EQ(t[static_cast<size_t>(c)].target, static_cast<float>(100 * c + 99)) << c;
  }
  EXPECT_EQ(t[9].fraction, 1.0f);
  EXPECT_EQ(t[9].target, 999.0f);

  // a constant density: the second rule alone, equal slices
  density({10, 10, 10}, std::vector<float>(1000, 2.5f));
  qx_module.hmgramm.clear();
  qx::makehistogramfromrho();
  EXPECT_EQ(qx_module.hmclasses, 9);
  EXPECT_FLOAT_EQ(qx_module.hmgramm[4].fraction, 499.0f / 999.0f);

  // 100 voxels or fewer: no classes, class 0 the minimum
  density({10, 10, 1}, shuffled(std::vector<float>(v.begin(), v.begin() + 100), 3));
  qx::makehistogramfromrho();
  EXPECT_EQ(qx_module.hmclasses, 0);
  ASSERT_EQ(qx_module.hmgramm.size(), 1u);
  EXPECT_EQ(qx_module.hmgramm[0].fraction, 0.0f);
  EXPECT_EQ(qx_module.hmgramm[0].target, 0.0f);
}

// A peaked density of 32^3 voxels: numpy's sort gives the same table; the
// current column of the same density is its target, of a density mapped by
// an increasing function the mapped target; rho stays as it was.
TEST(Histogram, TableAgreesWithNumpyAndCurrentMatchesTarget) {
  qx::resetrunstate();
  const std::vector<int> n{32, 32, 32};
  std::mt19937 gen(11);
  std::exponential_distribution<float> peaks(4.0f);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> v(32 * 32 * 32);
  for (float& x : v) x = peaks(gen) * peaks(gen) + noise(gen);
  std::ostringstream text;
  text.precision(9);
  for (float x : v) text << x << '\n';
  const auto table = runoracletext("histogram_classes_numpy.py", text.str());
  if (!table) GTEST_SKIP() << "numpy not available";

  density(n, v);
  qx::makehistogramfromrho();
  std::istringstream in(*table);
  int k = 0;
  in >> k;
  ASSERT_EQ(qx_module.hmclasses, k);
  EXPECT_GT(k, 50);
  for (int c = 0; c <= k; ++c) {
    float fraction, target;
    in >> fraction >> target;
    EXPECT_FLOAT_EQ(qx_module.hmgramm[static_cast<size_t>(c)].fraction, fraction) << c;
    EXPECT_EQ(qx_module.hmgramm[static_cast<size_t>(c)].target, target) << c;
  }
  // every class spans at most 2 % of the voxels and at least 100 of them
  for (int c = 1; c <= k; ++c) {
    const float span = (qx_module.hmgramm[static_cast<size_t>(c)].fraction - qx_module.hmgramm[static_cast<size_t>(c - 1)].fraction) * 32767.0f;
    EXPECT_LE(span, 0.02f * 32767.0f + 1.5f) << c;
    if (c > 1) EXPECT_GE(span, 99.5f) << c;
  }

  qx_module.rho.assign(v.begin(), v.end());
  qx::getcurrenthistogram();
  EXPECT_TRUE(std::equal(v.begin(), v.end(), qx_module.rho.begin()));
  for (const auto& c : qx_module.hmgramm) EXPECT_EQ(c.current, c.target);
  for (float& x : qx_module.rho) x = 2.0f * x + 1.0f;
  qx::getcurrenthistogram();
  for (const auto& c : qx_module.hmgramm) EXPECT_EQ(c.current, 2.0f * c.target + 1.0f);
}

// Tables from the composition (a random structure without symmetry) and
// from the CIF fixture (with the job's group): classes exist, targets rise
// with the fraction, the log lists them, the atoms are freed.
TEST(Histogram, TablesFromCompositionAndStructure) {
  for (int source : {-10, -20}) {
    wstest::setupjob({7.1f, 9.3f, 11.7f, 90.0f, 90.0f, 90.0f}, wstest::p212121, {16, 20, 24});
    auto& m = qx_module;
    qx::qx_composition.compos = {{6, 24}, {8, 8}};
    qx::qx_composition.elnr = 2;
    m.randstructureseed = 17;
    m.bisohm = 2.0f;
    m.expandedlog = 1;
    m.hmclasses = source;
    m.modelstrfile = std::string(QX_TEST_DATA) + "/cif/atoms_p212121.cif";
    fullworkinglist({7, 9, 11});
    qx::generatehistogram();
    EXPECT_GT(m.hmclasses, 10) << source;
    for (int c = 1; c <= m.hmclasses; ++c) {
      EXPECT_GT(m.hmgramm[static_cast<size_t>(c)].fraction, m.hmgramm[static_cast<size_t>(c - 1)].fraction);
      EXPECT_GE(m.hmgramm[static_cast<size_t>(c)].target, m.hmgramm[static_cast<size_t>(c - 1)].target);
    }
    EXPECT_EQ(qx::qx_composition.totatoms, 0);
    const std::string log = wstest::logtext();
    EXPECT_NE(log.find(source == -10 ? "Histogram generated from composition:"
                                     : "Histogram generated from used-supplied structure\n"
                                       "-----"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" Class nr   class position    histogram value\n     0          0.00000"), std::string::npos) << log;
  }
  qx_module.hmclasses = 3;
  std::string screen;
  EXPECT_TRUE(wstest::stops([] { qx::generatehistogram(); }, screen));
  EXPECT_EQ(screen, "Unforeseen error: HMClasses has unknown value. Please inform the author.\n");
}
