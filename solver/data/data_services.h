// Steps of the reflection data and density files that the main program
// calls and that this version does not have yet; each moves to the header of
// its own concern when it is built. Read and write qx_module.
#pragma once
#include <span>
#include <string>

#include "data/fft_plans.h"

namespace qx {

// Random structure of fbegin randomstructure, and its structure factors.
void generaterandomstructure();
// Reference, model and envelope densities named in the input.
void readandfillotherdensities();
// Repartition of the intensities of overlapping reflections.
void makefips();
// Target histogram from the composition or a structure file.
void generatehistogram();
// Thresholds of the weak reflections.
void getweakrefl();

// Scaling of the working reflections: the Wilson plot (with a composition),
// the overlap-group sums, local normalisation in shells, normalisation by
// the composition with a displacement factor b, and the factor exp(b s^2).
void wilsonplot();
void calculategroups(int flag);
void normalizelocal();
float normalize(std::span<const int> h, float f, float b);
float bfactor(std::span<const int> h, float b);

}  // namespace qx
