// Density map: grid, range and levels, grid-to-space transforms, contour lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "density_map_fields.h"
#include "model/density_map.h"
#include "model/notify.h"

using namespace dvz;
using namespace dvz::testing;

namespace {

// Records what the map shows in message boxes.
class Messages {
 public:
  Messages() {
    previous_ = setnotifier([this](const std::string&, const std::string& text) { texts.push_back(text); });
  }
  ~Messages() { setnotifier(previous_); }
  std::vector<std::string> texts;

 private:
  Notifier previous_;
};

}  // namespace

TEST(DensityMapRange, LevelsAtTenthsOfTheRange) {
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 11, 2, 2, [](const Vec3& p) { return p[0]; });  // values 0 ... 10
  EXPECT_FLOAT_EQ(map.minimum, 0);
  EXPECT_FLOAT_EQ(map.maximum, 10);
  EXPECT_FLOAT_EQ(map.levels[0], 1);
  EXPECT_FLOAT_EQ(map.levels[1], 4);
  EXPECT_FLOAT_EQ(map.levels[2], 7);
  EXPECT_EQ(map.levelVisible, (std::array<uint8_t, 3>{1, 1, 1}));

  fillmap(map, 3, 3, 3, [](const Vec3& p) { return -1 - p[0] - p[1] - p[2]; });
  EXPECT_FLOAT_EQ(map.maximum, -1);
  EXPECT_FLOAT_EQ(map.minimum, -7);
}

TEST(DensityMapRange, FlatMapHasDefinedLevelsAndNoSurface) {
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 4, 4, 4, [](const Vec3&) { return 2.5f; });
  for (float level : map.levels) EXPECT_FLOAT_EQ(level, 2.5f);
  EXPECT_TRUE(map.BuildSurface(1));
  EXPECT_TRUE(map.surfaceValid);
  EXPECT_TRUE(map.surfaceTriangles.empty());
  EXPECT_TRUE(map.ComputeContours());
  for (int j = 0; j < 3; ++j) EXPECT_EQ(map.LineMap3D.count(j), 0);
}

TEST(DensityMapGrid, ResetEmptiesTheMap) {
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 5, 5, 5, gaussian({2, 2, 2}, 1));
  map.is2D = 1;
  map.section2D = 2;
  ASSERT_TRUE(map.BuildSurface(1));
  map.Reset();
  EXPECT_EQ(map.nx + map.ny + map.nz, 0);
  EXPECT_TRUE(map.grid.empty());
  EXPECT_EQ(map.levels, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(map.levelVisible, (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(map.is2D + map.section2D, 0);
  EXPECT_TRUE(map.surfaceVertices.empty() && map.surfaceTriangles.empty());
  EXPECT_FALSE(map.surfaceValid);
  EXPECT_FALSE(map.BuildSurface(1));  // no grid
}

TEST(DensityMapGrid, FreedMapHoldsNothingToDraw) {
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 6, 6, 6, gaussian({2.5f, 2.5f, 2.5f}, 1.2f));
  ASSERT_TRUE(map.BuildSurface(1));
  ASSERT_FALSE(map.surfaceTriangles.empty());
  map.FreeMapData();
  EXPECT_TRUE(map.grid.empty());
  EXPECT_EQ(map.nx + map.ny + map.nz, 0);
  EXPECT_TRUE(map.surfaceVertices.empty() && map.surfaceTriangles.empty());
  EXPECT_FALSE(map.surfaceValid);
  EXPECT_FALSE(map.BuildSurface(1));
  EXPECT_TRUE(map.ComputeContours());
  EXPECT_EQ(map.LineMap3D.count(0), 0);
}

TEST(DensityMapGrid, AllocateChecksTheSizes) {
  struct Case {
    int32_t type, nx, ny, nz;
    bool ok;
  };
  const Case cases[] = {
      {0, 2, 2, 2, true},   {0, 7, 5, 3, true}, {0, 4, 4, 1, true},  // one section: a 2D map
      {2, 4, 4, 1, true},   {3, 4, 4, 1, false}, {1, 4, 4, 1, false}, {0, 1, 4, 4, false},
      {2, 4, 1, 1, false},  {0, 0, 4, 4, false}, {0, 4, -3, 4, false}, {0, 4, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.nx) + " " + std::to_string(c.ny) + " " +
                 std::to_string(c.nz));
    Messages messages;
    DensityMap map;
    map.mapType = c.type;
    map.nx = c.nx;
    map.ny = c.ny;
    map.nz = c.nz;
    EXPECT_EQ(map.AllocateGrid(), c.ok);
    EXPECT_EQ(messages.texts.size(), c.ok ? 0u : 1u);
    if (c.ok) {
      ASSERT_EQ(map.grid.size(), static_cast<size_t>(c.nx * c.ny * c.nz));
      EXPECT_FLOAT_EQ(map.at(c.nx - 1, c.ny - 1, c.nz - 1), 0);
    } else {
      EXPECT_TRUE(map.grid.empty());
    }
  }
}

