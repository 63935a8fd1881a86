/*
 * Lifts two mouse positions onto the trackball surface and turns them into a rotation quaternion,
 * and composes such rotations. One file-wide counter, shared by every caller of AddQuaternions,
 * decides when a composed result is renormalised; ResetQuaternionCompositions restarts it.
 */
#include "app/trackball.h"

#include <algorithm>
#include <cmath>

namespace dvz {

namespace {

constexpr int RENORMALISEAFTER = 97;
// Counts across all views and callers, not per rotation.
int compositions = 0;

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }

}  // namespace

float ProjectToSphere(float r, float x, float y) {
  const float d = std::sqrt(x * x + y * y);
  // With r = 0.8, (0.3, 0.4) has d = 0.5, below 0.566, so z = sqrt(0.64 - 0.25), about 0.62; at d
  // = 1 the sheet gives 0.32 / 1 = 0.32. At d = 0.566 both forms give 0.566, so the surface has no
  // step.
  if (d < r * 0.70710678118654752f) return std::sqrt(r * r - d * d);
  const float t = r / 1.41421356237309505f;
  return t * t / d;
}

Quaternion AxisToQuaternion(Vec3& axis, float phi) {
  const float l = length(axis);
  if (l > 0)
    for (float& a : axis) a /= l;
  const float s = std::sin(phi / 2);
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(phi / 2)};
}

Quaternion TrackballRotation(float p1x, float p1y, float p2x, float p2y) {
  // Equal points would give a zero axis, so the identity is returned instead.
  if (p1x == p2x && p1y == p2y) return {0, 0, 0, 1};
  const Vec3 p1 = {p1x, p1y, ProjectToSphere(TRACKBALLSIZE, p1x, p1y)};
  const Vec3 p2 = {p2x, p2y, ProjectToSphere(TRACKBALLSIZE, p2x, p2y)};
  Vec3 axis = cross(p2, p1);
  const Vec3 d = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  // Points on the sheet can lie further apart than the ball's diameter; the clamp keeps asin in
  // its domain.
  const float t = std::clamp(length(d) / (2 * TRACKBALLSIZE), -1.0f, 1.0f);
  return AxisToQuaternion(axis, 2 * std::asin(t));
}

Quaternion AddQuaternions(const Quaternion& q1, const Quaternion& q2) {
  const Vec3 v1 = {q1[0], q1[1], q1[2]}, v2 = {q2[0], q2[1], q2[2]};
  const Vec3 t3 = cross(v2, v1);
  Quaternion d;
  for (size_t i = 0; i < 3; ++i) d[i] = v1[i] * q2[3] + v2[i] * q1[3] + t3[i];
  d[3] = q1[3] * q2[3] - dot(v1, v2);
  // The increment comes first, so renormalisation happens when the count reaches 98.
  if (++compositions > RENORMALISEAFTER) {
    compositions = 0;
    NormalizeQuaternion(d);
  }
  return d;
}

void NormalizeQuaternion(Quaternion& q) {
  const float mag = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  for (float& c : q) c /= mag;
}

int QuaternionCompositions() { return compositions; }
void ResetQuaternionCompositions() { compositions = 0; }

}  // namespace dvz
