// FFT plans of the density and structure-factor grids: their creation and
// execution on the aligned arrays of driver/base/fft_arrays.h, and the grid
// set-up before the first run (rho, the work densities and the standing
// plans rho2sf and sf2rho of qx_module).
#pragma once
#include <span>

#include "driver/base/fft_arrays.h"

namespace qx {

// Plan of rank n.size() between realarray (prod n reals) and complexarray
// (2 (n_1/2+1) n_2 ... reals); dir 1 forward, -1 backward; fastfft 1 plans by
// measuring. Planning leaves the contents of both arrays as they were.
// Stops the job on a wrong direction, arrays too small, or a failed plan.
FftPlanRec makefftplan(std::span<const int> n, FftArray& realarray,
                       FftArray& complexarray, int dir, int fastfft);

// Executes the plan on its own arrays. A backward plan divides its real
// array by norm, and leaves its complex input destroyed, marked by a NaN in
// its first value: the caller must refill the complex array before reading
// it again.
void fft(FftPlanRec& plan);

// Allocates rho (nvoxtot), rhoold and rho1 when the iteration scheme asks
// for them (words 7 and 8 of gdmpar), sumrho on nvoxfine when densities are
// summed, and makes rho2sf and sf2rho on nvox with rho and sf.
void setuprhoandfft();

}  // namespace qx
