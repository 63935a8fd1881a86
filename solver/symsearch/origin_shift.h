// Origin shift of the current structure factors, with the observed
// amplitudes put back, and their averaging over the symmetry operations of
// the space group with the reflections that the centering forbids set to
// zero. Reads smop, nsymprim, center and ncenter; writes memrefl, sf and
// refl of qx_module.
#pragma once
#include "symmetry/matrices.h"

namespace qx {

inline constexpr int shiftonly = 0;
inline constexpr int averagephases = 1;   // mean image amplitude, phase of the summed unit vectors
inline constexpr int averagevectors = 2;  // complex mean of the images

// Shifts the phases of sf by -2 pi h.x (fractional x) with the observed
// amplitudes into memrefl and sf; with an averaging mode then replaces
// every reflection by the average of its images. refl is refreshed from sf.
void shiftoraverage(const RVector& x, int mode);

}  // namespace qx
