// What the symmetry library keeps from call to call: a tolerance passed by
// one caller serves the later callers of the job that pass none, and so do
// the least-squares work space, the fingerprint error code and the random
// generator; a reset of the run state (a new job, or a test) brings all of
// them back to their start.
#include <gtest/gtest.h>

#include <array>

#include "driver/state/run_state.h"
#include "symmetry/least_squares.h"
#include "symmetry/matrices.h"
#include "symmetry/numeric.h"
#include "symmetry/sg_fingerprint.h"

using namespace qx;

namespace {

RMatrix diagonal(float a, float b) {
  RMatrix m(2, 2);
  m(0, 0) = a;
  m(1, 1) = b;
  return m;
}

// What callers that pass no tolerance get.
struct Seen {
  float fold;                 // 0.9995 reduced modulo 1
  bool unit;                  // diag(1.05, 1) taken for the identity
  float rdet;                 // determinant of diag(0.1, 1)
  int idet;                   // determinant of ((2, 1), (1, 1)): pivots 2 and 1/2
  std::array<int, 2> shape;   // of the kept least-squares work space
  int sgfp;                   // fingerprint error code
  float draw;                 // the next random number
};

Seen look() {
  IMatrix i(2, 2);
  i.a = {2, 1, 1, 1};
  return {from0to1vec({0.9995f})[0], isunitmatrixr(diagonal(1.05f, 1.0f)),
          rdeterminant(diagonal(0.1f, 1.0f)), ideterminant(i), workspaceshape(), sgfp_errorcode(),
          my_rand()};
}

// The first two draws of a default-constructed mt19937 (seed 5489), fixed by
// the C++ standard and given alike by numpy's RandomState(5489): their top 24
// bits scaled into [0, 1).
constexpr float firstdraw = static_cast<float>(3499211612u >> 8) / 16777216.0f;
constexpr float seconddraw = static_cast<float>(581869302u >> 8) / 16777216.0f;

void expectstart(const Seen& s) {
  EXPECT_NEAR(s.fold, 0.9995f, 1e-6f);
  EXPECT_FALSE(s.unit);
  EXPECT_NEAR(s.rdet, 0.1f, 1e-6f);
  EXPECT_EQ(s.idet, 1);
  EXPECT_EQ(s.shape, (std::array<int, 2>{0, 0}));
  EXPECT_EQ(s.sgfp, 0);
  EXPECT_EQ(s.draw, firstdraw);
}

}  // namespace

TEST(KeptState, LastsTheJobAndStartsAnewWithTheNext) {
  resetrunstate();
  expectstart(look());

  // One caller passes its tolerances, solves a 3 x 2 system and fails to
  // code a digit; the next callers of the job see all of it.
  from0to1vec({0.25f}, 0.001f);
  isunitmatrixr(diagonal(1.0f, 1.0f), 0.1f);
  rdeterminant(diagonal(1.0f, 1.0f), 0.5f);
  IMatrix unit = unitmat(2);
  ideterminant(unit, 0.6f);
  RVector x;
  solvelinear(RMatrix(3, 2, 1.0f), {1, 1, 1}, x);
  nr2char(64);
  const Seen kept = look();
  EXPECT_EQ(kept.fold, 0.0f);
  EXPECT_TRUE(kept.unit);
  EXPECT_EQ(kept.rdet, 0.0f);
  EXPECT_EQ(kept.idet, 0);
  EXPECT_EQ(kept.shape, (std::array<int, 2>{3, 2}));
  EXPECT_EQ(kept.sgfp, -2);
  EXPECT_EQ(kept.draw, seconddraw);

  // A new job starts from the defaults and a fresh generator.
  resetrunstate();
  expectstart(look());
}
