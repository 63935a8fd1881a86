#include "app/core/level_scale.h"

#include <cmath>

namespace dvz {

namespace {

// ln(d + 1) / 100, each step rounded to a float.
float logfactor(float d) {
  const float d1 = d + 1;
  const float l = std::log(d1);
  return l / 100;
}

}  // namespace

float PositionToLevel(int position, float lo, float hi, bool linear) {
  const float d = hi - lo;
  if (linear) {
    const float step = d / 100;
    return static_cast<float>(position) * step + lo;
  }
  const float k = logfactor(d);
  const float product = static_cast<float>(position) * k;
  const float e = std::exp(product);
  return e + lo - 1;
}

int LevelToPosition(float level, float lo, float hi, bool linear) {
  const float d = hi - lo;
  double position = 0;
  if (linear) {
    const float scale = 100 / d;
    position = static_cast<double>(level - lo) * static_cast<double>(scale);
  } else {
    const float k = logfactor(d);
    const float argument = level - lo + 1;
    const float l = std::log(argument);
    position = static_cast<double>(l) / static_cast<double>(k);
  }
  if (!(d > 0) || !std::isfinite(position)) return 0;
  if (position <= 0) return 0;
  if (position >= SCROLLMAX) return SCROLLMAX;
  // Rounded, not cut: the float level of a position comes back a hair either
  // side of it (70 as 69.9999986).
  return static_cast<int>(std::lround(position));
}

}  // namespace dvz