TEST(DensityMapGrid, TooLargeAGridIsReportedNotAllocated) {
  DensityMap map;
  map.nx = map.ny = map.nz = 2000;  // 8e9 voxels: beyond 32-bit counts
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(map.AllocateGrid());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Insufficient memory available!\n");
  EXPECT_TRUE(map.grid.empty());
}

TEST(DensityMapGrid, GridIsXOuterZFastest) {
  DensityMap map;
  map.nx = 2;
  map.ny = 3;
  map.nz = 4;
  ASSERT_TRUE(map.AllocateGrid());
  map.at(1, 2, 3) = 5;
  map.at(0, 0, 1) = 7;
  EXPECT_FLOAT_EQ(map.grid[(1 * 3 + 2) * 4 + 3], 5);
  EXPECT_FLOAT_EQ(map.grid[1], 7);
}

// A monoclinic cell a = 10, b = 12, c = 8, beta = 110 degrees: Cartesian =
// M fractional with a along x and b along y.
Mat3 monoclinic() {
  const float beta = 110.0f * 3.1415926536f / 180.0f;
  return {10, 0, 8 * std::cos(beta), 0, 12, 0, 0, 0, 8 * std::sin(beta)};
}

TEST(DensityMapTransform, HandWorkedPoints) {
  DensityMap map;
  map.nx = 11;
  map.ny = 5;
  map.nz = 9;
  placeorthogonal(map, {-1, 2, 0.5f}, {0.5f, 0.25f, 2});
  EXPECT_EQ(map.GridToSpace(2, 4, 1, 0), (Vec3{0, 3, 2.5f}));

  map.mapMatrix = monoclinic();
  const Vec3 p = map.GridToSpace(10, 4, 8, 1);  // fractional (1, 1, 1): a + b + c
  EXPECT_NEAR(p[0], 10 + 8 * std::cos(110.0 * M_PI / 180), 1e-5);
  EXPECT_NEAR(p[1], 12, 1e-5);
  EXPECT_NEAR(p[2], 8 * std::sin(110.0 * M_PI / 180), 1e-5);

  map.axes[0].end = 4;
  map.axes[1].end = 2;
  map.axes[2].end = 16;
  EXPECT_EQ(map.GridToSpace(5, 2, 4, 2), (Vec3{0, 0, 0}));  // centred on the origin
  EXPECT_EQ(map.GridToSpace(0, 4, 8, 2), (Vec3{-2, 1, 0}));
  EXPECT_EQ(map.GridToSpace(0, 4, 8, 3), (Vec3{-2, 1, 8}));
  EXPECT_EQ(map.GridToSpace(1, 2, 3, 7), (Vec3{0, 0, 0}));

  float x = 1, y = 2, z = 3;
  map.SpaceToGrid(x, y, z, 7);
  EXPECT_EQ((Vec3{x, y, z}), (Vec3{0, 0, 0}));
}

TEST(DensityMapTransform, RoundTripsForEveryMapType) {
  DensityMap map;
  map.nx = 17;
  map.ny = 9;
  map.nz = 25;
  placeorthogonal(map, {-3, 1.5f, 0.25f}, {0.3f, 0.7f, 0.2f});
  for (int a = 0; a < 3; ++a) map.axes[a].end = 3.0f + static_cast<float>(a);
  map.mapMatrix = monoclinic();
  map.mapInverse = Invert3x3(map.mapMatrix);
  const Vec3 indices[] = {{0, 0, 0}, {16, 8, 24}, {3.25f, 7.5f, 11.75f}, {-2, 10, 30}};
  for (int type = 0; type <= 3; ++type) {
    for (const Vec3& g : indices) {
      SCOPED_TRACE("type " + std::to_string(type));
      Vec3 p = map.GridToSpace(g[0], g[1], g[2], type);
      map.SpaceToGrid(p[0], p[1], p[2], type);
      EXPECT_NEAR(p[0], g[0], 1e-4);
      EXPECT_NEAR(p[1], g[1], 1e-4);
      EXPECT_NEAR(p[2], type == 2 ? 0 : g[2], 1e-4);  // a 2D grid has no depth
    }
  }
}

