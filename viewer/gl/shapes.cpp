/*
 * Builds sphere, cylinder and line geometry with outward unit normals and sends it to OpenGL
 * through a Primitive. A Primitive either issues immediate-mode vertices between glBegin and
 * glEnd, or collects them and draws them as one vertex array when it is destroyed. A Ring supplies
 * the cosine and sine of each slice angle. SphereShape turns the Ring into a grid of normals once,
 * and each draw scales them by the radius and offsets them by the centre through spherevertex.
 * Every drawing function opens a Primitive in a scope, so each primitive ends at that scope's
 * closing brace.
 */
#include "gl/shapes.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

namespace dvz {

namespace {

// Each vector holds slices + 1 entries, so a strip can close the circle by reading entry i + 1
// without wrapping the index.
struct Ring {
  std::vector<float> c, s;  // cosine and sine of each slice angle, the first repeated at the end
};

// The last angle is set to exactly 0 rather than 2π, so the closing entry equals the first bit for
// bit and a strip's seam has no crack; for slices = 4 the angles are 0, π/2, π, 3π/2, 0.
Ring ring(int slices) {
  Ring r;
  for (int i = 0; i <= slices; ++i) {
    const double a = 2 * std::numbers::pi * (i == slices ? 0 : i) / slices;
    r.c.push_back(static_cast<float>(std::cos(a)));
    r.s.push_back(static_cast<float>(std::sin(a)));
  }
  return r;
}

// One primitive, begun when made and ended when destroyed, fed either way.
// The colour given is set inside the primitive, or just before its array.
class Primitive {
 public:
  // In OneByOne mode the primitive begins at once, and vertices passed to Vertex go straight to
  // OpenGL; in Arrays mode nothing is issued until destruction. The colour pointer is kept, and is
  // read again by the destructor in Arrays mode.
  Primitive(GLenum mode, VertexFeed feed, const Vec3* colour = nullptr) : mode_(mode), feed_(feed), colour_(colour) {
    if (feed_ == VertexFeed::Arrays) return;
    glBegin(mode_);
    if (colour_ != nullptr) glColor3fv(colour_->data());
  }
  // Because ending happens here, the caller's closing brace issues either glEnd or the whole array
  // draw.
  ~Primitive() {
    if (feed_ == VertexFeed::OneByOne) {
      glEnd();
      return;
    }
    // An array primitive with no vertices draws nothing and touches no client state.
    if (positions_.empty()) return;
    if (colour_ != nullptr) glColor3fv(colour_->data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    // The normal array is enabled only when the Vertex overload with normals was used; a line fed
    // without normals leaves it off, and the current normal applies.
    if (!normals_.empty()) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, normals_.data());
    }
    glDrawArrays(mode_, 0, static_cast<GLsizei>(positions_.size()));
    // Both client states are switched off afterwards, so the next array primitive starts with
    // neither array enabled.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  // A copy would end or draw the same primitive a second time.
  Primitive(const Primitive&) = delete;
  Primitive& operator=(const Primitive&) = delete;

  // The normal comes first because immediate-mode OpenGL attaches the current normal to each
  // vertex as the vertex is issued.
  void Vertex(const Vec3& normal, const Vec3& position) {
    if (feed_ == VertexFeed::OneByOne) {
      glNormal3fv(normal.data());
      glVertex3fv(position.data());
    } else {
      normals_.push_back(normal);
      positions_.push_back(position);
    }
  }
  void Vertex(const Vec3& position) {
    if (feed_ == VertexFeed::OneByOne)
      glVertex3fv(position.data());
    else
      positions_.push_back(position);
  }

