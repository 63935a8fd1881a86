// Origin shift and symmetry averaging of the structure factors: round trip,
// lattice vectors, a model moved back to its origin, the extinctions of a
// centred lattice, averaging that gives data with the group's symmetry, and
// images that cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/origin_shift.h"
#include "symsearch_fixture.h"

using namespace qx;

namespace {

struct Value {
  float a, b, amp;
};

std::vector<Value> values() {
  std::vector<Value> v;
  for (const auto& r : qx_module.memrefl) v.push_back({r.curra, r.currb, r.curramp});
  return v;
}

// Equal within tol of the largest amplitude.
void expectsame(const std::vector<Value>& got, const std::vector<Value>& want, float tol) {
  ASSERT_EQ(got.size(), want.size());
  float big = 0.0f;
  for (size_t j = 1; j < want.size(); ++j) big = std::max(big, want[j].amp);
  for (size_t j = 0; j < got.size(); ++j) {
    const float t = tol * big;
    ASSERT_NEAR(got[j].a, want[j].a, t) << "entry " << j;
    ASSERT_NEAR(got[j].b, want[j].b, t) << "entry " << j;
  }
}

bool oddhk(const ReflectionEntry& r) { return (r.indices[0] + r.indices[1]) % 2 != 0; }

class OriginShift : public ::testing::Test {
 protected:
  void SetUp() override {
    resetrunstate();
    qxtest::setgroup("P 2ac 2ab");
    qxtest::setreflections({24, 24, 24}, 8);
  }
};

}  // namespace

TEST_F(OriginShift, ShiftAndBackRestoresThePhases) {
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
  const auto start = values();
  shiftoraverage({0.21f, -0.37f, 0.05f}, shiftonly);
  // One entry by hand: the phase of the grid value moves by -2 pi h.x.
  const auto& r = qx_module.memrefl[7];
  const double hx = 0.21 * r.indices[0] - 0.37 * r.indices[1] + 0.05 * r.indices[2];
  const std::complex<double> want =
      std::complex<double>(start[7].a, start[7].b) * std::polar(1.0, -2.0 * 3.1415927 * hx);
  EXPECT_NEAR(r.curra, want.real(), 1e-4 * start[7].amp);
  EXPECT_NEAR(r.currb, want.imag(), 1e-4 * start[7].amp);
  shiftoraverage({-0.21f, 0.37f, -0.05f}, shiftonly);
  auto back = values();
  back[0] = start[0];  // F(000) is never touched
  expectsame(back, start, 1e-5f);
  EXPECT_EQ(qx_module.memrefl[0].curra, start[0].a);
}

TEST_F(OriginShift, ZeroShiftOrLatticeVectorPutsBackObservedAmplitudes) {
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
  auto& m = qx_module;
  const auto start = values();
  for (int j = 1; j <= m.mendf; ++j) m.memrefl[j].obsamp = j == 9 ? 0.0f : 2.0f * m.memrefl[j].curramp;
  for (const RVector& x : {RVector{0, 0, 0}, RVector{1, -2, 3}}) {
    memrefl2sf();
    for (int j = 1; j <= m.mendf; ++j) {
      m.memrefl[j].curra = start[j].a;
      m.memrefl[j].currb = start[j].b;
    }
    memrefl2sf();
    shiftoraverage(x, shiftonly);
    for (int j = 1; j <= m.mendf; ++j) {
      const float f = j == 9 ? 0.0f : 2.0f;
      ASSERT_NEAR(m.memrefl[j].curra, f * start[j].a, 1e-4f * (1 + start[j].amp)) << j;
      ASSERT_NEAR(m.memrefl[j].currb, f * start[j].b, 1e-4f * (1 + start[j].amp)) << j;
      // The current amplitude is left as it was.
      ASSERT_EQ(m.memrefl[j].curramp, start[j].amp);
    }
  }
}

TEST_F(OriginShift, ShiftFromTheAgreementTakesTheModelToItsOrigin) {
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0, 0, 0});
  const auto atorigin = values();
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
  const RVector x{-0.13f, -0.27f, -0.41f};
  ASSERT_LT(coincidencers(allprimitive, x), 0.01f);
  for (int mode : {shiftonly, averagephases, averagevectors}) {
    qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
    shiftoraverage(x, mode);
    expectsame(values(), atorigin, 2e-5f);
    // sf holds the same values.
    for (const auto& r : qx_module.memrefl) ASSERT_EQ(qx_module.sf[r.position], r.curra);
  }
}

