// The privileged origin: groups worked by hand, the origins of table rows,
// candidates that count once, the kept tolerance it leaves, groups given
// away from their origin, and the stop of the candidate search.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "fingerprint_column.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/privileged_origin.h"
#include "symmetry/sg_fingerprint.h"
#include "symmetry/sg_table.h"
#include "symmetry/symmetry_tools.h"

using namespace qx;

namespace {

using Group = qxtest::HallGroup;
using qxtest::hallgroup;


void expectvec(const RVector& got, const RVector& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

class PrivilegedOrigin : public ::testing::Test {
 protected:
  void SetUp() override { resetrunstate(); }
};

}  // namespace

TEST_F(PrivilegedOrigin, PMinusOneAtItsOriginStays) {
  Group g = hallgroup("-P 1");
  g.ops[1].t = {1.0f, -1.0f, 0.0f};  // the inversion at 0, written off by a lattice vector
  privilegedorigin(g.ops, g.centers, g.origin);
  expectvec(g.origin, {0, 0, 0});
  expectvec(g.ops[1].t, {0, 0, 0});
}

TEST_F(PrivilegedOrigin, PMinusOneWithItsCentreAtAQuarter) {
  // The inversion x -> -x + (1/2, 0, 0) has its centre at (1/4, 0, 0); the
  // shift v = (3/4, 0, 0) moves the origin to -v, the same centre.
  Group g = hallgroup("-P 1");
  g.ops[1].t = {0.5f, 0.0f, 0.0f};
  EXPECT_EQ(qxtest::privilegedfingerprint(g), "3300100n{0 (3/4,0,0)");
  expectvec(g.ops[1].t, {0, 0, 0});
}

TEST_F(PrivilegedOrigin, OriginsOfHallSymbols) {
  struct Case {
    const char* hall;
    RVector origin;
  };
  for (const Case& c : {Case{"P 2yab", {0.75f, 0, 0}}, Case{"-P 2ab 2a", {0.25f, 0.75f, 0}},
                        Case{"-F 2uv 2vw", {0.125f, 0.125f, 0.125f}}}) {
    Group g = hallgroup(c.hall);
    privilegedorigin(g.ops, g.centers, g.origin);
    expectvec(g.origin, c.origin);
  }
  // The screw of P 2yab keeps its intrinsic translation only.
  Group g = hallgroup("P 2yab");
  privilegedorigin(g.ops, g.centers, g.origin);
  expectvec(g.ops[1].t, {0, 0.5f, 0});
}

TEST_F(PrivilegedOrigin, EquivalentCandidatesCountOnce) {
  // The eight inversion centres of P-1 are one candidate: a list of one
  // does not overflow.
  Group g = hallgroup("-P 1");
  privilegedorigin(g.ops, g.centers, g.origin, 1);
  expectvec(g.origin, {0, 0, 0});
}

TEST_F(PrivilegedOrigin, LeavesTheKeptToleranceAtOneThousandth) {
  Group g = hallgroup("-P 2ybc");
  privilegedorigin(g.ops, g.centers, g.origin);
  EXPECT_EQ(kepttolerances().from0to1, 0.001f);
}

TEST_F(PrivilegedOrigin, ShiftMappingTheGroupOntoItselfGivesZero) {
  // P-1 given at (1/2, 0, 0): the shift is a lattice half that maps the
  // group onto itself, so the origin reads zero.
  Group g = hallgroup("-P 1");
  g.ops[1].t = {1.0f, 0.0f, 0.0f};
  privilegedorigin(g.ops, g.centers, g.origin);
  expectvec(g.origin, {0, 0, 0});
}

TEST_F(PrivilegedOrigin, CubicGroupsAwayFromTheirOriginAreFound) {
  // Groups of twelve operations whose rotations sum to zero: given away
  // from their origin, the fixed-point passes stop between skew threefold
  // axes (P23, F23) or never settle (I23), unless the translations are
  // standardised after each move. P213 and I213 then give the codes the
  // table stores for them.
  for (const char* hm : {"P23", "F23", "I23", "P213", "I213"}) {
    const int row = sglistbyhm(hm);
    for (const RVector& shift : {RVector{0, 0, 0}, RVector{5.0f / 48, 29.0f / 48, 0.5f},
                                 RVector{0.3172f, 0.0457f, 0.6931f}}) {
      Group g = hallgroup(std::string(sglist[row].hallsymbol));
      shiftsgorigin(g.ops, shift, 1);
      const std::string text = qxtest::privilegedfingerprint(g);
      EXPECT_EQ(text.substr(0, text.find(' ')), sgfingerprint[row]) << hm;
      EXPECT_EQ(sglistbyfp(text), row) << hm;
    }
  }
}

TEST_F(PrivilegedOrigin, AnOriginNearACellFaceIsNotFolded) {
  // A shift that puts the privileged origin within 0.001 of a cell face,
  // after the kept tolerance has become 0.001: the origin and the
  // translations stay exact.
  Group first = hallgroup("-P 1");
  privilegedorigin(first.ops, first.centers, first.origin);
  ASSERT_EQ(kepttolerances().from0to1, 0.001f);
  Group g = hallgroup("-P 1");
  g.ops[1].t = {0.0016f, 0.0f, 0.0f};  // the centre at x = 0.0008
  privilegedorigin(g.ops, g.centers, g.origin);
  expectvec(g.origin, {0.9992f, 0, 0});
  expectvec(g.ops[1].t, {0, 0, 0});
  std::string text;
  sgfp(g.ops, g.centers, g.origin, text);
  EXPECT_EQ(text.substr(0, text.find(' ')), "3300100n{0");
}

TEST_F(PrivilegedOrigin, TranslationsNearAWholeNumberAreNotFoldedOnTheWay) {
  // F2dd as gemmi gives it, moved to a general origin (a case of the
  // invariance oracle): a mirror's translation lies 0.00067 above a whole
  // number, and the kept tolerance has become 0.001.
  const int row = sglistbyhm("F2dd");
  Group g = hallgroup(std::string(sglist[row].hallsymbol));
  const std::pair<IVector, RVector> given[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1.0f, 0.5f, 2.5f}},
      {{1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1.75f, 0.25f, 1.000672217f}},
      {{1, 0, 0, 0, -1, 0, 0, 0, 1}, {-1.25f, -0.556848121f, 3.25f}},
      {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {-2.0f, 1.693151879f, 2.750672217f}},
  };
  g.ops.clear();
  for (const auto& [r, t] : given) g.ops.push_back(SymOp{t, r});
  from0to1vec({}, 0.001f);
  const std::string text = qxtest::privilegedfingerprint(g);
  EXPECT_EQ(text.substr(0, text.find(' ')), sgfingerprint[row]);
}

TEST_F(PrivilegedOrigin, TooManyCandidatesStopThePlainWay) {
  // No group: twofold axes along z at x = 0 and x = 1/5. Every point of the
  // line through them is as good as any other, and five are inequivalent.
  Group g = hallgroup("P 2");
  SymOp second = g.ops[1];
  second.t = {0.4f, 0.0f, 0.0f};
  g.ops.push_back(second);
  testing::internal::CaptureStdout();
  try {
    privilegedorigin(g.ops, g.centers, g.origin, 3);
    FAIL() << "no stop";
  } catch (const StopProgram&) {
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " This group gives a crazy number of origins! Something is wrong. Please contact the author of the "
            "program.\n");
}
