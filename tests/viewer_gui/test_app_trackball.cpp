#include <QTest>

#include <cmath>

#include "app/trackball.h"
#include "test_app_classes.h"

using dvz::Quaternion;

namespace {

float norm(const Quaternion& q) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]); }

// The rotation matrix as OpenGL applies it (the transpose of the stored rows).
dvz::Vec3 rotate(const Quaternion& q, const dvz::Vec3& v) {
  const auto m = dvz::QuaternionToMatrix(q);
  dvz::Vec3 r{};
  for (size_t row = 0; row < 3; ++row)
    for (size_t col = 0; col < 3; ++col) r[row] += m[4 * col + row] * v[col];
  return r;
}

}  // namespace

void TrackballTest::stillMouseGivesIdentity() {
  const Quaternion q = dvz::TrackballRotation(0.2f, -0.3f, 0.2f, -0.3f);
  QCOMPARE(q, (Quaternion{0, 0, 0, 1}));
  QCOMPARE(dvz::TrackballRotation(0, 0, 0, 0), (Quaternion{0, 0, 0, 1}));
}

void TrackballTest::sphereAndSheet() {
  // Inside 0.8/sqrt(2) the ball: z = sqrt(0.64 - 0.09) for (0.3, 0).
  QVERIFY(std::abs(dvz::ProjectToSphere(0.8f, 0.3f, 0) - std::sqrt(0.55f)) < 1e-6f);
  // Beyond it the sheet: z = 0.32 / d, for the corner d = sqrt(2).
  QVERIFY(std::abs(dvz::ProjectToSphere(0.8f, 1, 1) - 0.32f / std::sqrt(2.0f)) < 1e-6f);
  // The two meet at the boundary: both give 0.4 sqrt(2) there.
  const float d = 0.8f * 0.70710678f;
  QVERIFY(std::abs(dvz::ProjectToSphere(0.8f, d - 1e-4f, 0) - dvz::ProjectToSphere(0.8f, d + 1e-4f, 0)) < 1e-3f);
  // A drag between two corners still turns by a finite angle about a unit axis.
  const Quaternion q = dvz::TrackballRotation(-1, -1, 1, 1);
  for (float c : q) QVERIFY(std::isfinite(c));
  QVERIFY(std::abs(norm(q) - 1) < 1e-5f);
}

void TrackballTest::dragTurnsTowardsTheMouse() {
  // A small drag to the right about the centre: a turn about the y axis by
  // 2 asin(|p1 - p2| / 1.6).
  const Quaternion q = dvz::TrackballRotation(0, 0, 0.1f, 0);
  QVERIFY(std::abs(q[0]) < 1e-6f && std::abs(q[2]) < 1e-6f);
  const float p2z = std::sqrt(0.64f - 0.01f);
  const float chord = std::sqrt(0.01f + (0.8f - p2z) * (0.8f - p2z));
  QVERIFY(std::abs(2 * std::acos(q[3]) - 2 * std::asin(chord / 1.6f)) < 1e-5f);
  // The point under the mouse at the start moves towards where the mouse went
  // as the model-view applies the rotation.
  const dvz::Vec3 front = rotate(q, {0, 0, 0.8f});
  QVERIFY(front[0] > 0.05f);
}

void TrackballTest::everyNinetyEighthCompositionRenormalises() {
  dvz::ResetQuaternionCompositions();
  // Two unit rotations composed stay unit; a scaled one shows the renormalisation.
  const Quaternion scaled = {0, 0, 0, 2};
  for (int i = 1; i <= 97; ++i) {
    const Quaternion d = dvz::AddQuaternions(scaled, {0, 0, 0, 1});
    QCOMPARE(d[3], 2.0f);
    QCOMPARE(dvz::QuaternionCompositions(), i);
  }
  // The 98th: divided by the sum of squares, 4, not by its root.
  const Quaternion d = dvz::AddQuaternions(scaled, {0, 0, 0, 1});
  QCOMPARE(d[3], 0.5f);
  QCOMPARE(dvz::QuaternionCompositions(), 0);
  // Composition: d = q2 q1, the rotation q1 first; x then y gives (1, 1, -1)/2, 0.5.
  const float s = std::sqrt(0.5f);
  const Quaternion x90 = {s, 0, 0, s}, y90 = {0, s, 0, s};
  const Quaternion c = dvz::AddQuaternions(x90, y90);
  QVERIFY(std::abs(c[0] - 0.5f) < 1e-6f && std::abs(c[1] - 0.5f) < 1e-6f && std::abs(c[2] + 0.5f) < 1e-6f &&
          std::abs(c[3] - 0.5f) < 1e-6f);
}
