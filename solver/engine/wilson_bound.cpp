/*
 * Gives the expected amplitude of every reflection as 1, whatever its indices.
 */
#include "engine/wilson_bound.h"

namespace qx {

float wilsonbound(std::span<const int>) { return 1.0f; }

}  // namespace qx
