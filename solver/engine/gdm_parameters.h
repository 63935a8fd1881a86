// Coefficients of the generalised dual-space cycle: the six weights g1..g6
// of the iteration scheme named by the keyword perform, and the two flags
// that ask the grid set-up for the work densities rhoold and rho1.
// Writes gdmpar of qx_module; reads fdeltaf.
#pragma once
#include <array>
#include <string_view>

namespace qx {

// The first word of line selects the scheme: "cf", "aar", "dm", "workcode",
// "lde", or "general" followed by six reals in the order g1, g4, g3, g2, g5,
// g6. Any other word (or unreadable "general" coefficients) leaves g1..g6 as
// they are. Words 7 and 8 are recomputed in every case: 1 when the cycle
// mixes in the density of the cycle before (g2 != 0 or g1 + g2 != 1).
void setgdmpar(std::string_view line);

// Whether a branch that runs (g1, g2 != 0) has a real-space step, one whose
// coefficient (g3, g5) does not skip it (-1).
bool schemehasrealspace(const std::array<float, 8>& gdmpar);

// Whether a real-space step of the cycle flips charge: a branch that runs
// (g1, g2 != 0) with a real-space coefficient (g3, g5) that neither skips
// the step (-1) nor only zeroes the weak voxels (0). A scheme that never
// flips has no flipped charge for the delta search to weigh.
bool schemeflips(const std::array<float, 8>& gdmpar);

}  // namespace qx
