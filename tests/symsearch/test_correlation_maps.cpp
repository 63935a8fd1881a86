// Correlation maps against numpy, the coincidence agreement of a model
// shifted off its origin, of random phases and of the cases without
// information, and the Newton refinement of the shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "driver/state/run_state.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/shift_refinement.h"
#include "symsearch_fixture.h"

using namespace qx;

namespace {

const std::vector<double> x0{0.13, 0.27, 0.41};

class CorrelationMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    resetrunstate();
    qxtest::setgroup("P 2ac 2ab");
    qxtest::setreflections({24, 24, 24}, 9);
  }
  // The model moved by x0: its operations take their translations from
  // t + (I - R) x0, and the agreement is best at the shift -x0.
  static void shiftedmodel() { qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, x0); }
  static RVector minusx0() { return {-0.13f, -0.27f, -0.41f}; }
};

// The map of genpatterson against numpy's inverse transform of the same
// coefficients.
void expectoraclemap(const std::string& mode) {
  const auto& m = qx_module;
  std::ostringstream in;
  in << mode << "\n" << m.nvox[0] << " " << m.nvox[1] << " " << m.nvox[2] << "\n";
  in.precision(9);
  for (const auto& r : m.memrefl)
    in << r.indices[0] << " " << r.indices[1] << " " << r.indices[2] << " " << r.curra << " " << r.currb << "\n";
  const auto out = runoracletext("correlation_map.py", in.str());
  if (!out) GTEST_SKIP() << "numpy not available";
  std::istringstream values(*out);
  std::vector<double> want;
  for (double v; values >> v;) want.push_back(v);
  ASSERT_EQ(want.size(), m.rho.size());
  double big = 0.0;
  for (double v : want) big = std::max(big, std::abs(v));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(m.rho[i], want[i], 1e-4 * big) << "voxel " << i;
}

}  // namespace

TEST_F(CorrelationMaps, PattersonMapMatchesNumpy) {
  shiftedmodel();
  genpatterson(1);
  expectoraclemap("patterson");
}

TEST_F(CorrelationMaps, InvertedImageMapMatchesNumpy) {
  shiftedmodel();
  genpatterson(-1);
  expectoraclemap("square");
}

TEST_F(CorrelationMaps, ImageOfASymmetricDensityIsThePatterson) {
  // At its own origin the model is its own image under every operation.
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0, 0, 0});
  genpatterson(1);
  const FftArray patterson = qx_module.rho;
  float big = *std::max_element(patterson.begin(), patterson.end());
  for (int op = 2; op <= 4; ++op) {
    memrefl2sf();
    genpatterson(op);
    for (size_t i = 0; i < patterson.size(); ++i)
      ASSERT_NEAR(qx_module.rho[i], patterson[i], 1e-4f * big) << "operation " << op << " voxel " << i;
  }
}

