// The expected amplitude of a reflection, the bound of missing reflections
// in the missing mode "bound". Reads normalizerefl of qx_module.
#pragma once
#include <span>

namespace qx {

// 1 for normalised amplitudes (the expected |E|); the Wilson-plot parameters
// of raw amplitudes are not kept by this version, so the run set-up refuses
// the mode "bound" for them.
float wilsonbound(std::span<const int> h);

}  // namespace qx
