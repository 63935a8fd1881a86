/*
 * Implements the density map's grid storage, the placement between grid indices and map space,
 * contouring and isosurface building. Readers set nx, ny, nz before AllocateGrid, and
 * ComputeMinMax then derives the value range and default levels from the filled grid.
 * ComputeContours walks grid planes square by square and passes each square that crosses a level
 * to ContourCell. It converts the segment ends to map space with GridToSpace under mapType.
 * BuildSurface builds the level 1 isosurface in grid indices, then moves its vertices and normals
 * into map space.
 */
#include "model/density_map.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <new>
#include <string>

#include "model/notify.h"

namespace dvz {

namespace {

// Vertex and segment counts are 32-bit: the grid stays below that many voxels.
constexpr int64_t kMaxVoxels = std::numeric_limits<int32_t>::max();

void insufficientmemory() { std::cout << "Insufficient memory available!" << std::endl; }

}  // namespace

// Swapping with an empty vector releases the grid's storage, which clear() would keep; mapType,
// axes, colours, matrices and the value range stay as they were.
void DensityMap::Reset() {
  std::vector<float>().swap(grid);
  nx = ny = nz = 0;
  levels = {0, 0, 0};
  levelVisible = {0, 0, 0};
  section2D = 0;
  is2D = 0;
  surfaceVertices.clear();
  surfaceTriangles.clear();
  surfaceValid = 0;
  LineMap3D.clear();
  LineMap2D.clear();
}

bool DensityMap::AllocateGrid() {
  // The cell and centred placements divide by (points - 1) along every axis
  // they use; only a 2D map (types 0 and 2) may hold a single section.
  const bool onesection = mapType == 0 || mapType == 2;
  if (nx < 2 || ny < 2 || nz < 1 || (nz < 2 && !onesection)) {
    notify("Bad map grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz) +
               " points: every axis needs at least 2 (z of a 2D map 1).\n",
           "WinMain");
    // The sizes stay as given while the buffer is empty, so hasgrid() sees the mismatch and treats
    // the map as having no grid.
    std::vector<float>().swap(grid);
    return false;
  }
  const int64_t plane = static_cast<int64_t>(nx) * ny;
  // Dividing instead of multiplying cannot overflow: nx = ny = 50000 gives a plane of 2.5e9
  // points, kMaxVoxels / plane is 0, and any nz is refused.
  if (nz > kMaxVoxels / plane) {
    insufficientmemory();
    std::vector<float>().swap(grid);
    return false;
  }
  try {
    grid.assign(static_cast<size_t>(plane * nz), 0.0f);
  } catch (const std::bad_alloc&) {
    insufficientmemory();
    std::vector<float>().swap(grid);
    return false;
  }
  return true;
}

// Unlike Reset, this keeps the levels, visibility, 2D settings and contour lines.
void DensityMap::FreeMapData() {
  std::vector<float>().swap(grid);
  nx = ny = nz = 0;  // the sizes always describe the grid held
  std::vector<SurfaceVertex>().swap(surfaceVertices);
  std::vector<SurfaceTriangle>().swap(surfaceTriangles);
  surfaceValid = 0;
}

void DensityMap::SetLevelColors(std::span<const float, 9> colours) {
  for (int j = 0; j < 3; ++j)
    for (int c = 0; c < 3; ++c) levelColors[j][c] = colours[3 * j + c];
}

void DensityMap::ComputeMinMax() {
  minimum = 3.4028235e38f;
  maximum = -3.4028235e38f;
  for (float v : grid) {
    if (v < minimum) minimum = v;
    if (v > maximum) maximum = v;
  }
  // NaN values fail both comparisons and are skipped; a grid that is empty or all NaN ends with
  // every level at 0.
  if (minimum > maximum) minimum = maximum = 0;  // no values
  const float range = maximum - minimum;
  // Values from -1 to 3 give a range of 4 and levels -0.6, 0.6 and 1.8.
  levels = {minimum + 0.1f * range, minimum + 0.4f * range, minimum + 0.7f * range};
  levelVisible = {1, 1, 1};
}

void DensityMap::SpaceToGrid(float& x, float& y, float& z, int32_t type) const {
  switch (type) {
    case 0:
      x = (x - axes[0].origin) / axes[0].step;
      y = (y - axes[1].origin) / axes[1].step;
      z = (z - axes[2].origin) / axes[2].step;
      return;
    case 1: {
      // mapInverse gives the fraction of the cell; scaling by (n - 1) sends fraction 1 to the last
      // grid point.
      const Vec3 f = multiply(mapInverse, {x, y, z});
      x = static_cast<float>(nx - 1) * f[0];
      y = static_cast<float>(ny - 1) * f[1];
      z = static_cast<float>(nz - 1) * f[2];
      return;
    }
    case 2:
    case 3: {
      const float lx = axes[0].end, ly = axes[1].end, lz = axes[2].end;
      // The box is centred on 0: length 10 and nx = 11 put x = 0 at index 5 and x = -5 at 0. Type
      // 2 maps every z to plane 0.
      x = (x + lx / 2) / lx * static_cast<float>(nx - 1);
      y = (y + ly / 2) / ly * static_cast<float>(ny - 1);
      z = type == 3 ? (z + lz / 2) / lz * static_cast<float>(nz - 1) : 0.0f;
      return;
    }
    default:
      x = y = z = 0;
  }
}

Vec3 DensityMap::GridToSpace(float i, float j, float k, int32_t type) const {
  switch (type) {
    case 0:
      return {i * axes[0].step + axes[0].origin, j * axes[1].step + axes[1].origin, k * axes[2].step + axes[2].origin};
    // A grid made by AllocateGrid has at least two points on every axis divided by (n - 1) here.
    case 1:
      return multiply(mapMatrix, {i / static_cast<float>(nx - 1), j / static_cast<float>(ny - 1),
                                  k / static_cast<float>(nz - 1)});
    case 2:
    case 3: {
      const float lx = axes[0].end, ly = axes[1].end, lz = axes[2].end;
      return {i / static_cast<float>(nx - 1) * lx - lx / 2, j / static_cast<float>(ny - 1) * ly - ly / 2,
              type == 3 ? k / static_cast<float>(nz - 1) * lz - lz / 2 : 0.0f};
    }
    default:
      return {0, 0, 0};
  }
}

bool DensityMap::hasgrid() const {
  return nx > 0 && ny > 0 && nz > 0 &&
         grid.size() == static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz);
}

