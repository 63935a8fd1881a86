#include "model/contour.h"

#include <cmath>

namespace dvz {

namespace {

// Segments of each case as pairs of edges; bit k of the case is set when the
// value at corner k lies below the level. -1 ends a row.
constexpr std::array<std::array<int8_t, 4>, 16> kSquareCase = {{
    {-1, -1, -1, -1},  // 0
    {0, 3, -1, -1},    // 1
    {0, 1, -1, -1},    // 2
    {3, 1, -1, -1},    // 3
    {1, 2, -1, -1},    // 4
    {0, 3, 1, 2},      // 5
    {0, 2, -1, -1},    // 6
    {3, 2, -1, -1},    // 7
    {3, 2, -1, -1},    // 8
    {0, 2, -1, -1},    // 9
    {0, 1, 2, 3},      // 10
    {1, 2, -1, -1},    // 11
    {1, 3, -1, -1},    // 12
    {0, 1, -1, -1},    // 13
    {0, 3, -1, -1},    // 14
    {-1, -1, -1, -1},  // 15
}};

constexpr float kTolerance = 0.00001f;

}  // namespace

Vec3 InterpolateEdge(const Vec3& p, float a, const Vec3& q, float b, float level) {
  if (std::fabs(level - a) < kTolerance) return p;
  if (std::fabs(level - b) < kTolerance) return q;
  if (std::fabs(a - b) < kTolerance) return p;
  const float f = (level - a) / (b - a);
  return {p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1]), p[2] + f * (q[2] - p[2])};
}

int ContourCell(const std::array<Vec3, 4>& corner, const std::array<float, 4>& value, float level,
                std::array<std::array<Vec3, 2>, 2>& out) {
  int casenumber = 0;
  for (int k = 0; k < 4; ++k)
    if (value[k] < level) casenumber |= 1 << k;
  const auto& row = kSquareCase[casenumber];
  auto cut = [&](int edge) {
    const int k2 = (edge + 1) % 4;
    return InterpolateEdge(corner[edge], value[edge], corner[k2], value[k2], level);
  };
  int n = 0;
  for (int i = 0; i < 4 && row[i] >= 0; i += 2) out[n++] = {cut(row[i]), cut(row[i + 1])};
  return n;
}

}  // namespace dvz
