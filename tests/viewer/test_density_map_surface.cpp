// Isosurface of a density map: the cube case table and the surfaces it
// builds, checked by their topology (closed, consistently oriented, Euler
// characteristic) and by analytic fields.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "density_map_fields.h"
#include "model/density_map.h"
#include "model/marching_cubes.h"

using namespace dvz;
using namespace dvz::testing;

namespace {

struct Topology {
  bool closed = true;    // every edge in exactly two triangles
  bool oriented = true;  // ... and run once in each direction
  int euler = 0;         // V - E + F
  int components = 0;
};

Topology topologyof(const std::vector<SurfaceVertex>& vertices, const std::vector<SurfaceTriangle>& triangles) {
  Topology t;
  std::map<std::pair<int, int>, int> directed;
  std::vector<int> parent(vertices.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  std::set<int> used;
  for (const SurfaceTriangle& tri : triangles) {
    for (int k = 0; k < 3; ++k) {
      const int a = tri.vertex[k], b = tri.vertex[(k + 1) % 3];
      ++directed[{a, b}];
      used.insert(a);
      parent[root(a)] = root(b);
    }
  }
  std::set<std::pair<int, int>> edges;
  for (const auto& [e, n] : directed) {
    const auto reverse = directed.find({e.second, e.first});
    const int back = reverse == directed.end() ? 0 : reverse->second;
    if (n + back != 2) t.closed = false;
    if (n != 1 || back != 1) t.oriented = false;
    edges.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
  }
  std::set<int> roots;
  for (int v : used) roots.insert(root(v));
  t.components = static_cast<int>(roots.size());
  t.euler = static_cast<int>(used.size()) - static_cast<int>(edges.size()) + static_cast<int>(triangles.size());
  return t;
}

// Corner k of the case numbering at offset (dx, dy, dz) in the cube.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

// Pieces of the corners above the level joined along cube edges.
int edgecomponents(int casenumber) {
  int parent[8];
  std::iota(parent, parent + 8, 0);
  auto root = [&](int v) {
    while (parent[v] != v) v = parent[v];
    return v;
  };
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      const int d = std::abs(kCorner[a][0] - kCorner[b][0]) + std::abs(kCorner[a][1] - kCorner[b][1]) +
                    std::abs(kCorner[a][2] - kCorner[b][2]);
      if (d == 1 && (casenumber >> a & 1) && (casenumber >> b & 1)) parent[root(a)] = root(b);
    }
  int n = 0;
  for (int a = 0; a < 8; ++a)
    if ((casenumber >> a & 1) && root(a) == a) ++n;
  return n;
}

}  // namespace

TEST(CubeCaseTableTest, ComplementsAreNotMirrors) {
  // Corners above the level that lie diagonally on a face are cut off one by
  // one (case 5: two triangles), while corners below it across a face are
  // joined by one band (case 250: a hexagon of four triangles).
  const auto& table = CubeCaseTable();
  EXPECT_EQ(table[5].triangleCount, 2);
  EXPECT_EQ(table[250].triangleCount, 4);
  EXPECT_EQ(table[250].edgeCount, 6);
  EXPECT_EQ(table[0].edgeCount + table[0].triangleCount + table[255].edgeCount + table[255].triangleCount, 0);
}

// Every case, set in the middle of a grid that lies below the level all
// round, gives closed oriented surfaces: one sphere for each piece of the
// corners above the level that hangs together along cube edges.
TEST(CubeCaseTableTest, EveryCaseClosesIntoSpheres) {
  for (int c = 1; c < 256; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    DensityMap map;
    placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
    fillmap(map, 4, 4, 4, [](const Vec3&) { return 0.0f; });
    for (int k = 0; k < 8; ++k)
      if (c >> k & 1) map.at(1 + kCorner[k][0], 1 + kCorner[k][1], 1 + kCorner[k][2]) = 1;
    map.ComputeMinMax();
    ASSERT_TRUE(map.BuildSurface(1));
    const Topology t = topologyof(map.surfaceVertices, map.surfaceTriangles);
    EXPECT_TRUE(t.closed);
    EXPECT_TRUE(t.oriented);
    EXPECT_EQ(t.components, edgecomponents(c));
    EXPECT_EQ(t.euler, 2 * t.components);
  }
}