// Within a plane perpendicular to `axis`, u runs along the first remaining
// axis and v along the second.
namespace {
// Axis 0 gives u = y, v = z; axis 1 gives u = x, v = z; axis 2 gives u = x, v = y.
constexpr int uaxis(int axis) { return axis == 0 ? 1 : 0; }
constexpr int vaxis(int axis) { return axis == 2 ? 1 : 2; }
}  // namespace

void DensityMap::ContourSquare(const std::array<float, 4>& value, int axis, int32_t plane, int32_t u, int32_t v,
                               ContourLineSet& lines) const {
  const float lo = std::min(std::min(value[0], value[1]), std::min(value[2], value[3]));
  const float hi = std::max(std::max(value[0], value[1]), std::max(value[2], value[3]));
  auto point = [&](int32_t pu, int32_t pv) {
    Vec3 p{};
    p[axis] = static_cast<float>(plane);
    p[uaxis(axis)] = static_cast<float>(pu);
    p[vaxis(axis)] = static_cast<float>(pv);
    return p;
  };
  std::array<std::array<Vec3, 2>, 2> segment{};
  for (int level = 0; level < 3; ++level) {
    const float l = levels[level];
    if (lo >= l || hi < l) continue;  // no corner below, or all below
    // Corners are grid indices in the order of value: (u, v), (u+1, v), (u+1, v+1), (u, v+1).
    const std::array<Vec3, 4> corner = {point(u, v), point(u + 1, v), point(u + 1, v + 1), point(u, v + 1)};
    const int n = ContourCell(corner, value, l, segment);
    for (int s = 0; s < n; ++s) {
      // ContourCell fills segment with ends in grid indices and returns how many it wrote; each
      // end goes to map space under the map's own type.
      const Vec3 a = GridToSpace(segment[s][0][0], segment[s][0][1], segment[s][0][2], mapType);
      const Vec3 b = GridToSpace(segment[s][1][0], segment[s][1][1], segment[s][1][2], mapType);
      lines.contourlines[level].push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
    }
  }
}

