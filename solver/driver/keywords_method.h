// Keyword handlers of the method parameters: iteration and fine grids, the
// flipping threshold, neutron data, random seed, FFT planning, cycle counts
// and the convergence test, known phases and code words, amplitude
// treatment, composition, intensity repartition, wavelength and F000. Each
// handler takes the rest of the keyword line from input_module, writes
// qx_module, qx_convergence or qx_composition and leaves its error flag
// nonzero on a bad value.
#pragma once

namespace qx {

// A maximum number of cycles below 1, on the command line or by the keyword
// maxcycles, is refused with this message: a run has at least one cycle,
// and its end reports the cycles it ran.
inline constexpr const char* maxcyclesbelowone = "Error: The maximum number of cycles must be a positive integer.";

void kwvoxel(int pass, int& flag);
void kwfinevoxel(int pass, int& flag);
void kwdelta(int pass, int& flag);
void kwneutrons(int pass, int& flag);
void kwrandomseed(int pass, int& flag);
void kwfastfft(int pass, int& flag);
void kwmaxcycles(int pass, int& flag);
void kwaddcycles(int pass, int& flag);
void kwskipstartcycles(int pass, int& flag);
void kwconvergencemode(int pass, int& flag);
void kwpolish(int pass, int& flag);
void kwusephases(int pass, int& flag);
void kwbiso(int pass, int& flag);
void kwnormalize(int pass, int& flag);
void kwnresshells(int pass, int& flag);
void kwweakratio(int pass, int& flag);
void kwfdeltaf(int pass, int& flag);
void kwcomposition(int pass, int& flag);
void kwfips(int pass, int& flag);
void kwfwhmseparation(int pass, int& flag);
void kwlambda(int pass, int& flag);
void kwfixf0(int pass, int& flag);
void kwampformatch(int pass, int& flag);

// A convergence mode whose figure cannot move in the job's runs is refused
// with the reason, once every keyword is read: mode charge with low-density
// elimination or a fixed F(000). errflag := 1 on a refusal.
void checkconvergencemode(int& errflag);

}  // namespace qx
