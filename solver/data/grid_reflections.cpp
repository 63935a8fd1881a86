/*
 * Converts reflection indices into resolution and grid terms: sin(theta)/lambda from d*^2, the
 * inclusive resolution test, centred indices of a complex sf value, and the index bound of the
 * division. SatelliteTable keeps the set of satellite parts seen in refl.
 */
#include "data/grid_reflections.h"

#include <cmath>

#include "data/grids.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

float dstar2(std::span<const int> h) {
  const RVector x(h.begin(), h.end());
  return multsc(x, x, static_cast<int>(h.size()), 1);
}

float sthlofindices(std::span<const int> h) {
  const float d2 = dstar2(h);
  return d2 <= 0.00001f ? 0.0f : std::sqrt(d2) / 2.0f;
}

bool withinresolutionlimits(float s) {
  const auto& m = qx_module;
  return !(s < m.reflsthlmin || s > m.reflsthlmax);
}

void centredindices(int64_t c, std::span<int> h) {
  const auto& n = qx_module.nvox;
  // coordinatessf takes the real-part position, hence 2c; for nvox 8 the coordinates 4..7 become
  // -4..-1, and for nvox 7 the coordinates 4..6 become -3..-1.
  coordinatessf(static_cast<int>(2 * c), h);
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i] >= (n[i] + 1) / 2) h[i] -= n[i];
}

bool withinindexbound(std::span<const int> h) {
  const auto& n = qx_module.nvox;
  for (size_t i = 0; i < h.size(); ++i)
    if (std::abs(h[i]) > (n[i] - 1) / 2) return false;
  return true;
}

void SatelliteTable::build() {
  const auto& m = qx_module;
  rdim_ = m.rdim;
  active_ = m.sdim > m.rdim;
  parts_.clear();
  if (!active_) return;
  // The zero part goes in unconditionally, so main reflections pass even when refl holds none.
  parts_.insert(std::vector<int>(static_cast<size_t>(m.sdim - m.rdim), 0));
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& h = m.refl[static_cast<size_t>(j)].indices;
    parts_.insert(std::vector<int>(h.begin() + rdim_, h.end()));
  }
}

bool SatelliteTable::contains(std::span<const int> h) const {
  if (!active_) return true;
  // rdim_ and active_ come from build, so build must run before any call.
  return parts_.count(std::vector<int>(h.begin() + rdim_, h.end())) > 0;
}

}  // namespace qx
