#include "gl/shapes.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

namespace dvz {

namespace {

struct Ring {
  std::vector<float> c, s;  // cosine and sine of each slice angle, the first repeated at the end
};

Ring ring(int slices) {
  Ring r;
  for (int i = 0; i <= slices; ++i) {
    const double a = 2 * std::numbers::pi * (i == slices ? 0 : i) / slices;
    r.c.push_back(static_cast<float>(std::cos(a)));
    r.s.push_back(static_cast<float>(std::sin(a)));
  }
  return r;
}

}  // namespace

SphereShape::SphereShape(int slices, int stacks) : slices_(slices), stacks_(stacks) {
  if (slices < 2 || stacks < 1) return;
  const Ring around = ring(slices);
  for (int j = 0; j <= stacks; ++j) {
    const double t = std::numbers::pi * j / stacks;  // from +z
    const float sz = j == stacks ? 0.0f : static_cast<float>(std::sin(t));
    const float cz = static_cast<float>(std::cos(t));
    for (int i = 0; i <= slices; ++i)
      normals_.push_back({around.c[static_cast<size_t>(i)] * sz, around.s[static_cast<size_t>(i)] * sz, cz});
  }
}

void SphereShape::Draw(const Vec3& centre, float radius, const Vec3& colour) const { Strips(centre, radius, &colour); }

void SphereShape::Draw(const Vec3& centre, float radius) const { Strips(centre, radius, nullptr); }

void SphereShape::Vertex(int j, int i, const Vec3& centre, float radius) const {
  const Vec3& n = normals_[static_cast<size_t>(j * (slices_ + 1) + i)];
  glNormal3fv(n.data());
  glVertex3f(centre[0] + radius * n[0], centre[1] + radius * n[1], centre[2] + radius * n[2]);
}

void SphereShape::Strips(const Vec3& centre, float radius, const Vec3* colour) const {
  if (normals_.empty()) return;
  for (int j = 0; j < stacks_; ++j) {
    glBegin(GL_TRIANGLE_STRIP);
    if (colour != nullptr) glColor3fv(colour->data());
    for (int i = 0; i <= slices_; ++i) {
      Vertex(j, i, centre, radius);
      Vertex(j + 1, i, centre, radius);
    }
    glEnd();
  }
}

void SphereShape::DrawWire(const Vec3& centre, float radius) const {
  if (normals_.empty()) return;
  glBegin(GL_LINES);
  for (int j = 1; j < stacks_; ++j)  // circles of latitude
    for (int i = 0; i < slices_; ++i) {
      Vertex(j, i, centre, radius);
      Vertex(j, i + 1, centre, radius);
    }
  for (int i = 0; i < slices_; ++i)  // meridians
    for (int j = 0; j < stacks_; ++j) {
      Vertex(j, i, centre, radius);
      Vertex(j + 1, i, centre, radius);
    }
  glEnd();
}

void DrawSphere(float radius, int slices, int stacks, bool wire) {
  const SphereShape sphere(slices, stacks);
  if (wire)
    sphere.DrawWire({0, 0, 0}, radius);
  else
    sphere.Draw({0, 0, 0}, radius);
}

void DrawCylinderBetween(const Vec3& p, const Vec3& q, float radius, int slices, const Vec3& colour) {
  const Vec3 d = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (slices < 2 || !(length > 0)) return;  // no direction, nothing to draw
  // A half turn about the bisector u of z and d turns z onto d: v -> 2 (u.v) u - v.
  // For d along -z the bisector vanishes and any axis perpendicular to z serves.
  Vec3 u = {d[0] / length, d[1] / length, d[2] / length + 1};
  float norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (norm < 1e-6f) {
    u = {1, 0, 0};
    norm = 1;
  }
  for (float& x : u) x /= norm;
  auto turned = [&](const Vec3& v) {
    const float k = 2 * (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
    return Vec3{k * u[0] - v[0], k * u[1] - v[1], k * u[2] - v[2]};
  };
  const Ring around = ring(slices);
  std::vector<Vec3> normal, base, top;
  for (int i = 0; i <= slices; ++i) {
    const Vec3 n = turned({around.c[static_cast<size_t>(i)], around.s[static_cast<size_t>(i)], 0});
    normal.push_back(n);
    base.push_back({p[0] + radius * n[0], p[1] + radius * n[1], p[2] + radius * n[2]});
    top.push_back({base.back()[0] + d[0], base.back()[1] + d[1], base.back()[2] + d[2]});
  }
  auto vertex = [&](int i, const std::vector<Vec3>& end) {
    glNormal3fv(normal[static_cast<size_t>(i)].data());
    glVertex3fv(end[static_cast<size_t>(i)].data());
  };
  glBegin(GL_TRIANGLES);
  glColor3fv(colour.data());
  for (int i = 0; i < slices; ++i) {
    vertex(i, base);
    vertex(i + 1, base);
    vertex(i + 1, top);
    vertex(i, base);
    vertex(i + 1, top);
    vertex(i, top);
  }
  glEnd();
}

}  // namespace dvz
