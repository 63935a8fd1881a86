#include "model/marching_cubes.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "model/notify.h"

namespace dvz {

namespace {

// Corner offsets and edge ends in the numbering of marching_cubes.h.
constexpr std::array<std::array<int32_t, 3>, 8> kCorner = {
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}};
// kEdge[e]: first and second corner of edge e (edges count from 1).
constexpr std::array<std::array<int, 2>, 13> kEdge = {
    {{0, 0}, {0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6}, {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}}};

// The six faces: corners in cyclic order and the outward normal.
struct CubeFace {
  std::array<int, 4> corners;
  std::array<int, 3> outward;
};
constexpr std::array<CubeFace, 6> kFace = {{{{0, 1, 2, 3}, {0, -1, 0}},
                                            {{4, 5, 6, 7}, {0, 1, 0}},
                                            {{0, 3, 7, 4}, {-1, 0, 0}},
                                            {{1, 2, 6, 5}, {1, 0, 0}},
                                            {{0, 1, 5, 4}, {0, 0, -1}},
                                            {{3, 2, 6, 7}, {0, 0, 1}}}};

int edgejoining(int a, int b) {
  for (int e = 1; e <= 12; ++e)
    if ((kEdge[e][0] == a && kEdge[e][1] == b) || (kEdge[e][0] == b && kEdge[e][1] == a)) return e;
  return 0;
}

bool shareface(int e1, int e2) {
  for (const CubeFace& face : kFace) {
    bool has1 = false, has2 = false;
    for (int i = 0; i < 4; ++i) {
      const int e = edgejoining(face.corners[i], face.corners[(i + 1) % 4]);
      has1 = has1 || e == e1;
      has2 = has2 || e == e2;
    }
    if (has1 && has2) return true;
  }
  return false;
}

// Splits the polygon part p[i] ... p[j], closed by the side (i, j), into
// triangles. A diagonal may not join two cut edges of one face: the cube
// across that face may join the same two vertices, and the edge would then
// belong to four triangles. The first choice is the fan from p[i], its last
// triangle first.
bool triangulate(const std::vector<int8_t>& p, int i, int j, std::vector<std::array<int8_t, 3>>& out) {
  if (j - i < 2) return true;
  const int n = static_cast<int>(p.size());
  auto allowed = [&](int a, int b) {
    const bool side = b - a == 1 || (a == 0 && b == n - 1);
    return side || !shareface(p[a], p[b]);
  };
  for (int k = j - 1; k > i; --k) {
    if (!allowed(i, k) || !allowed(k, j)) continue;
    const size_t mark = out.size();
    out.push_back({p[i], p[k], p[j]});
    if (triangulate(p, i, k, out) && triangulate(p, k, j, out)) return true;
    out.resize(mark);
  }
  return false;
}

// The surface of one case, traced on the faces of the cube: on each face the
// cut edges are joined in pairs (corners above the level that sit diagonally
// on a face are cut off one by one), and each join is directed so that,
// seen from outside the cube, the side above the level lies on its left. The
// joins form closed polygons, each split into triangles; with this sense the
// normal (P1 - P2) x (P3 - P2) of a triangle points from the higher to the
// lower density.
CubeCase tracecase(int casenumber) {
  auto above = [casenumber](int corner) { return ((casenumber >> corner) & 1) != 0; };
  std::array<int, 13> next{};  // next[e]: the cut edge that the join from e runs to
  auto join = [&](int ea, int eb, int cutoff, const std::array<int, 3>& outward) {
    std::array<int, 3> ma{}, mb{}, rel{};
    for (int a = 0; a < 3; ++a) {
      ma[a] = kCorner[kEdge[ea][0]][a] + kCorner[kEdge[ea][1]][a];  // doubled midpoints
      mb[a] = kCorner[kEdge[eb][0]][a] + kCorner[kEdge[eb][1]][a];
      rel[a] = 2 * kCorner[cutoff][a] - ma[a];
    }
    const std::array<int, 3> d = {mb[0] - ma[0], mb[1] - ma[1], mb[2] - ma[2]};
    const std::array<int, 3> left = {outward[1] * d[2] - outward[2] * d[1],
                                     outward[2] * d[0] - outward[0] * d[2],
                                     outward[0] * d[1] - outward[1] * d[0]};
    const bool onleft = left[0] * rel[0] + left[1] * rel[1] + left[2] * rel[2] > 0;
    if (above(cutoff) == onleft)
      next[ea] = eb;
    else
      next[eb] = ea;
  };
  for (const CubeFace& face : kFace) {
    const auto& p = face.corners;
    std::array<int, 4> edge{};
    std::array<int, 4> cutat{};
    int ncut = 0;
    for (int i = 0; i < 4; ++i) {
      edge[i] = edgejoining(p[i], p[(i + 1) % 4]);
      if (above(p[i]) != above(p[(i + 1) % 4])) cutat[ncut++] = i;
    }
    if (ncut == 2) {
      join(edge[cutat[0]], edge[cutat[1]], p[cutat[0] + 1], face.outward);
    } else if (ncut == 4) {
      for (int i = 0; i < 4; ++i)
        if (above(p[i])) join(edge[(i + 3) % 4], edge[i], p[i], face.outward);
    }
  }
  CubeCase row;
  std::array<bool, 13> done{};
  for (int first = 1; first <= 12; ++first) {
    if (next[first] == 0 || done[first]) continue;
    const int start = row.edgeCount;
    for (int e = first; !done[e]; e = next[e]) {
      done[e] = true;
      row.edges[row.edgeCount++] = static_cast<int8_t>(e);
    }
    const std::vector<int8_t> polygon(row.edges.begin() + start, row.edges.begin() + row.edgeCount);
    std::vector<std::array<int8_t, 3>> triangles;
    if (!triangulate(polygon, 0, static_cast<int>(polygon.size()) - 1, triangles)) return CubeCase{};
    for (const auto& t : triangles) row.triangles[row.triangleCount++] = t;
  }
  return row;
}

// Rows with a fixed order of vertices and triangles; each bounds the same
// polygons, in the same sense, as the traced row of its case.
struct FixedRow {
  int casenumber;
  std::vector<int8_t> edges;
  std::vector<std::array<int8_t, 3>> triangles;
};

std::array<CubeCase, 256> maketable() {
  std::array<CubeCase, 256> table;
  for (int c = 0; c < 256; ++c) table[c] = tracecase(c);
  const std::vector<FixedRow> fixed = {
      {1, {1, 4, 9}, {{1, 4, 9}}},
      {2, {1, 10, 2}, {{1, 10, 2}}},
      {3, {2, 4, 9, 10}, {{2, 9, 10}, {2, 4, 9}}},
      {5, {1, 2, 3, 4, 9, 12}, {{1, 4, 9}, {3, 2, 12}}},
      {6, {10, 12, 3, 1}, {{10, 3, 1}, {10, 12, 3}}},
      {128, {7, 8, 11}, {{7, 8, 11}}},
      {127, {7, 8, 11}, {{8, 7, 11}}},
      {165, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {{1, 4, 9}, {2, 12, 3}, {5, 6, 10}, {7, 8, 11}}},
      {254, {1, 4, 9}, {{4, 1, 9}}},
  };
  for (const FixedRow& f : fixed) {
    CubeCase row;
    row.edgeCount = static_cast<int32_t>(f.edges.size());
    for (size_t i = 0; i < f.edges.size(); ++i) row.edges[i] = f.edges[i];
    row.triangleCount = static_cast<int32_t>(f.triangles.size());
    for (size_t i = 0; i < f.triangles.size(); ++i) row.triangles[i] = f.triangles[i];
    table[f.casenumber] = row;
  }
  return table;
}

// Open-addressing index from edge keys to vertices: its size follows the
// number of vertices, not the grid.
class VertexIndex {
 public:
  explicit VertexIndex(const std::vector<SurfaceVertex>& vertices) : vertices_(vertices), slots_(1024, -1) {}

