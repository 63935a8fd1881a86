// Isosurface of a density grid by marching cubes: the cube case table and the
// surface build with vertices shared between neighbouring cubes.
// Reads nothing but its arguments; failures are shown through notify().
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/geometry.h"

namespace dvz {

struct SurfaceVertex {
  // Doubled grid coordinates of the midpoint of the cube edge the vertex lies
  // on: unique for each grid edge, so neighbouring cubes find the same vertex.
  std::array<int32_t, 3> key{};
  Vec3 position{};  // grid index units while building, map space afterwards
  Vec3 normal{};
  uint8_t useCount = 0;  // triangles that use the vertex
};

struct SurfaceTriangle {
  std::array<int32_t, 3> vertex{};
};

// One row of the cube case table. Corners of cube (x, y, z):
//   c0 (x, y, z)     c1 (x+1, y, z)     c2 (x+1, y, z+1)     c3 (x, y, z+1)
//   c4 (x, y+1, z)   c5 (x+1, y+1, z)   c6 (x+1, y+1, z+1)   c7 (x, y+1, z+1)
// edges 1 ... 12 (first corner to second):
//   1 c0-c1  2 c1-c2  3 c3-c2  4 c0-c3  5 c4-c5  6 c5-c6
//   7 c7-c6  8 c4-c7  9 c0-c4  10 c1-c5  11 c3-c7  12 c2-c6
// Bit k of the case number is set when corner k is above the level.
struct CubeCase {
  int32_t edgeCount = 0;
  std::array<int8_t, 12> edges{};  // cut edges, each closed polygon in turn
  int32_t triangleCount = 0;
  std::array<std::array<int8_t, 3>, 10> triangles{};  // edge numbers
};

// The 256 rows. Where the corners above the level lie diagonally on a face
// they are kept apart there, whichever cube the face belongs to, so that the
// surfaces of neighbouring cubes always meet: the surface is closed.
const std::array<CubeCase, 256>& CubeCaseTable();

// Builds the isosurface at `level` of the grid nx x ny x nz (z fastest).
// Vertex positions come out in grid index units; vertex normals are unit
// vectors that point from higher to lower density times normalSign (+1 or -1).
// A map whose maximum equals its minimum has no surface. False after a failed
// allocation (reported through notify).
bool BuildIsoSurface(std::span<const float> grid, int32_t nx, int32_t ny, int32_t nz, float maximum,
                     float minimum, float level, std::vector<SurfaceVertex>& vertices,
                     std::vector<SurfaceTriangle>& triangles, int normalSign);

}  // namespace dvz
