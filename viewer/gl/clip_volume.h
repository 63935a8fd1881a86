// The part of space that OpenGL keeps of what it is given: the six planes of
// the clip volume (-w <= x, y, z <= w) taken back through the projection and
// model-view matrices into model coordinates. A primitive whose vertices all
// lie outside one plane is clipped away whole, so it neither shows nor gives
// a selection hit; so is everything inside a ball that lies wholly outside a
// plane. The selection pick draws only the objects whose ball may reach the
// volume of its pick region.
#pragma once

#include <array>

#include "model/geometry.h"

namespace dvz {

class ClipVolume {
 public:
  // Both matrices column by column, as OpenGL hands them out.
  ClipVolume(const std::array<double, 16>& projection, const std::array<double, 16>& modelview);
  // False only when the ball lies wholly outside one plane by more than the
  // rounding of single-precision vertex arithmetic could make up; a ball
  // with a radius or centre that is no number may reach.
  bool MayReach(const Vec3& centre, float radius) const;

 private:
  // a x + b y + c z + d >= 0 inside; with the same sums of absolute terms,
  // the scale of the rounding.
  std::array<std::array<double, 4>, 6> planes_{}, magnitudes_{};
};

}  // namespace dvz
