// The virtual trackball of the view: mouse motion in window units (-1 ... 1
// in x and y) turned into a rotation quaternion (x, y, z, w), and the
// composition of rotations. A point inside 0.8/sqrt(2) of the centre lies on
// a ball of radius 0.8, a point further out on a hyperbolic sheet, so that a
// drag near the corners still gives a finite rotation.
#pragma once

#include "gl/quaternion_matrix.h"
#include "model/geometry.h"

namespace dvz {

constexpr float TRACKBALLSIZE = 0.8f;

// Rotation that carries the mouse from (p1x, p1y) to (p2x, p2y).
Quaternion TrackballRotation(float p1x, float p1y, float p2x, float p2y);
// z of (x, y) on the ball of radius r or on its hyperbolic sheet.
float ProjectToSphere(float r, float x, float y);
// (axis sin(phi/2), cos(phi/2)); the axis is normalised in place.
Quaternion AxisToQuaternion(Vec3& axis, float phi);
// The rotation q1 followed by q2. Every 98th composition (a counter shared
// by all calls) renormalises the result.
Quaternion AddQuaternions(const Quaternion& q1, const Quaternion& q2);
// Divides the components by the sum of their squares (the ball's own
// renormalisation: exact for unit quaternions, a pull towards them else).
void NormalizeQuaternion(Quaternion& q);
// Compositions since the last renormalisation (0 ... 97).
int QuaternionCompositions();
void ResetQuaternionCompositions();

}  // namespace dvz