 private:
  GLenum mode_;
  VertexFeed feed_;
  // Not owned; read at construction and again at destruction.
  const Vec3* colour_;
  // Filled only in Arrays mode.
  std::vector<Vec3> normals_, positions_;  // of the array
};

// The vertex of a sphere about the centre where its normal n points outwards.
void spherevertex(Primitive& primitive, const Vec3& n, const Vec3& centre, float radius) {
  // The unit normal doubles as the direction from the centre, so the point is centre + radius·n; n
  // = (0, 0, 1) with radius 2 about the origin gives (0, 0, 2).
  primitive.Vertex(n, {centre[0] + radius * n[0], centre[1] + radius * n[1], centre[2] + radius * n[2]});
}

}  // namespace

// In Arrays mode the two vertices are drawn as one GL_LINES array of size 2 when line goes out of
// scope.
void DrawLine(const Vec3& p, const Vec3& q, VertexFeed feed, const Vec3* colour) {
  Primitive line(GL_LINES, feed, colour);
  line.Vertex(p);
  line.Vertex(q);
}

// Row j is the circle at polar angle πj/stacks from +z, so row 0 is the north pole and row stacks
// the south pole; each row repeats its first normal at the end. With fewer than 2 slices or no
// stacks, normals_ stays empty and every draw returns at once.
SphereShape::SphereShape(int slices, int stacks, VertexFeed feed) : slices_(slices), stacks_(stacks), feed_(feed) {
  if (slices < 2 || stacks < 1) return;
  const Ring around = ring(slices);
  for (int j = 0; j <= stacks; ++j) {
    const double t = std::numbers::pi * j / stacks;  // from +z
    // A sine of exactly 0 in the last row makes every south-pole normal (0, 0, cos π), with no
    // small sideways part left over from sin(π).
    const float sz = j == stacks ? 0.0f : static_cast<float>(std::sin(t));
    const float cz = static_cast<float>(std::cos(t));
    for (int i = 0; i <= slices; ++i)
      normals_.push_back({around.c[static_cast<size_t>(i)] * sz, around.s[static_cast<size_t>(i)] * sz, cz});
  }
}

void SphereShape::Draw(const Vec3& centre, float radius, const Vec3& colour) const { Strips(centre, radius, &colour); }

void SphereShape::Draw(const Vec3& centre, float radius) const { Strips(centre, radius, nullptr); }

// Draws one triangle strip per stack, alternating rows j and j + 1 in each slice column, so a
// strip has 2(slices + 1) vertices; 8 slices and 4 stacks give 4 strips of 18 vertices. The colour
// is set again in every strip.
void SphereShape::Strips(const Vec3& centre, float radius, const Vec3* colour) const {
  if (normals_.empty()) return;
  for (int j = 0; j < stacks_; ++j) {
    Primitive strip(GL_TRIANGLE_STRIP, feed_, colour);
    for (int i = 0; i <= slices_; ++i) {
      spherevertex(strip, Normal(j, i), centre, radius);
      spherevertex(strip, Normal(j + 1, i), centre, radius);
    }
  }
}

// Every segment goes into a single GL_LINES primitive. The latitude loop skips rows 0 and stacks,
// the poles, where a circle would shrink to a point. The meridian loop leaves out column slices,
// which repeats column 0.
void SphereShape::DrawWire(const Vec3& centre, float radius) const {
  if (normals_.empty()) return;
  Primitive lines(GL_LINES, feed_);
  for (int j = 1; j < stacks_; ++j)  // circles of latitude
    for (int i = 0; i < slices_; ++i) {
      spherevertex(lines, Normal(j, i), centre, radius);
      spherevertex(lines, Normal(j, i + 1), centre, radius);
    }
  for (int i = 0; i < slices_; ++i)  // meridians
    for (int j = 0; j < stacks_; ++j) {
      spherevertex(lines, Normal(j, i), centre, radius);
      spherevertex(lines, Normal(j + 1, i), centre, radius);
    }
}

// The tessellation is computed on each call and thrown away afterwards.
void DrawSphere(float radius, int slices, int stacks, bool wire, VertexFeed feed) {
  const SphereShape sphere(slices, stacks, feed);
  if (wire)
    sphere.DrawWire({0, 0, 0}, radius);
  else
    sphere.Draw({0, 0, 0}, radius);
}

// The unit circle in the xy plane is turned so that z points along p→q. Each turned point serves
// as the side normal and, scaled by radius and offset by p, as a base vertex; the matching top
// vertex is that base vertex moved by d.
void DrawCylinderBetween(const Vec3& p, const Vec3& q, float radius, int slices, const Vec3& colour,
                         VertexFeed feed) {
  const Vec3 d = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The negated test also rejects a NaN length.
  if (slices < 2 || !(length > 0)) return;  // no direction, nothing to draw
  // A half turn about the bisector u of z and d turns z onto d: v -> 2 (u.v) u - v.
  // For d along -z the bisector vanishes and any axis perpendicular to z serves.
  Vec3 u = {d[0] / length, d[1] / length, d[2] / length + 1};
  float norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // The threshold catches a d within rounding of −z; a half turn about x then maps z to −z.
  if (norm < 1e-6f) {
    u = {1, 0, 0};
    norm = 1;
  }
  for (float& x : u) x /= norm;
  // A half turn keeps lengths and angles, so the turned unit circle stays unit length and
  // perpendicular to d.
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
  // The colour is set once inside this single triangle list that covers the whole side.
  Primitive triangles(GL_TRIANGLES, feed, &colour);
  auto vertex = [&](int i, const std::vector<Vec3>& end) {
    triangles.Vertex(normal[static_cast<size_t>(i)], end[static_cast<size_t>(i)]);
  };
  // Each slice gets six vertices, two triangles covering the quad between edges i and i + 1.
  for (int i = 0; i < slices; ++i) {
    vertex(i, base);
    vertex(i + 1, base);
    vertex(i + 1, top);
    vertex(i, base);
    vertex(i + 1, top);
    vertex(i, top);
  }
}

}  // namespace dvz
