/*
 * Form factor of one element: its table row's five coefficients, coefficient k weighted by
 * exp(-row[k+5] s^2).
 */
#include "data/form_factors.h"

#include <cmath>

namespace qx {

float formf(int elnumber, float s) {
  const auto& row = ff[static_cast<size_t>(elnumber - 1)];
  const float s2 = s * s;
  float f = 0.0f;
  for (int k = 0; k < 5; ++k) f += row[static_cast<size_t>(k)] * std::exp(-row[static_cast<size_t>(k + 5)] * s2);
  return f;
}

}  // namespace qx
