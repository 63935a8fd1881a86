// The density map of one viewer slot: the grid and its placement in space,
// the value range, three contour levels with colours and visibility, and what
// is drawn from them: contour lines (all grid planes, or one plane of a 2D
// map) and the isosurface of level 1. Readers fill the grid and placement;
// the data engine and the level dialogs set levels and ask for lines or the
// surface; drawing and exporters read the published fields directly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/contour.h"
#include "model/geometry.h"
#include "model/marching_cubes.h"

namespace dvz {

struct GridAxis {
  float origin = 0;
  float step = 0;
  float end = 0;    // map types 2 and 3: the physical length of the axis
  float extra = 0;  // kept from the file, not used here
};

class DensityMap {
 public:
  DensityMap() { Reset(); }

  // Values addressed [x][y][z], z fastest: value (i, j, k) at (i ny + j) nz + k.
  std::vector<float> grid;
  // 0 orthogonal grid (origin and step per axis), 1 cell grid spanned by
  // mapMatrix, 2 centred 2D grid, 3 centred 3D box (4 while a reader works).
  int32_t mapType = 0;
  std::array<GridAxis, 3> axes{};
  std::array<float, 3> levels{};
  std::array<uint8_t, 3> levelVisible{};
  std::array<Vec3, 3> levelColors{};  // red, green, blue 0 ... 1
  int32_t nx = 0, ny = 0, nz = 0;
  float maximum = 0, minimum = 0;
  int32_t section2D = 0;  // z index of the plane shown as a 2D map
  int32_t is2D = 0;
  std::vector<SurfaceVertex> surfaceVertices;
  std::vector<SurfaceTriangle> surfaceTriangles;
  uint8_t surfaceValid = 0;
  ContourLineSet LineMap3D;
  ContourLineSet LineMap2D;
  Mat3 mapMatrix{};   // type 1: position = mapMatrix (i/(nx-1), j/(ny-1), k/(nz-1))
  Mat3 mapInverse{};  // the inverse of mapMatrix
  // Corners of the plane at section2D, grid indices (0, 0), (nx-1, 0),
  // (0, ny-1), (nx-1, ny-1), in map space.
  std::array<Vec3, 4> planeCorners{};

  float& at(int32_t i, int32_t j, int32_t k) { return grid[index(i, j, k)]; }
  float at(int32_t i, int32_t j, int32_t k) const { return grid[index(i, j, k)]; }

  // Empties the map: no grid, sizes, levels, 2D plane and surface all zero,
  // no level visible.
  void Reset();
  // Makes the zero-filled grid for nx, ny, nz. Each axis needs two points,
  // except z of a 2D map (types 0 and 2). False, with a message, otherwise or
  // when memory is short.
  bool AllocateGrid();
  // Frees the grid (its sizes become 0) and the surface.
  void FreeMapData();
  // Red, green, blue of levels 1, 2, 3.
  void SetLevelColors(std::span<const float, 9> colours);
  // Range of the values; levels at 0.1, 0.4 and 0.7 of it, all visible.
  void ComputeMinMax();

  // Map space to fractional grid indices and back under map type `type`;
  // unknown types give (0, 0, 0).
  void SpaceToGrid(float& x, float& y, float& z, int32_t type) const;
  Vec3 GridToSpace(float i, float j, float k, int32_t type) const;

  // Contour lines of all three levels: in every grid plane into LineMap3D
  // when some level is visible, or with is2D in the plane section2D only into
  // LineMap2D; then the plane corners. False after a failed allocation.
  bool ComputeContours();
  // Isosurface of level 1 in map space, normals pointing from higher to lower
  // density times normalSign. False without a grid or memory.
  bool BuildSurface(int normalSign);
  void ComputePlaneCorners();

 private:
  size_t index(int32_t i, int32_t j, int32_t k) const {
    return (static_cast<size_t>(i) * static_cast<size_t>(ny) + static_cast<size_t>(j)) * static_cast<size_t>(nz) +
           static_cast<size_t>(k);
  }
  bool hasgrid() const;
  // Contours of the three levels in the grid plane `index` perpendicular to
  // axis 0 (x), 1 (y) or 2 (z); in all planes perpendicular to z; in one
  // square with corners (u, v), (u+1, v), (u+1, v+1), (u, v+1) of a plane.
  void ContourSection(int axis, int32_t index, ContourLineSet& lines) const;
  void ContourZSections(ContourLineSet& lines) const;
  void ContourSquare(const std::array<float, 4>& value, int axis, int32_t plane, int32_t u, int32_t v,
                     ContourLineSet& lines) const;
};

}  // namespace dvz
