// Timing of what a level change recomputes: the contour lines of all three
// levels and the isosurface of level 1, on Gaussian-blob maps of 64, 96 and
// 128 points a side. Not a test: run by hand, prints milliseconds per call
// (median of several) and the memory of the results beside that of the grid.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../viewer/density_map_fields.h"
#include "model/density_map.h"

namespace {

using dvz::DensityMap;

template <class F>
double medianms(F f, int repeats) {
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

size_t linebytes(const dvz::ContourLineSet& lines) {
  size_t n = 0;
  for (const auto& level : lines.contourlines) n += level.capacity() * sizeof(dvz::ContourSegment);
  return n;
}

}  // namespace

int main() {
  std::printf("%6s %10s %10s %10s %10s %9s %10s %10s %10s\n", "grid", "contours", "surface", "both", "segments",
              "triangl.", "grid MB", "lines MB", "surf. MB");
  for (int n : {64, 96, 128}) {
    DensityMap map;
    dvz::testing::placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
    // A blob of a third of the box, a little off the grid points.
    const float c = static_cast<float>(n) / 2 + 0.3f;
    dvz::testing::fillmap(map, n, n, n, dvz::testing::gaussian({c, c - 0.2f, c + 0.1f}, static_cast<float>(n) / 12));
    const double contours = medianms([&] { map.ComputeContours(); }, 9);
    const double surface = medianms([&] { map.BuildSurface(1); }, 9);
    const double both = medianms(
        [&] {
          map.ComputeContours();
          map.BuildSurface(1);
        },
        9);
    size_t segments = 0;
    for (int j = 0; j < 3; ++j) segments += static_cast<size_t>(map.LineMap3D.count(j));
    const double mb = 1024.0 * 1024.0;
    const double surfacebytes = static_cast<double>(map.surfaceVertices.capacity() * sizeof(dvz::SurfaceVertex) +
                                                    map.surfaceTriangles.capacity() * sizeof(dvz::SurfaceTriangle));
    std::printf("%4d^3 %8.2fms %8.2fms %8.2fms %10zu %9zu %10.2f %10.2f %10.2f\n", n, contours, surface, both,
                segments, map.surfaceTriangles.size(), static_cast<double>(map.grid.size() * sizeof(float)) / mb,
                static_cast<double>(linebytes(map.LineMap3D)) / mb, surfacebytes / mb);
  }
  return 0;
}
