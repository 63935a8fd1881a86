// Small dense real and integer matrices and vectors: products, identities,
// rank, LU decomposition, inverses, determinants and the reduction of
// fractional coordinates into the unit cell. The identity test, the
// determinants and from0to1vec keep the last tolerance a caller passed, for
// the later callers of the job that pass none (kepttolerances).
#pragma once
#include <optional>

#include "driver/base/matrix.h"

namespace qx {

RMatrix toreal(const IMatrix& m);

// Products; a vector as left factor is a row vector, as right factor a
// column vector. Integer factors of mixed products are converted to real.
RMatrix mult_rmrm(const RMatrix& a, const RMatrix& b);
IMatrix mult_imim(const IMatrix& a, const IMatrix& b);
RVector mult_rvim(const RVector& v, const IMatrix& m);
RVector mult_ivrm(const IVector& v, const RMatrix& m);
IVector mult_ivim(const IVector& v, const IMatrix& m);  // h R of reflection indices
RVector mult_rmrv(const RMatrix& m, const RVector& v);
RVector mult_imrv(const IMatrix& m, const RVector& v);  // R t, R x

// C = A B on column-major arrays of explicit shapes n x m and m x l.
void multm(const float* a, const float* b, float* c, int n, int m, int l);

// The tolerances of the callers that pass none: a job starts with these,
// and each routine then keeps the last one passed to it.
struct KeptTolerances {
  float from0to1 = 0.00001f;
  float unitmatrix = 0.00001f;
  float rdeterminant = 0.000001f;
  float ideterminant = 0.000001f;
};
KeptTolerances kepttolerances();

IMatrix unitmat(int n);
bool isunitmatrixr(const RMatrix& a, std::optional<float> tol = std::nullopt);
bool isunitmatrixi(const IMatrix& a);
bool equalveci(const IVector& a, const IVector& b, int n);

int getrank(const RMatrix& a);

// Crout's LU decomposition with implicit row scaling; err = 1 when singular.
void ludcmp(RMatrix& a, IVector& indx, int& d, int& err);
void lubksb(const RMatrix& a, const IVector& indx, RVector& b);

// Inverses; a singular matrix gives the identity with 1e30 in element (1,1).
RMatrix rinvert(const RMatrix& a);
RMatrix iinvert(const IMatrix& a);

// Gaussian elimination with complete pivoting; it = 1 regular, 0 singular.
void tsrgt(float eps, const RMatrix& a, int& it, RMatrix& c, IVector& kp, IVector& lp);
float rdeterminant(const RMatrix& a, std::optional<float> tol = std::nullopt);
int ideterminant(const IMatrix& a, std::optional<float> tol = std::nullopt);

// x reduced modulo 1 into [0, 1); values within the kept tolerance of an
// integer, from either side, become 0. A tolerance passed is kept even when
// x is empty.
RVector from0to1vec(const RVector& x, std::optional<float> tol = std::nullopt);

}  // namespace qx