TEST_F(CorrelationMaps, ShiftedModelAgreesAtItsShiftForBothFormulas) {
  shiftedmodel();
  for (int formula : {1, 2}) {
    qx_module.coinccode = formula;
    SCOPED_TRACE(formula);
    for (int sel : {0, 2, 3, 4}) EXPECT_LT(coincidencers(sel, minusx0()), 0.01f) << "selector " << sel;
    EXPECT_GT(coincidencers(0, {0, 0, 0}), 30.0f);
    // The identity against itself, at no shift and at a lattice vector.
    EXPECT_NEAR(coincidencers(identityimage, {0, 0, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(coincidencers(identityimage, {1, -2, 3}), 0.0f, 1e-3f);
  }
}

TEST_F(CorrelationMaps, RandomPhasesGiveAboutOneHundred) {
  shiftedmodel();
  qxtest::randomphases(5);
  for (int formula : {1, 2}) {
    qx_module.coinccode = formula;
    const float v = coincidencers(0, minusx0());
    EXPECT_GT(v, 85.0f) << formula;
    EXPECT_LT(v, 115.0f) << formula;
  }
}

TEST_F(CorrelationMaps, InvertedImageOfANonCentrosymmetricModelDisagrees) {
  shiftedmodel();
  EXPECT_NEAR(coincidencers(identityimage, {0, 0, 0}), 0.0f, 1e-3f);
  EXPECT_GT(coincidencers(invertedimage, {0, 0, 0}), 30.0f);
}

TEST_F(CorrelationMaps, MissingReflectionsAndF000NeverCount) {
  shiftedmodel();
  auto& m = qx_module;
  m.memrefl[5].code = ReflectionCode::missing;
  const float before = coincidencers(0, {0.1f, 0.2f, 0.3f});
  // Garbage in the entries of F(000) and of the missing reflection; sf,
  // where the images are read, stays as it was.
  for (int j : {0, 5}) {
    m.memrefl[j].curra = -50.0f;
    m.memrefl[j].currb = 70.0f;
    m.memrefl[j].curramp = 1e6f;
  }
  EXPECT_EQ(coincidencers(0, {0.1f, 0.2f, 0.3f}), before);
}

TEST_F(CorrelationMaps, NoInformationGivesOneHundredNotNaN) {
  shiftedmodel();
  auto& m = qx_module;
  struct Case {
    const char* what;
    int formula;
    void (*prepare)();
  };
  const Case cases[] = {
      {"every reflection missing, formula 1", 1,
       [] { for (auto& r : qx_module.memrefl) r.code = ReflectionCode::missing; }},
      {"every reflection missing, formula 2", 2,
       [] { for (auto& r : qx_module.memrefl) r.code = ReflectionCode::missing; }},
      {"zero amplitudes, formula 1", 1,
       [] { for (auto& r : qx_module.memrefl) r.curramp = 0.0f; }},
      {"equal amplitudes, formula 2", 2,
       [] { for (auto& r : qx_module.memrefl) r.curramp = 3.0f; }},
      {"only F(000), formula 2", 2, [] { qx_module.mendf = qx_module.mstartf; }},
  };
  for (const auto& c : cases) {
    shiftedmodel();
    m.mendf = static_cast<int>(m.memrefl.size()) - 1;
    for (auto& r : m.memrefl) r.code = ReflectionCode::observed;
    m.coinccode = c.formula;
    c.prepare();
    for (int sel : {0, identityimage}) EXPECT_EQ(coincidencers(sel, {0.1f, 0.2f, 0.3f}), 100.0f) << c.what;
  }
  // The identity of a group with no other operation compares nothing.
  m.mendf = static_cast<int>(m.memrefl.size()) - 1;
  m.nsymprim = 1;
  EXPECT_EQ(coincidencers(0, {0, 0, 0}), 100.0f);
}

TEST_F(CorrelationMaps, NewtonRecoversTheShift) {
  shiftedmodel();
  const RVector want = minusx0();
  // Formula 1 is quadratic in the phase differences near the optimum:
  // Newton lands on it. Formula 2 is a correlation, flat to fourth order
  // there, so each step closes only a third of the distance and the
  // refinement stops within about a tenth of a voxel.
  struct Case {
    int formula;
    float off;        // voxels from the optimum at the start, per component
    float tolerance;  // voxels
  };
  for (const Case c : {Case{1, 0.3f, 0.01f}, Case{1, 0.1f, 0.01f}, Case{2, 0.3f, 0.2f}}) {
    qx_module.coinccode = c.formula;
    RVector x{want[0] + c.off / 24, want[1] - c.off / 24, want[2] + c.off / 24};
    EXPECT_TRUE(refineorigpos(x, {0, 1, 2}, 0)) << c.formula;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(x[i], want[i], c.tolerance / 24) << "formula " << c.formula << " start " << c.off << " component " << i;
  }
}

TEST_F(CorrelationMaps, NewtonRefinesOnlyTheComponentsAsked) {
  shiftedmodel();
  // Operation 2 (2-fold along z) fixes x and y of the shift only.
  RVector x{-0.13f + 0.01f, -0.27f - 0.01f, 0.5f};
  EXPECT_TRUE(refineorigpos(x, {0, 1}, 2));
  EXPECT_NEAR(x[0], -0.13f, 0.0005f);
  EXPECT_NEAR(x[1], -0.27f, 0.0005f);
  EXPECT_EQ(x[2], 0.5f);
}

TEST_F(CorrelationMaps, NewtonAtTheOptimumStaysPut) {
  shiftedmodel();
  RVector x = minusx0();
  EXPECT_TRUE(refineorigpos(x, {0, 1, 2}, 0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], minusx0()[i], 1e-5f);
}

TEST_F(CorrelationMaps, NewtonOnAFlatSurfaceFails) {
  shiftedmodel();
  for (auto& r : qx_module.memrefl) r.code = ReflectionCode::missing;
  RVector x{0.1f, 0.2f, 0.3f};
  EXPECT_FALSE(refineorigpos(x, {0, 1, 2}, 0));
}

TEST_F(CorrelationMaps, DerivativesOfOneReflectionByHand) {
  // One reflection h = (1, 2, 0) against itself: d = h.x cycles, so the
  // agreement of formula 1 is 100 (h.x)^2 / (1/12), its gradient
  // 200 h_k (h.x) * 12 and its curvature 200 h_k h_l * 12.
  shiftedmodel();
  auto& m = qx_module;
  for (auto& r : m.memrefl)
    if (r.indices != std::vector<int>{1, 2, 0}) r.code = ReflectionCode::missing;
  const CoincidenceTerms terms(identityimage);
  ASSERT_EQ(terms.size(), 1);
  const double twelfth = 0.0833333f;
  const std::vector<double> x{0.01, 0.002, 0.3};
  const double hx = 0.01 + 2 * 0.002;
  EXPECT_NEAR(terms.value(x), 100 * hx * hx / twelfth, 1e-6);
  EXPECT_NEAR(deriv1(terms, x, 0), 200 * hx / twelfth, 1e-4);
  EXPECT_NEAR(deriv1(terms, x, 1), 400 * hx / twelfth, 1e-4);
  EXPECT_NEAR(deriv1(terms, x, 2), 0.0, 1e-6);
  EXPECT_NEAR(deriv2(terms, x, 0, 1), 400 / twelfth, 1e-2);
  EXPECT_NEAR(deriv2(terms, x, 1, 1), 800 / twelfth, 1e-2);
  EXPECT_NEAR(deriv2(terms, x, 2, 0), 0.0, 1e-6);
}
