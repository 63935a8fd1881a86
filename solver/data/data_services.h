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
// Target histogram from the composition or a structure file.
void generatehistogram();

}  // namespace qx