TEST(ContourCellTest, CasesOfOneSquare) {
  // Corners c0 (0,0), c1 (1,0), c2 (1,1), c3 (0,1); values 0 below, 2 above
  // the level 1, so every cut lies at the middle of its edge.
  const std::array<Vec3, 4> corner = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
  const Vec3 mid[4] = {{0.5f, 0, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}, {0, 0.5f, 0}};  // edges 0 ... 3
  struct Case {
    int below;  // bit k: corner k below
    std::vector<std::array<int, 2>> edges;
  };
  const Case cases[] = {
      {0, {}},       {1, {{0, 3}}}, {2, {{0, 1}}}, {3, {{3, 1}}},          {4, {{1, 2}}},  {5, {{0, 3}, {1, 2}}},
      {6, {{0, 2}}}, {7, {{3, 2}}}, {8, {{3, 2}}}, {10, {{0, 1}, {2, 3}}}, {12, {{1, 3}}}, {14, {{0, 3}}},
      {15, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(c.below));
    std::array<float, 4> value{};
    for (int k = 0; k < 4; ++k) value[k] = (c.below >> k & 1) ? 0.0f : 2.0f;
    std::array<std::array<Vec3, 2>, 2> out{};
    ASSERT_EQ(ContourCell(corner, value, 1.0f, out), static_cast<int>(c.edges.size()));
    for (size_t s = 0; s < c.edges.size(); ++s) {
      EXPECT_EQ(out[s][0], mid[c.edges[s][0]]);
      EXPECT_EQ(out[s][1], mid[c.edges[s][1]]);
    }
  }
}

TEST(ContourCellTest, EdgePointTolerances) {
  const Vec3 p = {0, 0, 0}, q = {4, 0, 0};
  EXPECT_EQ(InterpolateEdge(p, 1, q, 3, 1.5f), (Vec3{1, 0, 0}));
  EXPECT_EQ(InterpolateEdge(p, 1, q, 3, 1.000005f), p);  // at the value of P
  EXPECT_EQ(InterpolateEdge(p, 1, q, 3, 2.999995f), q);  // at the value of Q
  EXPECT_EQ(InterpolateEdge(p, 2, q, 2.000005f, 7), p);  // flat edge
}

TEST(DensityMapContours, EndPointsOfAGaussianLieOnItsSpheres) {
  // Steps differ along the axes; the peak is round in map space.
  DensityMap map;
  placeorthogonal(map, {-6, -5, -7}, {0.4f, 0.5f, 0.35f});
  const Vec3 centre = {0.3f, -0.2f, 0.1f};
  const float sigma = 1.6f;
  fillmap(map, 31, 21, 41, gaussian(centre, sigma));
  ASSERT_TRUE(map.ComputeContours());
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE("level " + std::to_string(j + 1));
    const float r = gaussianradius(map.levels[j], sigma);
    ASSERT_GT(map.LineMap3D.count(j), 100);
    // Linear interpolation along an edge of h = 0.5 misses by about
    // h^2/8 f''/f' = 0.033 at level 1.
    for (const ContourSegment& s : map.LineMap3D.contourlines[j]) {
      EXPECT_NEAR(distance({s.x1, s.y1, s.z1}, centre), r, 0.04);
      EXPECT_NEAR(distance({s.x2, s.y2, s.z2}, centre), r, 0.04);
    }
  }
  EXPECT_EQ(map.LineMap2D.count(0) + map.LineMap2D.count(1) + map.LineMap2D.count(2), 0);
}

TEST(DensityMapContours, SectionOfA2DMapHoldsClosedCircles) {
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {0.25f, 0.25f, 1});
  const Vec3 centre = {3.1f, 2.9f, 3};
  fillmap(map, 25, 25, 6, gaussian(centre, 1.2f));
  map.levelVisible = {0, 0, 0};  // the 2D map ignores visibility
  map.is2D = 1;
  map.section2D = 3;
  ASSERT_TRUE(map.ComputeContours());
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(map.LineMap3D.count(j), 0);
    ASSERT_GT(map.LineMap2D.count(j), 8);
    // In the plane z = 3 through the centre: circles of the level's radius;
    // each end point is shared by exactly two segments (a closed line). The
    // two squares beside an edge cut it from opposite ends: the points agree
    // to rounding.
    const float r = gaussianradius(map.levels[j], 1.2f);
    std::vector<Vec3> ends;
    for (const ContourSegment& s : map.LineMap2D.contourlines[j]) {
      EXPECT_FLOAT_EQ(s.z1, 3);
      EXPECT_FLOAT_EQ(s.z2, 3);
      ends.push_back({s.x1, s.y1, s.z1});
      ends.push_back({s.x2, s.y2, s.z2});
    }
    for (const Vec3& e : ends) {
      EXPECT_NEAR(distance(e, centre), r, 0.02);
      EXPECT_EQ(std::count_if(ends.begin(), ends.end(), [&](const Vec3& o) { return distance(o, e) < 1e-5f; }), 2);
    }
  }
  EXPECT_EQ(map.planeCorners[0], (Vec3{0, 0, 3}));
  EXPECT_EQ(map.planeCorners[1], (Vec3{6, 0, 3}));
  EXPECT_EQ(map.planeCorners[2], (Vec3{0, 6, 3}));
  EXPECT_EQ(map.planeCorners[3], (Vec3{6, 6, 3}));
}

