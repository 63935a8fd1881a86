#include "gl/clip_volume.h"

#include <cmath>

namespace dvz {

namespace {

using Matrix = std::array<double, 16>;  // column by column

Matrix product(const Matrix& a, const Matrix& b, bool absolute) {
  Matrix m{};
  for (size_t c = 0; c < 4; ++c)
    for (size_t r = 0; r < 4; ++r)
      for (size_t k = 0; k < 4; ++k) {
        const double x = a[4 * k + r], y = b[4 * c + k];
        m[4 * c + r] += absolute ? std::abs(x) * std::abs(y) : x * y;
      }
  return m;
}

// OpenGL rounds every product and sum to single precision, about 1e-7 of the
// terms; a ball is taken as outside only by a thousand times more.
constexpr double ROUNDING = 1e-4;

}  // namespace

ClipVolume::ClipVolume(const std::array<double, 16>& projection, const std::array<double, 16>& modelview) {
  const Matrix m = product(projection, modelview, false);
  const Matrix a = product(projection, modelview, true);
  auto row = [](const Matrix& x, size_t r) { return std::array<double, 4>{x[r], x[4 + r], x[8 + r], x[12 + r]}; };
  // w + x, w - x, w + y, w - y, w + z, w - z.
  for (size_t axis = 0; axis < 3; ++axis)
    for (size_t side = 0; side < 2; ++side) {
      const auto w = row(m, 3), e = row(m, axis), wa = row(a, 3), ea = row(a, axis);
      for (size_t k = 0; k < 4; ++k) {
        planes_[2 * axis + side][k] = side == 0 ? w[k] + e[k] : w[k] - e[k];
        magnitudes_[2 * axis + side][k] = wa[k] + ea[k];
      }
    }
}

bool ClipVolume::MayReach(const Vec3& centre, float radius) const {
  const double x = centre[0], y = centre[1], z = centre[2], r = std::abs(static_cast<double>(radius));
  for (size_t i = 0; i < 6; ++i) {
    const auto& p = planes_[i];
    const auto& a = magnitudes_[i];
    const double inside = p[0] * x + p[1] * y + p[2] * z + p[3];
    const double reach = r * std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double rounding =
        ROUNDING * (a[0] * (std::abs(x) + r) + a[1] * (std::abs(y) + r) + a[2] * (std::abs(z) + r) + a[3]);
    if (inside + reach + rounding < 0) return false;  // a number that is none never compares below
  }
  return true;
}

}  // namespace dvz
