// The rotation matrix of a unit quaternion (x, y, z, w), the form in which
// the view's trackball rotation is multiplied onto the model-view matrix.
#pragma once

#include <array>

namespace dvz {

using Quaternion = std::array<float, 4>;  // x, y, z, w

// m[4 row + column] with the rows
//   (1 - 2(y^2 + z^2), 2(xy - zw), 2(zx + yw), 0)
//   (2(xy + zw), 1 - 2(z^2 + x^2), 2(yz - xw), 0)
//   (2(zx - yw), 2(yz + xw), 1 - 2(y^2 + x^2), 0)
//   (0, 0, 0, 1).
// OpenGL reads the 16 values column by column, so handing them over as they
// are stored applies the transpose, the inverse rotation.
std::array<float, 16> QuaternionToMatrix(const Quaternion& q);

}  // namespace dvz