TEST_F(OriginShift, AveragingGivesTheSymmetryOfTheGroup) {
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
  qxtest::randomphases(11);
  for (int mode : {averagephases, averagevectors}) {
    qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
    qxtest::randomphases(11);
    shiftoraverage({0, 0, 0}, mode);
    sf2memrefl();
    // The averaged data agree with every operation at the origin, and a
    // second average changes nothing: every entry saw the same images.
    EXPECT_LT(coincidencers(allprimitive, {0, 0, 0}), 0.01f) << mode;
    const auto once = values();
    for (auto& r : qx_module.memrefl) r.obsamp = r.curramp;
    shiftoraverage({0, 0, 0}, mode);
    expectsame(values(), once, 1e-5f);
  }
}

TEST_F(OriginShift, CentredLatticeZeroesItsExtinctions) {
  qxtest::setgroup("C 2y");
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0, 0, 0});
  // Phases and amplitudes with no symmetry: every reflection non-zero.
  auto& m = qx_module;
  for (int j = 1; j <= m.mendf; ++j) qxtest::setvalue(m.memrefl[j], std::polar(1.0 + j % 5, 0.7 * j));
  memrefl2sf();
  const auto start = values();
  for (int mode : {shiftonly, averagephases, averagevectors}) {
    for (int j = 1; j <= m.mendf; ++j) qxtest::setvalue(m.memrefl[j], {start[j].a, start[j].b});
    memrefl2sf();
    shiftoraverage({0, 0, 0}, mode);
    int kept = 0, zeroed = 0;
    for (int j = 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[j];
      const bool zero = r.curra == 0.0f && r.currb == 0.0f;
      if (oddhk(r) && mode != shiftonly) {
        EXPECT_TRUE(zero && r.curramp == 0.0f) << "mode " << mode << " entry " << j;
        ++zeroed;
      } else {
        kept += zero ? 0 : 1;
      }
    }
    EXPECT_GT(kept, 100) << mode;
    if (mode != shiftonly) EXPECT_GT(zeroed, 100);
  }
}

TEST_F(OriginShift, ImagesWhosePhasesCancelGiveZero) {
  // In P-1 the image of h is -h with the conjugate value: a phase of 90
  // degrees and its image sum to no phase at all.
  qxtest::setgroup("-P 1");
  auto& m = qx_module;
  for (int j = 1; j <= m.mendf; ++j) qxtest::setvalue(m.memrefl[j], std::polar(2.0, j % 2 == 0 ? 0.0 : 1.5707963));
  memrefl2sf();
  for (int mode : {averagephases, averagevectors}) {
    shiftoraverage({0, 0, 0}, mode);
    for (int j = 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[j];
      if (r.indices[0] == 0) continue;  // there the mate is an entry of its own
      if (j % 2 == 0)
        ASSERT_NEAR(std::abs(r.curra), 2.0f, 1e-5f) << j;
      else
        ASSERT_TRUE(r.curra == 0.0f && r.currb == 0.0f && r.curramp == 0.0f) << j;
    }
    for (int j = 1; j <= m.mendf; ++j) qxtest::setvalue(m.memrefl[j], std::polar(2.0, j % 2 == 0 ? 0.0 : 1.5707963));
    memrefl2sf();
  }
}

TEST_F(OriginShift, ReflectionListIsRefreshed) {
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
  auto& m = qx_module;
  // Two merged reflections: one stored as it is, one as its Friedel mate.
  m.refl = {m.memrefl[3], m.memrefl[4]};
  m.refl[1].position = -m.refl[1].position;
  m.startf = 0;
  m.endf = 1;
  shiftoraverage({0.1f, 0.2f, 0.3f}, averagevectors);
  EXPECT_EQ(m.refl[0].curra, m.memrefl[3].curra);
  EXPECT_EQ(m.refl[0].currb, m.memrefl[3].currb);
  EXPECT_EQ(m.refl[1].currb, -m.memrefl[4].currb);
}