  int32_t find(const std::array<int32_t, 3>& key) const {
    for (size_t s = slot(key);; s = (s + 1) & (slots_.size() - 1)) {
      const int32_t v = slots_[s];
      if (v < 0) return -1;
      if (vertices_[v].key == key) return v;
    }
  }

  void insert(int32_t vertex) {
    if (2 * (used_ + 1) > slots_.size()) {
      std::vector<int32_t> old(slots_.size() * 2, -1);
      old.swap(slots_);
      for (int32_t v : old)
        if (v >= 0) place(v);
    }
    place(vertex);
    ++used_;
  }

 private:
  size_t slot(const std::array<int32_t, 3>& key) const {
    uint64_t h = static_cast<uint32_t>(key[0]);
    h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(key[1]);
    h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(key[2]);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h) & (slots_.size() - 1);
  }
  void place(int32_t vertex) {
    size_t s = slot(vertices_[vertex].key);
    while (slots_[s] >= 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = vertex;
  }

  const std::vector<SurfaceVertex>& vertices_;
  std::vector<int32_t> slots_;
  size_t used_ = 0;
};

// Edges 6, 7 and 12 meet at c6, the far corner: every other cube that holds
// them comes later in the walk, so their vertices are always new.
constexpr bool shareable(int edge) { return edge != 6 && edge != 7 && edge != 12; }

Vec3 facenormal(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 a = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  const Vec3 b = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
  Vec3 n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0)
    for (float& c : n) c /= len;
  else
    n = {0, 0, 0};
  return n;
}

}  // namespace

const std::array<CubeCase, 256>& CubeCaseTable() {
  static const std::array<CubeCase, 256> table = maketable();
  return table;
}

