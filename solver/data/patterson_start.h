// Start densities from the Patterson function of the working reflections,
// which needs no phases: the Patterson function with its origin peaks
// flattened, or the superposition minimum function of it and its copy
// shifted by a chosen non-Harker Patterson vector. Read memrefl, the grid,
// cell, center, smop and the metric of qx_module; write sf, rho, modelrho.
#pragma once
#include <vector>

namespace qx {

// mode 0: flattened Patterson function; mode 1: superposition minimum
// function (falling back to mode 0, with a warning, when no Patterson peak
// qualifies as the shift). rho and modelrho (nvoxtot values, created by
// the caller) both hold the result.
void suppatterson(int mode);

// Whether the Patterson vector v (fractional, sdim components) counts as a
// Harker vector of one of the operations. Draws random numbers.
bool isharker(const std::vector<float>& v);

}  // namespace qx
