// Steps of the reflection data and density files that the main program
// calls and that this version does not have yet; each moves to the header of
// its own concern when it is built. Read and write qx_module.
#pragma once
#include <string>

#include "data/fft_plans.h"

namespace qx {

// Random structure of fbegin randomstructure, and its structure factors.
void generaterandomstructure();
// Merging, expansion and normalisation of the reflections into memrefl.
void processreflections();
// Reference, model and envelope densities named in the input.
void readandfillotherdensities();
// Repartition of the intensities of overlapping reflections.
void makefips();
// Target histogram from the composition or a structure file.
void generatehistogram();
// Thresholds of the weak reflections.
void getweakrefl();
// Fourier synthesis: direction -1 density from memrefl, 1 memrefl from rho.
void fourier(int direction);
// A density written in the named format ("zelk", "xplor", "m80",
// "shelxsym", "ccp4").
void writerho(const FftArray& density, const std::string& name, const std::string& format);

}  // namespace qx
