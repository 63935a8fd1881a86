// Alignment with another density: a model moved away from its reference
// comes back with an agreement near zero, its inverse image is turned over
// by the second try, a centrosymmetric group tries once, a reference on
// another grid is resampled once, a sum on another grid too, and the three
// modes write what they should.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symsearch/alignment.h"
#include "test_origin_fixture.h"

using namespace qx;

namespace {

using qxtest::shift0;
const std::vector<double> origin{0, 0, 0};

// The density of the model at its origin, as the reference on the grid n.
FftArray modeldensity(const std::vector<int>& n) {
  auto& m = qx_module;
  const auto keepn = m.nvox;
  const auto keep = qxtest::currentvalues();
  std::vector<ReflectionEntry> list = m.memrefl;
  qxtest::setreflections(n, 8);
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, origin);
  fft(m.sf2rho);
  FftArray density = m.rho;
  m.memrefl = list;
  qxtest::setreflections(keepn, 8);
  qxtest::setvalues(keep);
  return density;
}

class Alignment : public ::testing::Test {
 protected:
  void SetUp() override {
    resetrunstate();
    qx_module.terminal = 0;
    qxtest::searchgroup("P 2ac 2ab");
    qxtest::setreflections({24, 24, 24}, 8);
  }
  void reference(const std::vector<int>& n) {
    qx_module.refrho = modeldensity(n);
    qx_module.nvoxref = n;
    qx_module.refrhotype = "xplor";
  }
  double match() { return qxtest::bestmatch(qxtest::p212121atoms, qxtest::p212121weights, {origin}); }
};

}  // namespace

TEST_F(Alignment, ShiftedModelComesBackToTheReference) {
  reference({24, 24, 24});
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  qxtest::LogFile log;
  matchreference(referencedensity, alignandreport);
  EXPECT_GT(match(), 0.999);
  EXPECT_LT(qx_module.currhoprops.refmatch, 1.0f);
  // rho holds the reference on return
  EXPECT_EQ(qx_module.rho, qx_module.refrho);
  const std::string text = log.text();
  EXPECT_NE(text.find("The density was aligned with the reference file, agreement "), std::string::npos);
  EXPECT_NE(text.find("Shift: "), std::string::npos);
  EXPECT_EQ(text.find("Warning"), std::string::npos);
}

TEST_F(Alignment, InverseImageWinsTheSecondTry) {
  reference({24, 24, 24});
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  qxtest::mirrorimage();
  ASSERT_LT(match(), 0.9);
  matchreference(referencedensity, alignandreport);
  EXPECT_GT(match(), 0.999);
  EXPECT_LT(qx_module.currhoprops.refmatch, 1.0f);
}

TEST_F(Alignment, CentrosymmetricGroupIsNeverInverted) {
  // With the inversion in the group only the density itself is tried, so
  // an inverted non-centrosymmetric model stays inverted.
  reference({24, 24, 24});
  qx_module.centro = 1;
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  qxtest::mirrorimage();
  matchreference(referencedensity, alignandmeasure);
  EXPECT_LT(match(), 0.9);
  EXPECT_GT(qx_module.twodenmatch, 10.0f);
}

TEST_F(Alignment, ReferenceOnAnotherGridIsResampledOnce) {
  reference({20, 20, 20});
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  matchreference(referencedensity, alignandreport);
  EXPECT_EQ(qx_module.nvoxref, qx_module.nvox);
  EXPECT_EQ(qx_module.refrho.size(), static_cast<size_t>(qx_module.nvoxtot));
  EXPECT_GT(match(), 0.999);
  const FftArray once = qx_module.refrho;
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  matchreference(referencedensity, alignandreport);
  EXPECT_EQ(qx_module.refrho, once);
  EXPECT_GT(match(), 0.999);
}

TEST_F(Alignment, SumOnAnotherGridIsResampledNotCopied) {
  auto& m = qx_module;
  m.nvoxfine = {20, 20, 20};
  m.sumrho = modeldensity(m.nvoxfine);
  for (float& v : m.sumrho) v *= 3.0f;  // three densities summed
  m.wantsumrho = qx::SumMode::all;
  m.nsummed = 3;
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  matchreference(summeddensity, alignandreport);
  EXPECT_EQ(m.sumrho.size(), static_cast<size_t>(m.nvoxtot));
  EXPECT_EQ(m.nvoxsum, m.nvox);
  EXPECT_GT(match(), 0.999);
}

TEST_F(Alignment, ModesWriteTheirResults) {
  reference({24, 24, 24});
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  qxtest::LogFile log;
  matchreference(referencedensity, alignonly);
  EXPECT_EQ(qx_module.currhoprops.refmatch, 100.0f);
  EXPECT_EQ(qx_module.twodenmatch, 100.0f);
  EXPECT_TRUE(qx_module.twodenshift.empty());
  EXPECT_GT(match(), 0.95);  // aligned to the nearest voxel, no refinement

  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  matchreference(referencedensity, alignandmeasure);
  EXPECT_LT(qx_module.twodenmatch, 5.0f);
  EXPECT_EQ(qx_module.currhoprops.refmatch, qx_module.twodenmatch);
  ASSERT_EQ(qx_module.twodenshift.size(), 3u);
  // the voxel that moves the shifted model back onto the reference
  for (int i = 0; i < 3; ++i) {
    const double d = qx_module.twodenshift[i] + shift0[i];
    EXPECT_NEAR(d - std::round(d), 0.0, 1.0 / 24) << i;
  }
  EXPECT_EQ(log.text().find("aligned"), std::string::npos);
}

TEST_F(Alignment, AmplitudeLimitsSkipTheRefinement) {
  reference({24, 24, 24});
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  qx_module.intformatchlow = 1.0f;  // the map from the stronger reflections only
  matchreference(referencedensity, alignandreport);
  // unrefined: the shift stays on a voxel, so the match is close, not exact
  EXPECT_GT(match(), 0.9);
}
