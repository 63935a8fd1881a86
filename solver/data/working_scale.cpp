/*
 * Moves the job's structure factors to a working scale and back. The constructor finds the largest
 * finite A, B or observed amplitude in memrefl, asks workingscale for a factor and multiplies
 * memrefl, refl and sf by it; the destructor multiplies by the reciprocal. scalestructurefactors
 * is the step both share.
 */
#include "data/working_scale.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "data/grids.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// The product is formed in double and rounded to float only once.
float scaled(float v, double f) { return static_cast<float>(static_cast<double>(v) * f); }

// The current A, B and amplitude of the entries first..last times f.
void scalecurrent(std::vector<ReflectionEntry>& list, int first, int last, double f) {
  for (int j = first; j <= last; ++j) {
    auto& r = list[static_cast<size_t>(j)];
    r.curra = scaled(r.curra, f);
    r.currb = scaled(r.currb, f);
    r.curramp = scaled(r.curramp, f);
    // an amplitude that was out of reach at the other scale
    if (!std::isfinite(r.curramp)) r.curramp = amplitude(r.curra, r.currb);
  }
}

}  // namespace

void scalestructurefactors(double f) {
  // A factor of exactly 1 changes nothing, so the three arrays are left untouched.
  if (f == 1.0) return;
  auto& m = qx_module;
  scalecurrent(m.memrefl, m.mstartf, m.mendf, f);
  scalecurrent(m.refl, m.startf, m.endf, f);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    r.obsamp = scaled(r.obsamp, f);
  }
  scalevalues(std::span<float>(m.sf.data(), m.sf.size()), f);
}

WorkingScale::WorkingScale() {
  const auto& m = qx_module;
  double largest = 0.0;
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    for (const float v : {r.curra, r.currb, r.obsamp})
      if (std::isfinite(v)) largest = std::max(largest, std::fabs(static_cast<double>(v)));
  }
  // Non-finite values are skipped so they cannot set the scale; with no finite value at all,
  // largest stays 0 and workingscale(0.0) chooses the factor.
  factor_ = workingscale(largest);
  scalestructurefactors(factor_);
}

// The values come back bit for bit only when factor_ is a power of two, because then both the
// scaling and its undoing are exact.
WorkingScale::~WorkingScale() { scalestructurefactors(1.0 / factor_); }

}  // namespace qx
