/*
 * Builds the 4 x 4 rotation matrix of a unit quaternion, stored row by row, with the last row and
 * column those of the identity.
 */
#include "gl/quaternion_matrix.h"

namespace dvz {

std::array<float, 16> QuaternionToMatrix(const Quaternion& q) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (z * x + y * w),     0,
          2 * (x * y + z * w),     1 - 2 * (z * z + x * x), 2 * (y * z - x * w),     0,
          2 * (z * x - y * w),     2 * (y * z + x * w),     1 - 2 * (y * y + x * x), 0,
          0,                       0,                       0,                       1};
}

}  // namespace dvz