void DensityMap::ContourSection(int axis, int32_t plane, ContourLineSet& lines) const {
  const int ua = uaxis(axis), va = vaxis(axis);
  const std::array<int32_t, 3> size = {nx, ny, nz};
  // Strides follow the [x][y][z] layout: nx = 4, ny = 3, nz = 5 give 15, 5 and 1.
  const std::array<size_t, 3> stride = {static_cast<size_t>(ny) * static_cast<size_t>(nz), static_cast<size_t>(nz), 1};
  const size_t su = stride[ua], sv = stride[va];
  const float* base = grid.data() + static_cast<size_t>(plane) * stride[axis];
  const float lmin = std::min(std::min(levels[0], levels[1]), levels[2]);
  const float lmax = std::max(std::max(levels[0], levels[1]), levels[2]);
  for (int32_t u = 0; u + 1 < size[ua]; ++u) {
    const float* row0 = base + static_cast<size_t>(u) * su;
    const float* row1 = row0 + su;
    // Each square's far corners b0, b1 become the next square's near corners, so every value of
    // the two rows is read once.
    float a0 = row0[0], a1 = row1[0];  // corners c0, c1, carried along v
    for (int32_t v = 0; v + 1 < size[va]; ++v) {
      const float b0 = row0[static_cast<size_t>(v + 1) * sv], b1 = row1[static_cast<size_t>(v + 1) * sv];
      // Most squares lie wholly below or above every level.
      const float lo = std::min(std::min(a0, a1), std::min(b0, b1));
      const float hi = std::max(std::max(a0, a1), std::max(b0, b1));
      // The range test is the loose form of ContourSquare's per-level test lo < l <= hi, so no
      // square with a crossing is skipped.
      if (hi >= lmin && lo < lmax) ContourSquare({a0, a1, b1, b0}, axis, plane, u, v, lines);
      a0 = b0;
      a1 = b1;
    }
  }
}

void DensityMap::ContourZSections(ContourLineSet& lines) const {
  // Planes perpendicular to z cut across the rows of the grid: they are
  // walked a block of planes at a time along the rows, each plane's lines
  // collected apart and then appended plane by plane, in the usual order.
  constexpr int32_t kBlock = 16;
  std::array<ContourLineSet, kBlock> block;
  const size_t sx = static_cast<size_t>(ny) * static_cast<size_t>(nz), sy = static_cast<size_t>(nz);
  const float lmin = std::min(std::min(levels[0], levels[1]), levels[2]);
  const float lmax = std::max(std::max(levels[0], levels[1]), levels[2]);
  for (int32_t k0 = 0; k0 < nz; k0 += kBlock) {
    const int32_t planes = std::min(kBlock, nz - k0);
    for (int32_t x = 0; x + 1 < nx; ++x) {
      for (int32_t y = 0; y + 1 < ny; ++y) {
        // c points at (x, y, k0); z is contiguous, so c[b] runs through the block's planes, and
        // adding sx or sy steps to x + 1 or y + 1.
        const float* c = grid.data() + static_cast<size_t>(x) * sx + static_cast<size_t>(y) * sy + k0;
        for (int32_t b = 0; b < planes; ++b) {
          const std::array<float, 4> value = {c[b], c[b + sx], c[b + sx + sy], c[b + sy]};
          const float lo = std::min(std::min(value[0], value[1]), std::min(value[2], value[3]));
          const float hi = std::max(std::max(value[0], value[1]), std::max(value[2], value[3]));
          if (hi >= lmin && lo < lmax) ContourSquare(value, 2, k0 + b, x, y, block[b]);
        }
      }
    }
    // Within each plane the squares were visited x outer, y inner, as ContourSection does for axis
    // 2, so the result matches contouring the z planes one at a time.
    for (int32_t b = 0; b < planes; ++b) {
      for (int level = 0; level < 3; ++level) {
        const auto& found = block[b].contourlines[level];
        lines.contourlines[level].insert(lines.contourlines[level].end(), found.begin(), found.end());
      }
      block[b].clear();
    }
  }
}