bool BuildIsoSurface(std::span<const float> grid, int32_t nx, int32_t ny, int32_t nz, float maximum,
                     float minimum, float level, std::vector<SurfaceVertex>& vertices,
                     std::vector<SurfaceTriangle>& triangles, int normalSign) {
  vertices.clear();
  triangles.clear();
  if (nx < 2 || ny < 2 || nz < 2) return true;  // not one cube
  if (grid.size() < static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz))
    return false;
  // Values and level are compared on the scale 0 ... 1 of the map's range; a
  // flat map has no surface.
  const float range = maximum - minimum;
  if (!(range > 0) || !std::isfinite(range)) return true;
  auto scaled = [minimum, range](float v) { return (v - minimum) / range; };
  const float t = scaled(level);
  const auto& table = CubeCaseTable();
  const char* growing = "Can't allocate memory (grids->point)\n";
  try {
    VertexIndex index(vertices);
    // Scaled values of the two grid planes x and x+1 that the cubes of slab x
    // stand between, and whether each lies above the level: each value is
    // scaled and compared once.
    struct Plane {
      std::vector<float> value;
      std::vector<uint8_t> above;
    };
    const size_t plane = static_cast<size_t>(ny) * static_cast<size_t>(nz);
    Plane lower{std::vector<float>(plane), std::vector<uint8_t>(plane)};
    Plane upper{std::vector<float>(plane), std::vector<uint8_t>(plane)};
    auto scaleplane = [&](int32_t x, Plane& out) {
      const float* g = grid.data() + static_cast<size_t>(x) * plane;
      for (size_t i = 0; i < plane; ++i) {
        out.value[i] = scaled(g[i]);
        out.above[i] = t < out.value[i] ? 1 : 0;
      }
    };
    scaleplane(0, lower);
    const size_t sz = static_cast<size_t>(nz);
    for (int32_t x = 0; x + 1 < nx; ++x) {
      scaleplane(x + 1, upper);
      for (int32_t y = 0; y + 1 < ny; ++y) {
        const size_t row = static_cast<size_t>(y) * sz;
        const uint8_t* b00 = lower.above.data() + row;
        const uint8_t* b01 = b00 + sz;  // y+1
        const uint8_t* b10 = upper.above.data() + row;  // x+1
        const uint8_t* b11 = b10 + sz;  // x+1, y+1
        for (int32_t z = 0; z + 1 < nz; ++z) {
          const int casenumber = b00[z] | b10[z] << 1 | b10[z + 1] << 2 | b00[z + 1] << 3 | b01[z] << 4 |
                                 b11[z] << 5 | b11[z + 1] << 6 | b01[z + 1] << 7;
          if (casenumber == 0 || casenumber == 255) continue;
          const float* r00 = lower.value.data() + row;
          const float* r01 = r00 + sz;
          const float* r10 = upper.value.data() + row;
          const float* r11 = r10 + sz;
          const std::array<float, 8> s = {r00[z], r10[z], r10[z + 1], r00[z + 1],
                                          r01[z], r11[z], r11[z + 1], r01[z + 1]};
          const CubeCase& row = table[casenumber];
          std::array<int32_t, 13> vertexat{};
          for (int i = 0; i < row.edgeCount; ++i) {
            const int e = row.edges[i];
            const auto& ca = kCorner[kEdge[e][0]];
            const auto& cb = kCorner[kEdge[e][1]];
            const std::array<int32_t, 3> key = {2 * x + ca[0] + cb[0], 2 * y + ca[1] + cb[1], 2 * z + ca[2] + cb[2]};
            int32_t v = shareable(e) ? index.find(key) : -1;
            if (v < 0) {
              const float sa = s[kEdge[e][0]], sb = s[kEdge[e][1]];
              const float f = (sa - t) / (sa - sb);
              SurfaceVertex vertex;
              vertex.key = key;
              vertex.position = {static_cast<float>(x + ca[0]) + f * static_cast<float>(cb[0] - ca[0]),
                                 static_cast<float>(y + ca[1]) + f * static_cast<float>(cb[1] - ca[1]),
                                 static_cast<float>(z + ca[2]) + f * static_cast<float>(cb[2] - ca[2])};
              growing = "Can't allocate memory (grids->point)\n";
              vertices.push_back(vertex);
              v = static_cast<int32_t>(vertices.size() - 1);
              index.insert(v);
            }
            vertexat[e] = v;
          }
          for (int i = 0; i < row.triangleCount; ++i) {
            SurfaceTriangle triangle;
            for (int j = 0; j < 3; ++j) triangle.vertex[j] = vertexat[row.triangles[i][j]];
            const Vec3 n = facenormal(vertices[triangle.vertex[0]].position, vertices[triangle.vertex[1]].position,
                                      vertices[triangle.vertex[2]].position);
            growing = "Can't allocate memory (triangles->triangl)\n";
            triangles.push_back(triangle);
            for (int32_t v : triangle.vertex) {
              SurfaceVertex& vertex = vertices[v];
              for (int a = 0; a < 3; ++a) vertex.normal[a] += n[a];
              ++vertex.useCount;
            }
          }
        }
      }
      std::swap(lower, upper);
    }
  } catch (const std::bad_alloc&) {
    vertices.clear();
    triangles.clear();
    notify(growing, "WinMain");
    return false;
  }
  // A vertex used only by degenerate triangles keeps a zero normal.
  const float sign = normalSign < 0 ? -1.0f : 1.0f;
  for (SurfaceVertex& vertex : vertices) {
    Vec3& n = vertex.normal;
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
      for (float& c : n) c = c / len * sign;
  }
  return true;
}

}  // namespace dvz
