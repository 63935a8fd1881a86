// Moving densities between voxel divisions: Fourier resampling of one
// density array, and the change of the whole calculation to another
// division (grid descriptors, capvx, rho, sf, the standing plans and every
// position in refl and memrefl of qx_module).
#pragma once
#include <span>

#include "data/fft_plans.h"

namespace qx {

// Replaces array, a density on the division oldn, by its Fourier
// interpolation on newn (reallocated to prod newn values). Coefficients with
// |h_i| <= (newn_i - 1)/2 on every axis are kept, all others dropped; the
// scale stays density x voxel volume of the grid it is on.
void resampledensity(std::span<const int> oldn, std::span<const int> newn, FftArray& array);

// Moves the calculation to the division newn; rho becomes the density of
// the working reflections on the new grid.
void changegrid(std::span<const int> newn);

}  // namespace qx
