#include "symsearch/newton_step.h"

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
  std::vector<double>& step = w.step;
  const RMatrix hinv = rinvert(h);
  if (hinv(0, 0) > 1e29f) return false;  // rinvert's mark of a singular matrix
  const int n = h.rows;
  for (int k = 0; k < n; ++k) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += gr[j] * hinv(j, k);
    step[k] = s;
  }
  return true;
}

}  // namespace qx