TEST(IsoSurface, OneCubeOneCorner) {
  // 2 x 2 x 2, one cube: c0 alone above the level (case 1) or alone below it
  // (case 254). Either way the vertices lie half way along edges 1, 4 and 9,
  // made in that order, and the normals point away from the higher side.
  struct Case {
    float c0, others;
    std::array<int32_t, 3> triangle;
    float normal;  // each component
  };
  const float n = 1 / std::sqrt(3.0f);
  const Case cases[] = {{1, 0, {0, 1, 2}, n}, {0, 1, {1, 0, 2}, -n}};
  for (const Case& c : cases) {
    SCOPED_TRACE("c0 " + std::to_string(c.c0));
    DensityMap map;
    placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
    fillmap(map, 2, 2, 2, [&](const Vec3& p) { return p[0] + p[1] + p[2] == 0 ? c.c0 : c.others; });
    map.levels[0] = 0.5f;
    ASSERT_TRUE(map.BuildSurface(1));
    ASSERT_EQ(map.surfaceVertices.size(), 3u);
    ASSERT_EQ(map.surfaceTriangles.size(), 1u);
    EXPECT_EQ(map.surfaceVertices[0].position, (Vec3{0.5f, 0, 0}));
    EXPECT_EQ(map.surfaceVertices[1].position, (Vec3{0, 0, 0.5f}));
    EXPECT_EQ(map.surfaceVertices[2].position, (Vec3{0, 0.5f, 0}));
    EXPECT_EQ(map.surfaceVertices[0].key, (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_EQ(map.surfaceTriangles[0].vertex, c.triangle);
    for (const SurfaceVertex& v : map.surfaceVertices) {
      EXPECT_EQ(v.useCount, 1);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(v.normal[a], c.normal, 1e-6);
    }
  }
}

TEST(IsoSurface, BlobIsAClosedSphereWithOutwardNormals) {
  // Unequal steps: the peak is round in map space, not in grid units.
  DensityMap map;
  placeorthogonal(map, {-5, -6, -4}, {0.3f, 0.4f, 0.25f});
  const Vec3 centre = {0.2f, -0.1f, 0.3f};
  const float sigma = 1.5f;
  fillmap(map, 35, 31, 37, gaussian(centre, sigma));
  for (int sign : {1, -1}) {
    SCOPED_TRACE("normal sign " + std::to_string(sign));
    ASSERT_TRUE(map.BuildSurface(sign));
    EXPECT_TRUE(map.surfaceValid);
    const Topology t = topologyof(map.surfaceVertices, map.surfaceTriangles);
    EXPECT_TRUE(t.closed);
    EXPECT_TRUE(t.oriented);
    EXPECT_EQ(t.components, 1);
    EXPECT_EQ(t.euler, 2);
    const float r = gaussianradius(map.levels[0], sigma);
    for (const SurfaceVertex& v : map.surfaceVertices) {
      EXPECT_NEAR(distance(v.position, centre), r, 0.03);  // interpolation along edges of at most 0.4
      Vec3 radial{};
      for (int a = 0; a < 3; ++a) radial[a] = (v.position[a] - centre[a]) / distance(v.position, centre);
      const float cosine = v.normal[0] * radial[0] + v.normal[1] * radial[1] + v.normal[2] * radial[2];
      EXPECT_GT(cosine * static_cast<float>(sign), 0.97f);
    }
  }
}

TEST(IsoSurface, BlobOnAShearedCellGridKeepsRadialNormals) {
  // Cell grid of a monoclinic cell: the surface and its normals in Cartesian
  // space must not feel the shear of the grid.
  DensityMap map;
  map.mapType = 1;
  const float beta = 115.0f * 3.1415926536f / 180.0f;
  map.mapMatrix = {9, 0, 9 * std::cos(beta), 0, 8, 0, 0, 0, 9 * std::sin(beta)};
  map.mapInverse = Invert3x3(map.mapMatrix);
  map.nx = 33;
  map.ny = 29;
  map.nz = 31;
  const Vec3 centre = map.GridToSpace(16, 14, 15, 1);
  fillmap(map, 33, 29, 31, gaussian(centre, 1.2f));
  ASSERT_TRUE(map.BuildSurface(1));
  const Topology t = topologyof(map.surfaceVertices, map.surfaceTriangles);
  ASSERT_GT(map.surfaceTriangles.size(), 100u);
  EXPECT_TRUE(t.closed && t.oriented);
  EXPECT_EQ(t.euler, 2);
  const float r = gaussianradius(map.levels[0], 1.2f);
  for (const SurfaceVertex& v : map.surfaceVertices) {
    EXPECT_NEAR(distance(v.position, centre), r, 0.04);
    const float d = distance(v.position, centre);
    float cosine = 0;
    for (int a = 0; a < 3; ++a) cosine += v.normal[a] * (v.position[a] - centre[a]) / d;
    EXPECT_GT(cosine, 0.97f);
  }
}

TEST(IsoSurface, MirroredGridKeepsNormalsOutward) {
  DensityMap map;
  placeorthogonal(map, {4, -4, -4}, {-0.4f, 0.4f, 0.4f});  // x runs backwards
  fillmap(map, 21, 21, 21, gaussian({0, 0, 0}, 1.3f));
  ASSERT_TRUE(map.BuildSurface(1));
  ASSERT_FALSE(map.surfaceVertices.empty());
  for (const SurfaceVertex& v : map.surfaceVertices)
    EXPECT_GT(v.normal[0] * v.position[0] + v.normal[1] * v.position[1] + v.normal[2] * v.position[2], 0);
}

TEST(IsoSurface, TorusHasEulerCharacteristicZero) {
  DensityMap map;
  placeorthogonal(map, {-5, -5, -3}, {0.25f, 0.25f, 0.25f});
  fillmap(map, 41, 41, 25, [](const Vec3& p) {
    const float ring = std::sqrt(p[0] * p[0] + p[1] * p[1]) - 3.0f;
    return std::exp(-(ring * ring + p[2] * p[2]) / (2 * 0.6f * 0.6f));
  });
  map.levels[0] = 0.3f;
  ASSERT_TRUE(map.BuildSurface(1));
  const Topology t = topologyof(map.surfaceVertices, map.surfaceTriangles);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  EXPECT_EQ(t.components, 1);
  EXPECT_EQ(t.euler, 0);
}

TEST(IsoSurface, RandomGridsGiveClosedOrientedSurfaces) {
  // Noise inside a border below the level reaches every case and every pair
  // of neighbouring cubes; values on the level itself count as below.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> value(0, 4);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    DensityMap map;
    placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
    fillmap(map, 9, 8, 10, [&](const Vec3& p) {
      const bool border = p[0] == 0 || p[1] == 0 || p[2] == 0 || p[0] == 8 || p[1] == 7 || p[2] == 9;
      return border ? 0.0f : static_cast<float>(value(random));
    });
    map.minimum = 0;
    map.maximum = 4;
    map.levels[0] = trial % 2 ? 2.0f : 1.5f;
    ASSERT_TRUE(map.BuildSurface(1));
    ASSERT_FALSE(map.surfaceTriangles.empty());
    const Topology t = topologyof(map.surfaceVertices, map.surfaceTriangles);
    EXPECT_TRUE(t.closed);
    EXPECT_TRUE(t.oriented);
    EXPECT_EQ(t.euler % 2, 0);
    // Each vertex is counted once by every triangle that uses it.
    std::vector<int> uses(map.surfaceVertices.size());
    for (const SurfaceTriangle& tri : map.surfaceTriangles)
      for (int v : tri.vertex) ++uses[v];
    for (size_t v = 0; v < uses.size(); ++v) EXPECT_EQ(map.surfaceVertices[v].useCount, uses[v]);
  }
}

TEST(IsoSurface, VerticesAreSharedByEdge) {
  // No two vertices of a surface lie on the same grid edge.
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 12, 12, 12, gaussian({5.5f, 5.2f, 5.9f}, 2.2f));
  ASSERT_TRUE(map.BuildSurface(1));
  std::set<std::array<int32_t, 3>> keys;
  for (const SurfaceVertex& v : map.surfaceVertices) EXPECT_TRUE(keys.insert(v.key).second);
}
