#include "symmetry/least_squares.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "symmetry/kept_state.h"

extern "C" void sgelsy_(const int* m, const int* n, const int* nrhs, float* a, const int* lda,
                        float* b, const int* ldb, int* jpvt, const float* rcond, int* rank,
                        float* work, const int* lwork, int* info);

namespace qx {

namespace {

constexpr float sgelsyrcond = 0.01f;  // columns below this relative size count as dependent

// Work space of sgelsy, sized by a work-space query whenever the shape of
// the system changes.
struct Workspace {
  std::vector<float> sgelsy_work;
  int sgelsy_lwork = 0;
  int sgelsy_lastrows = 0;
  int sgelsy_lastcolumns = 0;
  std::vector<int> sgelsy_zeroarr;
};

}  // namespace

void solvelinear(const RMatrix& a, const RVector& b, RVector& x) {
  const int m = a.rows, n = a.cols;
  if (x.size() < static_cast<size_t>(std::max(n, 1))) x.resize(static_cast<size_t>(std::max(n, 1)), 0.0f);
  if (b.size() != static_cast<size_t>(m) || m < 1 || n < 1) {
    x[0] = 1e30f;
    return;
  }
  // LAPACK overwrites the matrix and the right-hand side. The right-hand
  // side needs max(m, n) rows: an underdetermined system returns its
  // n-component solution there.
  const int ldb = std::max(m, n);
  RVector acopy = a.a;
  RVector bcopy(static_cast<size_t>(ldb), 0.0f);
  std::copy(b.begin(), b.end(), bcopy.begin());

  Workspace& q = keptstate<Workspace>();
  const int nrhs = 1;
  int rank = 0, info = 0;
  if (m != q.sgelsy_lastrows || n != q.sgelsy_lastcolumns) {
    q.sgelsy_zeroarr.assign(static_cast<size_t>(n), 0);
    if (q.sgelsy_work.empty()) q.sgelsy_work.resize(1);
    const int query = -1;
    sgelsy_(&m, &n, &nrhs, acopy.data(), &m, bcopy.data(), &ldb, q.sgelsy_zeroarr.data(),
            &sgelsyrcond, &rank, q.sgelsy_work.data(), &query, &info);
    if (info != 0) {
      x[0] = 1e30f;
      return;
    }
    q.sgelsy_lwork = std::max(1, static_cast<int>(std::lround(q.sgelsy_work[0])));
    q.sgelsy_work.assign(static_cast<size_t>(q.sgelsy_lwork), 0.0f);
    q.sgelsy_lastrows = m;
    q.sgelsy_lastcolumns = n;
  }
  // Every column free for pivoting.
  std::fill(q.sgelsy_zeroarr.begin(), q.sgelsy_zeroarr.end(), 0);
  sgelsy_(&m, &n, &nrhs, acopy.data(), &m, bcopy.data(), &ldb, q.sgelsy_zeroarr.data(),
          &sgelsyrcond, &rank, q.sgelsy_work.data(), &q.sgelsy_lwork, &info);
  if (info != 0) {
    x[0] = 1e30f;
    return;
  }
  const size_t ncopy = std::min(x.size(), bcopy.size());
  std::copy_n(bcopy.begin(), ncopy, x.begin());
}

std::array<int, 2> workspaceshape() {
  const Workspace& q = keptstate<Workspace>();
  return {q.sgelsy_lastrows, q.sgelsy_lastcolumns};
}

}  // namespace qx
