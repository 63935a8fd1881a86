/*
 * Runs the per-cycle convergence test. The rings of qx_convergence hold, per relative cycle, four
 * curve values, their smoothed slopes and their curvatures, which arraysfilling fills. In mode
 * normal, testconvergence passes the rings to each parameter set; in the simple modes it compares
 * one figure with its limit. Either way it records the first convergent cycle in goodconvcyc.
 * startconvergence puts that cycle beyond the limit, and resetconv restores every set and empties
 * the rings.
 */
#include "engine/convergence_test.h"

#include <algorithm>
#include <cstdint>

#include "driver/base/value_parsers.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "engine/curve_analysis.h"
#include "engine/cycle_statistics.h"

namespace qx {

namespace {

// Least-squares slope of curve i of a ring over the relative cycles k - 4
// .. k, taken at x = 1 .. 5: (Sxy - 15 Sy / 5) / (55 - 15^2 / 5).
float fivepointslope(const std::vector<std::array<float, 4>>& ring, int k, size_t i) {
  // With x = 1..5, Sx = 15 and Sxx = 55, so the denominator is 10; y = 2, 4, 6, 8, 10 gives Sy =
  // 30, Sxy = 110 and slope (110 - 90) / 10 = 2.
  float sy = 0.0f, sxy = 0.0f;
  for (int x = 1; x <= 5; ++x) {
    const float y = ring[ringslot(k - 5 + x)][i];
    sy += y;
    sxy += static_cast<float>(x) * y;
  }
  return (sxy - 15.0f * sy / 5.0f) / (55.0f - 15.0f * 15.0f / 5.0f);
}

}  // namespace

// Relative cycle 1 goes to slot 0, and the second modulo keeps k <= 0 in range: k = 0 maps to slot
// n - 1.
size_t ringslot(int k) {
  const int n = QxConvergence::ringsize;
  return static_cast<size_t>(((k - 1) % n + n) % n);
}

namespace {

// Whether the figure of a simple mode meets its limit in this cycle (all
// comparisons strict); false for any other mode.
bool meetslimit(std::string_view mode) {
  const auto& m = qx_module;
  const auto& c = qx_convergence;
  if (mode == convergencemode::peakiness) return relativepeakiness() > c.goodskew;
  if (mode == convergencemode::rvalue) return m.rf < c.goodrval;
  if (mode == convergencemode::charge) return m.memrefl[static_cast<size_t>(m.mstartf)].curra < c.goodcharge;
  if (mode == convergencemode::symmetry) return m.currhoprops.symm < c.goodsym;
  return false;
}

}  // namespace

void testconvergence(int cycle, float& fom) {
  const auto& m = qx_module;
  auto& c = qx_convergence;
  const std::string_view mode = trimright(c.convergencemode);
  if (mode == convergencemode::never) return;
  // Once a convergent cycle has been recorded, the test leaves it alone.
  if (c.goodconvcyc < m.maxcycles) return;
  if (cycle < c.skipstartcyc) return;
  if (cycle == c.skipstartcyc) {
    resetconv(cycle);
    return;
  }
  bool found = false;
  if (mode == convergencemode::normal) {
    // The first parameter set that reports convergence decides.
    for (auto& set : c.convpar) {
      convergencefromcurves(cycle, set, fom, found);
      if (found) break;
    }
  } else {
    found = meetslimit(mode);
  }
  if (found) c.goodconvcyc = cycle;
}

bool convergenceholds() {
  const std::string_view mode = trimright(qx_convergence.convergencemode);
  if (mode == convergencemode::never || mode == convergencemode::normal) return true;
  return meetslimit(mode);
}

void startconvergence(int cycle) {
  auto& c = qx_convergence;
  // Computed in 64 bits, so a limit near the largest integer cannot overflow. The value exceeds
  // maxcycles + stabicyc, so the settled test in goon cannot fire before a convergence.
  c.goodconvcyc = int64_t{qx_module.maxcycles} + c.stabicyc + 1;
  resetconv(cycle);
}

void resetconv(int cycle) {
  auto& c = qx_convergence;
  for (size_t s = 0; s < c.convpar.size(); ++s) {
    ConvParSet p;
    p.nmem = c.nmem[s];
    p.delay = c.delay[s];
    p.counted = c.counted[s];
    p.cycmax = c.cycmax[s];
    p.slopemax = c.slopemax[s];
    p.curvmax = c.curvmax[s];
    p.mincycpeakpoints = c.mincycpeakpoints[s];
    p.minslopepeakpoints = c.minslopepeakpoints[s];
    p.mincurvpeakpoints = c.mincurvpeakpoints[s];
    p.oldpeakcrit = c.oldpeakcrit[s];
    c.convpar[s] = p;
  }
  // The next cycle passed in becomes relative cycle 1.
  c.testconvrefcycle = cycle - 1;
  for (auto* ring : {&c.cycmem, &c.slopemem, &c.curvmem})
    std::fill(ring->begin(), ring->end(), std::array<float, 4>{});
  c.slopetemp = {};
}

void arraysfilling(int cycle) {
  auto& c = qx_convergence;
  const int k = cycle - c.testconvrefcycle;
  // The three raw-slope slots are used in turn; k = 7 reuses slot 0.
  const auto raw = static_cast<size_t>((k - 1) % 3);
  for (size_t i = 0; i < 4; ++i) {
    // A slope needs five stored values, so slopes start at k = 5. Curvatures need five slopes (k =
    // 5..9), so they start at k = 9.
    if (k >= 5) c.slopetemp[raw][i] = fivepointslope(c.cycmem, k, i);
    // one raw slope until three exist, then the mean of the last three
    c.slopemem[ringslot(k)][i] =
        k <= 6 ? c.slopetemp[raw][i] : (c.slopetemp[0][i] + c.slopetemp[1][i] + c.slopetemp[2][i]) / 3.0f;
    if (k >= 9) c.curvmem[ringslot(k)][i] = fivepointslope(c.slopemem, k, i);
  }
}

}  // namespace qx
