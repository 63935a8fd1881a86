// Contour lines of one grid square (marching squares): the segments that a
// contour level draws through a square, and the point where it cuts an edge.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/geometry.h"

namespace dvz {

struct ContourSegment {
  float x1 = 0, y1 = 0, z1 = 0;
  float x2 = 0, y2 = 0, z2 = 0;
};

// Contour lines of the three levels of a map; the segments of each level in
// the order in which they were found.
struct ContourLineSet {
  std::array<std::vector<ContourSegment>, 3> contourlines;

  int32_t count(int level) const { return static_cast<int32_t>(contourlines[level].size()); }
  void clear() {
    for (auto& lines : contourlines) lines.clear();  // keeps the room for the next levels
  }
};

// The point where the level cuts the edge from P (value a) to Q (value b).
Vec3 InterpolateEdge(const Vec3& p, float a, const Vec3& q, float b, float level);

// Segments of one square at one level. Corners c0 ... c3 run round the square
// (c0 = (u, v), c1 = (u+1, v), c2 = (u+1, v+1), c3 = (u, v+1)), edge k from
// corner k to corner k+1. Ends are in the units of the corner points. Saddles
// are not resolved: both pairings are fixed by the case. Returns the number
// of segments (0, 1 or 2) written to `out`.
int ContourCell(const std::array<Vec3, 4>& corner, const std::array<float, 4>& value, float level,
                std::array<std::array<Vec3, 2>, 2>& out);

}  // namespace dvz
