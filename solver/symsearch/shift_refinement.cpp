/*
 * Refines the listed components of an origin shift by damped Newton steps. Each step takes first
 * and second derivatives of the coincidence terms for sel, solves through newtonstep and caps the
 * move. It stops on convergence, after 40 steps, on a failed solve, or when the point drifts more
 * than 2 voxels from its start.
 */
#include "symsearch/shift_refinement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/state/run_state.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/newton_step.h"

namespace qx {

bool refineorigpos(RVector& x, const IVector& comps, int sel) {
  const auto& nvox = qx_module.nvox;
  const int n = static_cast<int>(comps.size());
  constexpr int maxsteps = 40;
  constexpr double longeststep = 0.2;  // voxels
  constexpr double maxdrift = 2.0;     // voxels from the start
  constexpr double converged = 0.05;   // voxels moved in the last step

  NewtonWork work(n);
  auto& h = work.h;
  auto& gr = work.gr;
  auto& step = work.step;
  std::vector<double> x0(n), xd;
  const CoincidenceTerms terms(sel);  // everything that does not move with x
  xd.assign(x.begin(), x.end());
  for (int i = 0; i < n; ++i) x0[i] = xd[comps[i]];

  double damping = 1.0, l1 = 0.0, l2 = 0.0;
  bool ok = false;
  for (int nstep = 1;; ++nstep) {
    ok = true;
    if (nstep > maxsteps) {
      ok = false;
      break;
    }
    for (int i = 0; i < n; ++i) gr[i] = deriv1(terms, xd, comps[i]);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j)
        h(i, j) = h(j, i) = static_cast<float>(deriv2(terms, xd, comps[i], comps[j]));
    if (!newtonstep(work)) {
      ok = false;
      break;
    }
    double len = 0.0;
    for (int i = 0; i < n; ++i) len += (nvox[comps[i]] * step[i]) * (nvox[comps[i]] * step[i]);
    len = std::sqrt(len);
    // Caps the step at longeststep voxels: a 0.8-voxel Newton step is scaled by 0.25.
    const double scale = len > longeststep ? longeststep / len : 1.0;

    double moved = 0.0, drift = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = scale * damping * step[i];
      // The step is subtracted because newtonstep returns gr H^-1 and the Newton move is its
      // negative.
      xd[comps[i]] -= d;
      moved = std::max(moved, std::abs(d * nvox[comps[i]]));
      const double fromstart = (xd[comps[i]] - x0[i]) * nvox[comps[i]];
      drift += fromstart * fromstart;
    }
    if (std::sqrt(drift) > maxdrift) ok = false;
    // A step length that falls more slowly than before: the surface is not
    // quadratic here, so go more carefully.
    if (nstep >= 3 && (l1 - len) > (l2 - l1)) damping *= 0.5;
    // A drift failure breaks only after the move is applied, so x receives the drifted point.
    if (!ok) break;
    l2 = l1;
    l1 = len;
    // Convergence is judged on the largest single-component move, not on len.
    if (moved < converged) break;
  }
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(xd[i]);
  return ok;
}

}  // namespace qx
