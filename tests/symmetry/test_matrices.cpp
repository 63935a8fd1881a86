/*
 * Tests the dense matrix routines: reducing values into [0, 1) with a tolerance, identity and
 * determinant tests and the tolerances they keep, rank, inversion and its singular marker, LU
 * decomposition, products of integer and real matrices and vectors, and the least-squares solver
 * checked against numpy output. Matrices are written row by row through byrows, so each expected
 * value reads as on paper. Every test starts from a reset run state, since several routines keep
 * the last tolerance passed and a later test would otherwise see an earlier one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "oracle.h"
#include "symmetry/least_squares.h"
#include "symmetry/matrices.h"

using namespace qx;

namespace {

// Builds a matrix from rows, as one writes it down.
template <class T>
Matrix<T> byrows(std::initializer_list<std::initializer_list<T>> r) {
  // The column count is taken from the first row.
  Matrix<T> a(static_cast<int>(r.size()), static_cast<int>(r.begin()->size()));
  int i = 0;
  for (const auto& row : r) {
    int j = 0;
    for (T v : row) a(i, j++) = v;
    ++i;
  }
  return a;
}

RMatrix rows(std::initializer_list<std::initializer_list<float>> r) { return byrows<float>(r); }
IMatrix irows(std::initializer_list<std::initializer_list<int>> r) { return byrows<int>(r); }

class Matrices : public ::testing::Test {
 protected:
  // Resets the kept tolerances, the work space and the random generator, so each test sees the
  // defaults, such as 1e-5 for from0to1vec.
  void SetUp() override { resetrunstate(); }
};

}  // namespace

TEST_F(Matrices, From0to1vecReducesWithTheInitialTolerance) {
  // Each value goes to [0, 1), and those within the default 1e-5 of a whole number become 0:
  // 0.999995 lies 0.000005 below 1 and -0.000001 just below 0, while -0.2 gives 0.8 and 2.25 gives
  // 0.25.
  const RVector r = from0to1vec({-0.2f, 1.0f, 0.999995f, -0.000001f, 2.25f, -3.0f});
  const RVector want{0.8f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r[i], want[i], 1e-6f) << i;
  // Exactly zero, not a tiny remainder: callers compare against 0.
  EXPECT_EQ(r[2], 0.0f);
  EXPECT_EQ(r[3], 0.0f);
}

TEST_F(Matrices, From0to1vecKeepsTheLastTolerancePassed) {
  // 0.9995 lies 0.0005 below 1, more than the default 1e-5, so it stays; once 0.001 is passed,
  // both 0.9995 and 1.0004 lie within it of 1 and fold to 0.
  EXPECT_NEAR(from0to1vec({0.9995f})[0], 0.9995f, 1e-6f);
  from0to1vec({0.5f}, 0.001f);
  EXPECT_FLOAT_EQ(kepttolerances().from0to1, 0.001f);
  EXPECT_EQ(from0to1vec({0.9995f})[0], 0.0f);
  EXPECT_EQ(from0to1vec({1.0004f})[0], 0.0f);
  // A new job starts again from 1e-5.
  resetrunstate();
  EXPECT_NEAR(from0to1vec({0.9995f})[0], 0.9995f, 1e-6f);
}

TEST_F(Matrices, IdentityTests) {
  RMatrix a = toreal(unitmat(3));
  EXPECT_TRUE(isunitmatrixr(a));
  // The default tolerance is 1e-5; 0.00002 exceeds it until 1e-4 is passed, and 1e-4 then serves
  // the later call that passes none.
  a(0, 2) = 0.00001f;
  EXPECT_TRUE(isunitmatrixr(a));  // a difference of exactly the tolerance passes
  a(0, 2) = 0.00002f;
  EXPECT_FALSE(isunitmatrixr(a));
  EXPECT_TRUE(isunitmatrixr(a, 0.0001f));
  EXPECT_TRUE(isunitmatrixr(a));  // kept
  resetrunstate();

  IMatrix u = unitmat(4);
  EXPECT_TRUE(isunitmatrixi(u));
  u(3, 2) = 1;
  EXPECT_FALSE(isunitmatrixi(u));
  // The last argument counts the components compared: the vectors agree in the first two and
  // differ in the third.
  EXPECT_TRUE(equalveci({1, 2, 3}, {1, 2, 4}, 2));
  EXPECT_FALSE(equalveci({1, 2, 3}, {1, 2, 4}, 3));
}

TEST_F(Matrices, Rank) {
  struct Case {
    RMatrix a;
    int rank;
  };
  // The last case is diag(1, -1, -1) - I = diag(0, -2, -2), whose two nonzero rows give rank 2.
  const Case cases[] = {
      {RMatrix(3, 3), 0},
      {toreal(unitmat(4)), 4},
      {rows({{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}), 2},
      {rows({{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}), 1},
      {rows({{0, 1, 0}, {0, 0, 1}}), 2},      // wide, leading zero column
      {rows({{1, 0}, {0, 1}, {1, 1}}), 2},    // tall
      {rows({{0, 0, 0}, {0, -2, 0}, {0, 0, -2}}), 2},  // R - I of a twofold about x
  };
  for (const Case& c : cases) EXPECT_EQ(getrank(c.a), c.rank);
}

TEST_F(Matrices, InverseOfHandWorkedMatrices) {
  // ((2,1),(1,1)) has the inverse ((1,-1),(-1,2)).
  const RMatrix inv = rinvert(rows({{2, 1}, {1, 1}}));
  EXPECT_EQ(inv, rows({{1, -1}, {-1, 2}}));

  // A hexagonal metric-like matrix and one that needs row exchanges.
  for (const RMatrix& a : {rows({{4, -2, 0}, {-2, 4, 0}, {0, 0, 9}}),
                           rows({{0, 2, 1}, {1, 0, 0}, {3, 1, 0}}),
                           rows({{0, 0, 0, 1}, {0, 0, 2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}})}) {
    // A times its inverse must pass the identity test at the default 1e-5; the 4 x 4 anti-diagonal
    // has a zero in every leading position, so its inversion needs row exchanges.
    const RMatrix p = mult_rmrm(a, rinvert(a));
    EXPECT_TRUE(isunitmatrixr(p)) << a.rows;
  }
  // Integer 4-fold rotation: the inverse is its transpose.
  const IMatrix r4 = irows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  // iinvert returns a real matrix, compared here with the transpose of r4.
  EXPECT_EQ(iinvert(r4), rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}));
}

TEST_F(Matrices, SingularInverseIsMarked) {
  for (const RMatrix& a : {rows({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}), rows({{1, 2}, {2, 4}})}) {
    // A singular input gives the unit matrix with 1e30 in its first element, a marker callers can
    // test for, not an inverse.
    RMatrix want = toreal(unitmat(a.rows));
    want(0, 0) = 1e30f;
    EXPECT_EQ(rinvert(a), want);
  }
}

TEST_F(Matrices, LuSolvesWithPivoting) {
  RMatrix a = rows({{0, 2, 1}, {1, 1, 0}, {2, 0, 3}});
  IVector indx;
  int d = 0, err = 0;
  // a(0,0) is 0, so the decomposition must exchange rows; ludcmp overwrites a with the factors and
  // records the exchanges in indx, which lubksb needs to solve in place in b.
  ludcmp(a, indx, d, err);
  ASSERT_EQ(err, 0);
  // x = (1, 2, 3): b = A x = (7, 3, 11).
  RVector b{7, 3, 11};
  lubksb(a, indx, b);
  EXPECT_NEAR(b[0], 1.0f, 1e-5f);
  EXPECT_NEAR(b[1], 2.0f, 1e-5f);
  EXPECT_NEAR(b[2], 3.0f, 1e-5f);
}

TEST_F(Matrices, Determinants) {
  EXPECT_EQ(ideterminant(irows({{0, 1}, {1, 0}})), -1);
  EXPECT_EQ(ideterminant(irows({{1, 2}, {2, 4}})), 0);
  // Expanding along the first row: 2·(3·2 − 2·1) + 1·(1·1 − 3·1) = 8 − 2 = 6.
  EXPECT_EQ(ideterminant(irows({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}})), 6);
  EXPECT_EQ(ideterminant(irows({{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}})), -1);
  EXPECT_EQ(ideterminant(irows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}})), 1);  // threefold
  // 0.5 times the determinant of ((0, 2), (3, 0)), which is −6, gives −3.
  EXPECT_NEAR(rdeterminant(rows({{0.5f, 0, 0}, {0, 0, 2}, {0, 3, 0}}), 0.00001f), -3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(kepttolerances().rdeterminant, 0.00001f);
  EXPECT_FLOAT_EQ(kepttolerances().ideterminant, 0.000001f);  // each routine keeps its own
  EXPECT_EQ(rdeterminant(rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})), 0.0f);
}

TEST_F(Matrices, Products) {
  const IMatrix r = irows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
  // h R: row vector times matrix.
  EXPECT_EQ(mult_ivim({1, 2, 3}, r), (IVector{2, -3, 3}));
  const RVector rt = mult_imrv(r, {0.25f, 0.5f, 0.75f});
  EXPECT_EQ(rt, (RVector{-0.5f, -0.25f, 0.75f}));
  EXPECT_EQ(mult_rvim({1, 0, 0}, r), (RVector{0, -1, 0}));
  EXPECT_EQ(mult_ivrm({0, 1, 0}, toreal(r)), (RVector{1, -1, 0}));
  EXPECT_EQ(mult_rmrv(toreal(r), {1, 0, 0}), (RVector{0, 1, 0}));
  EXPECT_EQ(toreal(mult_imim(r, r)), mult_rmrm(toreal(r), toreal(r)));
  // p x q times q x r.
  const RMatrix a = rows({{1, 2, 3}, {4, 5, 6}});
  const RMatrix b = rows({{1, 0}, {0, 1}, {1, 1}});
  const RMatrix c = mult_rmrm(a, b);
  EXPECT_EQ(c, rows({{4, 5}, {10, 11}}));
  RMatrix c2(2, 2);
  // multm works on the raw storage with the sizes p, q, r = 2, 3, 2 and must agree with mult_rmrm.
  multm(a.a.data(), b.a.data(), c2.a.data(), 2, 3, 2);
  EXPECT_EQ(c2, c);
  // Mismatched inner sizes (2 x 3 times 2 x 3, and 3 x 3 times a 2-vector) stop the program.
  EXPECT_THROW(mult_rmrm(a, a), StopProgram);
  EXPECT_THROW(mult_imrv(r, {1, 2}), StopProgram);
}

TEST_F(Matrices, SolveLinearMatchesNumpy) {
  // For each system the oracle prints the tag S, the sizes m and n, the elements of A in the
  // storage order of a.a, then b and numpy's solution.
  std::istringstream in(qxtest::runoracle("lstsq_numpy.py"));
  std::string tag;
  int systems = 0;
  while (in >> tag) {
    ASSERT_EQ(tag, "S");
    int m = 0, n = 0;
    in >> m >> n;
    RMatrix a(m, n);
    for (float& v : a.a) in >> v;
    RVector b(static_cast<size_t>(m)), want(static_cast<size_t>(n));
    for (float& v : b) in >> v;
    for (float& v : want) in >> v;
    // Twice: the second call reuses the kept work space.
    for (int pass = 0; pass < 2; ++pass) {
      RVector x;
      solvelinear(a, b, x);
      ASSERT_GE(x.size(), static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want[i], 2e-5f) << "system " << systems << " x" << i;
    }
    // After both passes the kept work space has the shape of the last system solved.
    EXPECT_EQ(workspaceshape(), (std::array<int, 2>{m, n}));
    ++systems;
  }
  // The oracle must give exactly eight systems; a shorter or longer output fails here.
  EXPECT_EQ(systems, 8);
}

TEST_F(Matrices, SolveLinearTwofoldFixedPointAndBadRightHandSide) {
  // (I - R) x = t for a twofold screw about x: the minimum-norm solution.
  const RMatrix a = rows({{0, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  RVector x{9, 9, 9};
  solvelinear(a, {0, 0.5f, 0}, x);
  EXPECT_NEAR(x[0], 0.0f, 1e-6f);
  EXPECT_NEAR(x[1], 0.25f, 1e-6f);
  EXPECT_NEAR(x[2], 0.0f, 1e-6f);

  x = {9, 9, 9};
  // A right-hand side of two components for three rows puts 1e30 into x[0] and leaves the rest
  // untouched.
  solvelinear(a, {0, 0.5f}, x);
  EXPECT_EQ(x, (RVector{1e30f, 9, 9}));
}