TEST(DensityMapContours, NoVisibleLevelGivesNoLinesButThePlane) {
  DensityMap map;
  placeorthogonal(map, {1, 1, 1}, {1, 1, 1});
  fillmap(map, 8, 8, 8, gaussian({4, 4, 4}, 1.5f));
  ASSERT_TRUE(map.ComputeContours());
  ASSERT_GT(map.LineMap3D.count(0), 0);
  map.levelVisible = {0, 0, 0};
  map.section2D = 2;
  ASSERT_TRUE(map.ComputeContours());
  for (int j = 0; j < 3; ++j) EXPECT_EQ(map.LineMap3D.count(j), 0);
  EXPECT_EQ(map.planeCorners[3], (Vec3{8, 8, 3}));
}

TEST(DensityMapContours, PlaneOutsideTheGridHasNoLines) {
  // A 2D height kept from a taller map must not read past the grid.
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 6, 6, 4, gaussian({2.5f, 2.5f, 2}, 1.5f));
  map.is2D = 1;
  for (int height : {4, 9, -1}) {
    map.section2D = height;
    ASSERT_TRUE(map.ComputeContours());
    for (int j = 0; j < 3; ++j) EXPECT_EQ(map.LineMap2D.count(j), 0);
  }
  map.section2D = 3;
  ASSERT_TRUE(map.ComputeContours());
  EXPECT_GT(map.LineMap2D.count(0), 0);
}

TEST(DensityMapContours, EveryPlaneDirectionIsContoured) {
  // A slab varying along x only: planes perpendicular to x hold no lines;
  // those along y and z each hold one straight line per plane at x = 2.5.
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 1});
  fillmap(map, 6, 4, 5, [](const Vec3& p) { return p[0] * 2; });  // levels 1, 4, 7
  ASSERT_TRUE(map.ComputeContours());
  // Level 4 runs through x = 2: per y-plane (4) nz-1 = 4 segments, per z-plane
  // (5) ny-1 = 3 segments.
  EXPECT_EQ(map.LineMap3D.count(1), 4 * 4 + 5 * 3);
  for (const ContourSegment& s : map.LineMap3D.contourlines[1]) {
    EXPECT_FLOAT_EQ(s.x1, 2);
    EXPECT_FLOAT_EQ(s.x2, 2);
  }
}

TEST(DensityMapContours, ThreeDLinesEndWithTheZPlanesInOrder) {
  // The lines of the planes perpendicular to z come last in each level, plane
  // by plane: the same segments, in the same order, as each plane gives when
  // shown alone as a 2D map. Taller than one block of planes.
  DensityMap map;
  placeorthogonal(map, {0, 0, 0}, {1, 1, 0.5f});
  fillmap(map, 14, 12, 41, gaussian({6.2f, 5.7f, 10.1f}, 2.5f));
  ASSERT_TRUE(map.ComputeContours());
  const ContourLineSet lines3d = map.LineMap3D;
  std::array<std::vector<ContourSegment>, 3> planes;
  map.is2D = 1;
  for (int k = 0; k < map.nz; ++k) {
    map.section2D = k;
    ASSERT_TRUE(map.ComputeContours());
    for (int j = 0; j < 3; ++j)
      planes[j].insert(planes[j].end(), map.LineMap2D.contourlines[j].begin(), map.LineMap2D.contourlines[j].end());
  }
  for (int j = 0; j < 3; ++j) {
    const auto& all = lines3d.contourlines[j];
    ASSERT_GT(planes[j].size(), 0u);
    ASSERT_LT(planes[j].size(), all.size());
    const size_t first = all.size() - planes[j].size();
    for (size_t s = 0; s < planes[j].size(); ++s) {
      const ContourSegment &a = all[first + s], &b = planes[j][s];
      ASSERT_EQ((std::array<float, 6>{a.x1, a.y1, a.z1, a.x2, a.y2, a.z2}),
                (std::array<float, 6>{b.x1, b.y1, b.z1, b.x2, b.y2, b.z2}));
    }
  }
}
