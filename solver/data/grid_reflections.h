// Reflection indices as the working set sees the structure-factor grid: the
// indices under a symmetry operation, the resolution of indices, the centred
// indices of a grid position, the index bound of the voxel division, the
// limit of indices read, the resolution limits, and the filter of satellite
// indices. Reads sdim, rdim, nvox, dimstepsf, the resolution limits and the
// metric of qx_module.
#pragma once
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "driver/base/symop.h"

namespace qx {

// Indices are also taken in single precision and combined by the symmetry
// operations: from 2^24 in magnitude on neither would be exact, and the
// products and the Friedel mates of indices near 2^31 are no integers.
constexpr int32_t indexlimit = 1 << 24;

// h R, the indices of h under the rotation of op (column-major, n x n).
inline void rotateindices(std::span<const int> h, const SymOp& op, std::span<int> out) {
  const size_t n = h.size();
  for (size_t j = 0; j < n; ++j) {
    int v = 0;
    for (size_t i = 0; i < n; ++i) v += h[i] * op.r[j * n + i];
    out[j] = v;
  }
}

// h . t of op in single precision.
inline float indicesdottranslation(std::span<const int> h, const SymOp& op) {
  float x = 0.0f;
  for (size_t i = 0; i < h.size(); ++i) x += static_cast<float>(h[i]) * op.t[i];
  return x;
}

// d*^2 of the indices h (reciprocal metric, satellites folded in by the
// q-vectors).
float dstar2(std::span<const int> h);
// sin(theta)/lambda of h, taken as 0 when d*^2 <= 0.00001.
float sthlofindices(std::span<const int> h);

// Whether sin(theta)/lambda s lies within the resolution limits of the job
// (reslimit, resunits): the one test of every reflection input.
bool withinresolutionlimits(float s);

// The indices of the complex value number c of sf: its grid coordinates,
// each brought into -floor(n/2) .. ceil(n/2) - 1 of its axis.
void centredindices(int64_t c, std::span<int> h);

// Whether every |h_i| <= (nvox_i - 1)/2: the indices stay clear of the
// plane half-way along each axis, where a value and its mate meet.
bool withinindexbound(std::span<const int> h);

// The satellite parts h_(rdim+1) .. h_sdim met in the input, the all-zero
// part of the main reflections first.
class SatelliteTable {
 public:
  // Built from the indices of refl; empty (and never consulted) when the
  // job has no superspace axes.
  void build();
  // Whether the satellite part of h is one of the table's; always true in
  // three dimensions.
  bool contains(std::span<const int> h) const;

 private:
  int rdim_ = 0;
  bool active_ = false;
  std::set<std::vector<int>> parts_;
};

}  // namespace qx
