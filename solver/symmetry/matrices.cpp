/*
 * Small dense matrix and vector routines on column-major storage. Products share three template
 * kernels that stop the program when inner dimensions differ. Inversion factors a copy with ludcmp
 * and solves for each unit column with lubksb; determinants come from tsrgt's complete-pivot
 * elimination, signed by the count of swaps. The identity test, the determinants and from0to1vec
 * read their tolerance from a per-job KeptTolerances record, storing any passed tolerance there
 * first.
 */
#include "symmetry/matrices.h"

#include <cmath>
#include <string>
#include <utility>

#include "driver/base/messages.h"
#include "symmetry/kept_state.h"

namespace qx {

namespace {

// A shape mismatch is a fault of the calling code, not of the job's input.
void checkinner(int left, int right, const char* routine) {
  // The mismatch ends the run through stopprogram, naming the routine and both dimensions.
  if (left != right)
    stopprogram(std::string("Error in ") + routine + ": the inner dimensions of the product differ (" +
                std::to_string(left) + " and " + std::to_string(right) + ").");
}

// Product of two column-major matrices of any element types, summed in the
// result's type.
template <class R, class A, class B>
Matrix<R> product(const Matrix<A>& a, const Matrix<B>& b, const char* routine) {
  checkinner(a.cols, b.rows, routine);
  Matrix<R> c(a.rows, b.cols);
  // Each factor is converted to R before multiplying, so mixed int and float products are summed
  // in float.
  for (int k = 0; k < b.cols; ++k)
    for (int i = 0; i < a.rows; ++i) {
      R s = 0;
      for (int j = 0; j < a.cols; ++j) s += static_cast<R>(a(i, j)) * static_cast<R>(b(j, k));
      c(i, k) = s;
    }
  return c;
}

// Row vector times matrix.
template <class R, class V, class M>
std::vector<R> rowproduct(const std::vector<V>& v, const Matrix<M>& m, const char* routine) {
  checkinner(static_cast<int>(v.size()), m.rows, routine);
  std::vector<R> r(static_cast<size_t>(m.cols));
  for (int k = 0; k < m.cols; ++k) {
    R s = 0;
    for (int i = 0; i < m.rows; ++i) s += static_cast<R>(v[i]) * static_cast<R>(m(i, k));
    r[k] = s;
  }
  return r;
}

// Matrix times column vector.
template <class R, class M, class V>
std::vector<R> columnproduct(const Matrix<M>& m, const std::vector<V>& v, const char* routine) {
  checkinner(m.cols, static_cast<int>(v.size()), routine);
  std::vector<R> r(static_cast<size_t>(m.rows));
  for (int i = 0; i < m.rows; ++i) {
    R s = 0;
    for (int j = 0; j < m.cols; ++j) s += static_cast<R>(m(i, j)) * static_cast<R>(v[j]);
    r[i] = s;
  }
  return r;
}

constexpr float lutiny = 0.000015f;  // smallest row maximum and pivot of ludcmp

// Back at the defaults of KeptTolerances on the first use after each run-state reset.
KeptTolerances& kept() { return keptstate<KeptTolerances>(); }

}  // namespace

KeptTolerances kepttolerances() { return kept(); }

RMatrix toreal(const IMatrix& m) {
  RMatrix r(m.rows, m.cols);
  for (size_t i = 0; i < m.a.size(); ++i) r.a[i] = static_cast<float>(m.a[i]);
  return r;
}

RMatrix mult_rmrm(const RMatrix& a, const RMatrix& b) { return product<float>(a, b, "mult_rmrm"); }
IMatrix mult_imim(const IMatrix& a, const IMatrix& b) { return product<int>(a, b, "mult_imim"); }
RVector mult_rvim(const RVector& v, const IMatrix& m) { return rowproduct<float>(v, m, "mult_rvim"); }
RVector mult_ivrm(const IVector& v, const RMatrix& m) { return rowproduct<float>(v, m, "mult_ivrm"); }
IVector mult_ivim(const IVector& v, const IMatrix& m) { return rowproduct<int>(v, m, "mult_ivim"); }
RVector mult_rmrv(const RMatrix& m, const RVector& v) { return columnproduct<float>(m, v, "mult_rmrv"); }
RVector mult_imrv(const IMatrix& m, const RVector& v) { return columnproduct<float>(m, v, "mult_imrv"); }

// Element (i,k) of an n-row array sits at k*n + i; no shape check is made, so the arrays must hold
// n*m, m*l and n*l floats.
void multm(const float* a, const float* b, float* c, int n, int m, int l) {
  for (int k = 0; k < l; ++k)
    for (int i = 0; i < n; ++i) {
      float s = 0;
      for (int j = 0; j < m; ++j)
        s += a[static_cast<size_t>(j) * n + i] * b[static_cast<size_t>(k) * m + j];
      c[static_cast<size_t>(k) * n + i] = s;
    }
}

IMatrix unitmat(int n) {
  IMatrix u(n, n);
  for (int i = 0; i < n; ++i) u(i, i) = 1;
  return u;
}

// Only the leading rows x rows block is compared; any further columns are ignored.
bool isunitmatrixr(const RMatrix& a, std::optional<float> tol) {
  if (tol) kept().unitmatrix = *tol;
  const float eps = kept().unitmatrix;
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < a.rows; ++j) {
      const float v = (i == j) ? a(i, j) - 1.0f : a(i, j);
      if (std::fabs(v) > eps) return false;
    }
  return true;
}

