/*
 * Both functions get their centering vectors through latticevectors, and a count below two counts
 * as no centering. prepareforsym resets mind, maxd and stepd and lists the cell corners in p.
 * checklatttrans compares a translation, after from0to1vec, with each centering column.
 */
#include "symsearch/lattice_test.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "driver/base/messages.h"
#include "driver/state/qx_symsearch.h"
#include "driver/state/run_state.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// The centering vectors of a lattice (columns, the zero vector first) and
// their count, or nullptr for an unknown mode.
const RMatrix* latticevectors(int mode, int& count) {
  if (mode == knownlattice) {
    count = qx_module.ncenter;
    return &qx_module.center;
  }
  if (mode == candidatelattice) {
    count = qx_symsearch.nguesscen;
    return &qx_symsearch.guesscen;
  }
  count = 0;
  return nullptr;
}

constexpr float latticetol = 0.00001f;

}  // namespace

void prepareforsym(int mode) {
  const int n = qx_module.sdim;
  auto& s = qx_symsearch;
  try {
    s.mind.assign(n, 0);
    s.maxd.assign(n, 0);
    s.stepd.assign(n, 1.0f);
    // One column per corner, 2^n columns, for example 8 for n = 3.
    s.p = IMatrix(n, 1 << n);
  } catch (const std::bad_alloc&) {
    plainstop("Error allocating temporary arrays for the symmetry search. Too little memory?");
  }

  int count = 0;
  const RMatrix* c = latticevectors(mode, count);
  if (c != nullptr && count >= 2) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < count; ++k) {
        const float v = (*c)(i, k);
        // Only components above latticetol count, so the zero vector is skipped. For example, with
        // the zero vector and (0.5, 0.5, 0), stepd becomes (0.5, 0.5, 1).
        if (v > latticetol && v < s.stepd[i]) s.stepd[i] = v;
      }
  }

  // Corners of the cell in odometer order, first component fastest.
  const IVector low(n, 0), high(n, 1);
  const IVector order = identityorder(n);
  IVector idx(n, 0);
  int col = 0;
  do {
    for (int i = 0; i < n; ++i) s.p(i, col) = idx[i];
    ++col;
  } while (nextcoo(n, low, high, idx, order));
}

bool checklatttrans(const RVector& t, int mode) {
  int count = 0;
  const RMatrix* c = latticevectors(mode, count);
  // With no centering to match, or an unknown mode, every translation passes.
  if (c == nullptr || count < 2) return true;
  const RVector r = from0to1vec(t);
  const int n = static_cast<int>(r.size());
  for (int k = 0; k < count; ++k) {
    float worst = 0.0f;
    // Only the largest component deviation decides, so all components must lie within latticetol
    // of the same column.
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::abs(r[i] - (*c)(i, k)));
    if (worst < latticetol) return true;
  }
  return false;
}

}  // namespace qx
