#include "driver/metric.h"

#include <algorithm>
#include <cmath>

#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/matrices.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

constexpr float degree = 0.017453292f;

// Lengths so large that the metric or the volume overflows single precision
// give no metric at all: everything measured with it would be NaN.
void celltoolarge(int& flag) {
  errormsg("Error, the cell parameters are too large to compute the metric of the cell. Please correct the parameters.");
  flag = 100;
}

}  // namespace

void allfromcell(int& flag) {
  QxModule& q = qx_module;
  const int rdim = q.rdim;
  const int sdim = q.sdim;
  const int ncellpar = rdim * (rdim + 1) / 2;
  q.cell.resize(static_cast<size_t>(ncellpar + 1), 0.0f);
  q.rcell.assign(static_cast<size_t>(ncellpar + 1), 0.0f);

  // Direct metric: lengths squared on the diagonal, a_i a_j cos(angle) off
  // it; for three dimensions the angles come as alpha (2,3), beta (1,3),
  // gamma (1,2).
  q.g = RMatrix(rdim, rdim);
  for (int i = 0; i < rdim; ++i) q.g(i, i) = q.cell[i] * q.cell[i];
  int angle = rdim;
  for (int i = rdim - 2; i >= 0; --i)
    for (int j = rdim - 1; j > i; --j) {
      q.g(i, j) = q.g(j, i) = q.cell[i] * q.cell[j] * std::cos(q.cell[angle] * degree);
      ++angle;
    }
  if (!std::all_of(q.g.a.begin(), q.g.a.end(), [](float v) { return std::isfinite(v); })) {
    celltoolarge(flag);
    return;
  }
  q.gi = rinvert(q.g);
  if (q.gi(0, 0) > 1e29f) {
    errormsg("Error, the cell parameters define a cell with zero volume. Please correct the parameters.");
    flag = 100;
    return;
  }

  if (rdim >= sdim) {
    q.gs = q.g;
    q.gsi = q.gi;
  } else {
    // Reciprocal superspace metric: the reciprocal vector of index i is
    // column i of L = (I | q-vectors); the q-vector block is counted twice
    // so that the metric stays regular (the internal directions get the
    // length of their q-vectors).
    q.gsi = RMatrix(sdim, sdim);
    for (int i = 0; i < sdim; ++i)
      for (int j = i; j < sdim; ++j) {
        RVector ei(static_cast<size_t>(sdim), 0.0f), ej(static_cast<size_t>(sdim), 0.0f);
        ei[i] = 1.0f;
        ej[j] = 1.0f;
        float v = multsc(ei, ej, sdim, 1);
        if (i >= rdim && j >= rdim) v *= 2.0f;
        q.gsi(i, j) = q.gsi(j, i) = v;
      }
    q.gs = rinvert(q.gsi);
    if (q.gs(0, 0) > 1e29f) {
      errormsg("Error, the q-vectors define a superspace cell with zero volume. Please check the input file.");
      flag = 100;
      return;
    }
  }

  // Angles that no cell can have (such as 10, 10, 170) leave g regular but
  // not positive definite: no volume either.
  const float det = rdeterminant(q.g, 0.00001f);
  if (!std::isfinite(det)) {
    celltoolarge(flag);
    return;
  }
  if (!(det > 0.0f)) {
    errormsg("Error, the cell parameters define a cell with zero volume. Please correct the parameters.");
    flag = 100;
    return;
  }
  const float volume = std::sqrt(det);
  q.cell[ncellpar] = volume;
  q.rcell[ncellpar] = 1.0f / volume;

  for (int i = 0; i < rdim; ++i) q.rcell[i] = std::sqrt(q.gi(i, i));
  angle = rdim;
  for (int j = rdim - 1; j >= 1; --j)
    for (int i = j - 1; i >= 0; --i) {
      q.rcell[angle] = std::acos(q.gi(i, j) / (q.rcell[i] * q.rcell[j])) / degree;
      ++angle;
    }
  // Only a complete metric counts as computed: the reflections are measured
  // with it.
  q.metricdone = 1;
}

}  // namespace qx
