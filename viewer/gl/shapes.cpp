#include "gl/shapes.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <vector>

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

void DrawSphere(float radius, int slices, int stacks, bool wire) {
  if (slices < 2 || stacks < 1) return;
  const Ring around = ring(slices);
  std::vector<float> sz, cz;  // sine and cosine of each stack angle from +z
  for (int j = 0; j <= stacks; ++j) {
    const double t = std::numbers::pi * j / stacks;
    sz.push_back(j == stacks ? 0.0f : static_cast<float>(std::sin(t)));
    cz.push_back(static_cast<float>(std::cos(t)));
  }
  auto vertex = [&](int j, int i) {
    const float x = around.c[static_cast<size_t>(i)] * sz[static_cast<size_t>(j)];
    const float y = around.s[static_cast<size_t>(i)] * sz[static_cast<size_t>(j)];
    const float z = cz[static_cast<size_t>(j)];
    glNormal3f(x, y, z);
    glVertex3f(radius * x, radius * y, radius * z);
  };
  if (wire) {
    glBegin(GL_LINES);
    for (int j = 1; j < stacks; ++j)  // circles of latitude
      for (int i = 0; i < slices; ++i) {
        vertex(j, i);
        vertex(j, i + 1);
      }
    for (int i = 0; i < slices; ++i)  // meridians
      for (int j = 0; j < stacks; ++j) {
        vertex(j, i);
        vertex(j + 1, i);
      }
    glEnd();
    return;
  }
  for (int j = 0; j < stacks; ++j) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= slices; ++i) {
      vertex(j, i);
      vertex(j + 1, i);
    }
    glEnd();
  }
}

void DrawCylinderShape(float radius, int slices) {
  if (slices < 2) return;
  const Ring around = ring(slices);
  auto vertex = [&](int i, float z) {
    glNormal3f(around.c[static_cast<size_t>(i)], around.s[static_cast<size_t>(i)], 0);
    glVertex3f(radius * around.c[static_cast<size_t>(i)], radius * around.s[static_cast<size_t>(i)], z);
  };
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < slices; ++i) {
    vertex(i, 0);
    vertex(i + 1, 0);
    vertex(i + 1, 1);
    vertex(i, 0);
    vertex(i + 1, 1);
    vertex(i, 1);
  }
  glEnd();
}

}  // namespace dvz
