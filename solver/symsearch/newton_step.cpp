#include "symsearch/newton_step.h"

#include <cmath>
#include <new>

#include "driver/base/messages.h"

namespace qx {

NewtonWork::NewtonWork(int n) {
  try {
    h = RMatrix(n, n);
    gr.resize(n);
    step.resize(n);
  } catch (const std::bad_alloc&) {
    plainstop("Error allocating in H, Hinv and Gr in CpRefine! Too little memory?");
  }
}

bool newtonstep(NewtonWork& w) {
  const RMatrix& h = w.h;
  const std::vector<double>& gr = w.gr;
  const int n = h.rows;
  if (n == 0) return false;
  const RMatrix hinv = rinvert(h);
  // rinvert's mark of a singular matrix; a curvature that is no number
  // (a map without one) has no inverse either
  if (!(hinv(0, 0) <= 1e29f)) return false;
  std::vector<double> d(n);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) d[k] += gr[j] * hinv(j, k);
    if (!std::isfinite(d[k])) return false;
  }
  w.step = d;
  return true;
}

}  // namespace qx