bool isunitmatrixi(const IMatrix& a) {
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < a.cols; ++j)
      if (a(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

bool equalveci(const IVector& a, const IVector& b, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Row echelon reduction of a copy with partial pivoting; the rank is the count of pivot rows. E.g.
// [[1,2],[2,4]]: column 0 pivots on 2, elimination leaves row (0,0), column 1 has no entry of 1e-6
// or more and is skipped, so rank 1.
int getrank(const RMatrix& a0) {
  RMatrix a = a0;
  const int m = a.rows, n = a.cols;
  int i = 0;  // next pivot row
  for (int j = 0; j < n && i < m; ++j) {
    int k = i;
    float big = std::fabs(a(i, j));
    for (int r = i + 1; r < m; ++r)
      if (std::fabs(a(r, j)) > big) {
        big = std::fabs(a(r, j));
        k = r;
      }
    if (big < 0.000001f) continue;
    for (int c = j; c < n; ++c) std::swap(a(i, c), a(k, c));
    for (int r = i + 1; r < m; ++r) {
      const float f = a(r, j) / a(i, j);
      for (int c = n - 1; c >= j; --c) a(r, c) -= f * a(i, c);
    }
    ++i;
  }
  return i;
}

void ludcmp(RMatrix& a, IVector& indx, int& d, int& err) {
  const int n = a.rows;
  indx.assign(static_cast<size_t>(n), 0);
  d = 1;
  err = 0;
  std::vector<float> scale(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float big = 0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a(i, j)));
    // A row whose largest entry is below lutiny makes the matrix singular at once, with indx left
    // all zero.
    if (big < lutiny) {
      err = 1;
      return;
    }
    scale[i] = 1.0f / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      float s = a(i, j);
      for (int k = 0; k < i; ++k) s -= a(i, k) * a(k, j);
      a(i, j) = s;
    }
    float big = 0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      float s = a(i, j);
      for (int k = 0; k < j; ++k) s -= a(i, k) * a(k, j);
      a(i, j) = s;
      // A pivot is judged by its size relative to its row's largest original entry; with >= the
      // last of equal candidates wins.
      const float merit = scale[i] * std::fabs(s);
      if (merit >= big) {
        big = merit;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 0; k < n; ++k) std::swap(a(imax, k), a(j, k));
      d = -d;
      // Row j's scale is no longer needed, so only imax's slot takes it; each swap flips d,
      // keeping the permutation's parity.
      scale[imax] = scale[j];
    }
    indx[j] = imax;
    if (std::fabs(a(j, j)) < lutiny) {
      err = 1;
      return;
    }
    // L's unit diagonal stays implicit: entries below the pivot are divided by it, leaving a and
    // indx as the factored, row-permuted matrix that lubksb expects.
    if (j < n - 1) {
      const float inv = 1.0f / a(j, j);
      for (int i = j + 1; i < n; ++i) a(i, j) *= inv;
    }
  }
}

