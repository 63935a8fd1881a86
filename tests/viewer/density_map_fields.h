// Analytic density fields sampled onto a DensityMap for the density-map
// tests and the benchmark.
#pragma once

#include <cmath>
#include <functional>

#include "model/density_map.h"

namespace dvz::testing {

// Sets the sizes, allocates and fills the grid with f(position in map space)
// under the map's type and placement, then computes range and levels.
inline void fillmap(DensityMap& map, int nx, int ny, int nz, const std::function<float(const Vec3&)>& f) {
  map.nx = nx;
  map.ny = ny;
  map.nz = nz;
  if (!map.AllocateGrid()) return;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k)
        map.at(i, j, k) = f(map.GridToSpace(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k),
                                            map.mapType));
  map.ComputeMinMax();
}

// Orthogonal grid with origin and step per axis.
inline void placeorthogonal(DensityMap& map, const Vec3& origin, const Vec3& step) {
  map.mapType = 0;
  for (int a = 0; a < 3; ++a) map.axes[a] = {origin[a], step[a], 0, 0};
}

// Gaussian peak of height 1 and width sigma at centre c.
inline std::function<float(const Vec3&)> gaussian(const Vec3& c, float sigma) {
  return [c, sigma](const Vec3& p) {
    const float r2 = (p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) + (p[2] - c[2]) * (p[2] - c[2]);
    return std::exp(-r2 / (2 * sigma * sigma));
  };
}

// Radius at which that Gaussian falls to `level`.
inline float gaussianradius(float level, float sigma) { return sigma * std::sqrt(-2 * std::log(level)); }

inline float distance(const Vec3& a, const Vec3& b) { return Distance(a[0], a[1], a[2], b[0], b[1], b[2]); }

}  // namespace dvz::testing