bool DensityMap::ComputeContours() {
  // Both sets are cleared first, so a map without a grid, or a 3D map with no visible level, ends
  // with no lines.
  LineMap3D.clear();
  LineMap2D.clear();
  try {
    if (hasgrid() && !is2D) {
      if (levelVisible[0] || levelVisible[1] || levelVisible[2]) {
        // All three levels are contoured even when only some are visible; the x, y and z planes
        // all go into LineMap3D.
        for (int32_t i = 0; i < nx; ++i) ContourSection(0, i, LineMap3D);
        for (int32_t j = 0; j < ny; ++j) ContourSection(1, j, LineMap3D);
        ContourZSections(LineMap3D);
      }
    } else if (hasgrid() && section2D >= 0 && section2D < nz) {
      // A plane outside the grid (a height kept from another map) has no lines.
      ContourSection(2, section2D, LineMap2D);
    }
  } catch (const std::bad_alloc&) {
    LineMap3D.clear();
    LineMap2D.clear();
    notify(is2D ? "Can't allocate memory (LineMap2D.contourlines)\n" : "Can't allocate memory (LineMap3D.contourlines)\n",
           "WinMain");
    return false;
  }
  ComputePlaneCorners();
  return true;
}

void DensityMap::ComputePlaneCorners() {
  const float k = static_cast<float>(section2D);
  const float xl = static_cast<float>(nx - 1), yl = static_cast<float>(ny - 1);
  planeCorners = {GridToSpace(0, 0, k, mapType), GridToSpace(xl, 0, k, mapType), GridToSpace(0, yl, k, mapType),
                  GridToSpace(xl, yl, k, mapType)};
}

bool DensityMap::BuildSurface(int normalSign) {
  surfaceValid = 0;
  if (!hasgrid()) {
    surfaceVertices.clear();
    surfaceTriangles.clear();
    return false;
  }
  // Vertices and normals come back in grid-index space; level 1 is levels[0].
  if (!BuildIsoSurface(grid, nx, ny, nz, maximum, minimum, levels[0], surfaceVertices, surfaceTriangles, normalSign))
    return false;
  // Every placement is affine: normals go from grid to map space with the
  // cofactor matrix of the grid-to-space map (its inverse transpose times its
  // determinant), so that they stay normal to the surface on sheared or
  // unequally spaced grids and keep their side on a mirrored one.
  const Vec3 o = GridToSpace(0, 0, 0, mapType);
  const Vec3 ex = GridToSpace(1, 0, 0, mapType), ey = GridToSpace(0, 1, 0, mapType), ez = GridToSpace(0, 0, 1, mapType);
  // The columns of jac are the map-space steps of one grid index along i, j and k; steps 0.5, 1, 2
  // of a type 0 map give jac = diag(0.5, 1, 2), cof = diag(2, 1, 0.5) and det = 1.
  const Mat3 jac = {ex[0] - o[0], ey[0] - o[0], ez[0] - o[0], ex[1] - o[1], ey[1] - o[1],
                    ez[1] - o[1], ex[2] - o[2], ey[2] - o[2], ez[2] - o[2]};
  const Mat3 cof = {jac[4] * jac[8] - jac[5] * jac[7], jac[5] * jac[6] - jac[3] * jac[8], jac[3] * jac[7] - jac[4] * jac[6],
                    jac[2] * jac[7] - jac[1] * jac[8], jac[0] * jac[8] - jac[2] * jac[6], jac[1] * jac[6] - jac[0] * jac[7],
                    jac[1] * jac[5] - jac[2] * jac[4], jac[2] * jac[3] - jac[0] * jac[5], jac[0] * jac[4] - jac[1] * jac[3]};
  const float det = jac[0] * cof[0] + jac[1] * cof[1] + jac[2] * cof[2];
  // A degenerate placement, such as a step of 0, gives det 0: positions are still converted, but
  // normals stay as built in grid space.
  const bool turnnormals = det != 0 && std::isfinite(det);
  // cof equals det times the inverse transpose, so it carries det's sign; multiplying by side
  // cancels that sign.
  const float side = det < 0 ? -1.0f : 1.0f;
  for (SurfaceVertex& vertex : surfaceVertices) {
    vertex.position = GridToSpace(vertex.position[0], vertex.position[1], vertex.position[2], mapType);
    if (!turnnormals) continue;
    Vec3 n = multiply(cof, vertex.normal);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0) {
      for (float& c : n) c = c / len * side;
      vertex.normal = n;
    }
  }
  surfaceValid = 1;
  return true;
}

}  // namespace dvz