void lubksb(const RMatrix& a, const IVector& indx, RVector& b) {
  const int n = a.rows;
  // indx replays ludcmp's row swaps on b during forward substitution, and ii lets leading zero
  // entries skip the inner sum; b must hold n entries.
  int ii = -1;  // first non-zero entry of b
  for (int i = 0; i < n; ++i) {
    const int ip = indx[i];
    float s = b[ip];
    b[ip] = b[i];
    if (ii >= 0) {
      for (int j = ii; j < i; ++j) s -= a(i, j) * b[j];
    } else if (s != 0.0f) {
      ii = i;
    }
    b[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    float s = b[i];
    for (int j = i + 1; j < n; ++j) s -= a(i, j) * b[j];
    b[i] = s / a(i, i);
  }
}

RMatrix rinvert(const RMatrix& a) {
  const int n = a.rows;
  RMatrix inv = toreal(unitmat(n));
  RMatrix lu = a;
  IVector indx;
  int d = 0, err = 0;
  ludcmp(lu, indx, d, err);
  // A singular matrix returns the identity with 1e30 at (0,0); for n = 0 the empty matrix is
  // returned unchanged.
  if (err == 1) {
    if (n > 0) inv(0, 0) = 1e30f;
    return inv;
  }
  for (int k = 0; k < n; ++k) {
    RVector col(static_cast<size_t>(n), 0.0f);
    col[k] = 1.0f;
    lubksb(lu, indx, col);
    for (int i = 0; i < n; ++i) inv(i, k) = col[i];
  }
  return inv;
}

RMatrix iinvert(const IMatrix& a) { return rinvert(toreal(a)); }

void tsrgt(float eps, const RMatrix& a, int& it, RMatrix& c, IVector& kp, IVector& lp) {
  const int n = a.rows;
  c = a;
  it = 1;
  kp.assign(static_cast<size_t>(n), 0);
  lp.assign(static_cast<size_t>(n), 0);
  // The largest entry of the trailing block is swapped to (k,k), lp[k] recording its row and kp[k]
  // its column; multipliers stay below c's diagonal.
  for (int k = 0; k < n - 1; ++k) {
    float big = 0;
    int prow = k, pcol = k;
    for (int i = k; i < n; ++i)
      for (int j = k; j < n; ++j)
        if (std::fabs(c(i, j)) > big) {
          big = std::fabs(c(i, j));
          prow = i;
          pcol = j;
        }
    lp[k] = prow;
    kp[k] = pcol;
    // Below eps the matrix counts as singular, and the later kp and lp entries stay 0.
    if (big < eps) {
      it = 0;
      return;
    }
    for (int j = k; j < n; ++j) std::swap(c(k, j), c(prow, j));
    for (int i = 0; i < n; ++i) std::swap(c(i, k), c(i, pcol));
    for (int i = k + 1; i < n; ++i) {
      c(i, k) /= c(k, k);
      for (int j = k + 1; j < n; ++j) c(i, j) -= c(i, k) * c(k, j);
    }
  }
  // The loop stops at n - 2, so the last diagonal entry is checked here.
  if (n > 0 && std::fabs(c(n - 1, n - 1)) < eps) it = 0;
}

namespace {

float determinant(const RMatrix& a, float eps) {
  const int n = a.rows;
  RMatrix c;
  IVector kp, lp;
  int it = 0;
  tsrgt(eps, a, it, c, kp, lp);
  if (it == 0) return 0.0f;
  float det = 1.0f;
  int swaps = 0;
  for (int i = 0; i < n; ++i) det *= c(i, i);
  // Each row or column swap flips the sign. E.g. [[0,1],[1,0]]: the first maximum found is (0,1),
  // one column swap yields the identity, and the determinant is -1.
  for (int k = 0; k < n - 1; ++k) {
    if (lp[k] != k) ++swaps;
    if (kp[k] != k) ++swaps;
  }
  return (swaps % 2 == 1) ? -det : det;
}

}  // namespace

float rdeterminant(const RMatrix& a, std::optional<float> tol) {
  if (tol) kept().rdeterminant = *tol;
  return determinant(a, kept().rdeterminant);
}

int ideterminant(const IMatrix& a, std::optional<float> tol) {
  if (tol) kept().ideterminant = *tol;
  // Rounds to the nearest integer, e.g. 0.99998 to 1; a singular matrix gives 0.
  return static_cast<int>(std::lround(determinant(toreal(a), kept().ideterminant)));
}

RVector from0to1vec(const RVector& x, std::optional<float> tol) {
  if (tol) kept().from0to1 = *tol;
  const float eps = kept().from0to1;
  RVector r(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    // x - floor(x) lies in [0, 1); a value within eps below 1 becomes a small negative and then 0.
    // E.g. -1e-7 gives 0.9999999, then -1e-7, then 0; 1.25 gives 0.25.
    float v = x[i] - std::floor(x[i]);
    if (v > 1.0f - eps) v -= 1.0f;
    if (std::fabs(v) < eps) v = 0.0f;
    r[i] = v;
  }
  return r;
}

}  // namespace qx
