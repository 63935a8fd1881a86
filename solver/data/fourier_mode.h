// Plain Fourier synthesis between the working reflections and the density:
// the mode "fourier" makes rho from the observed amplitudes and the input
// phases, the mode "symmetry" analyses a given rho into structure factors.
// Reads and writes sf, rho, memrefl and refl of qx_module through the
// standing plans rho2sf and sf2rho.
#pragma once

namespace qx {

// direction -1: rho from |F_obs| and the input phases of memrefl;
// direction 1: the structure factors of rho into memrefl and refl (and, in
// mode "symmetry", taken as the observed amplitudes).
void fourier(int direction);

}  // namespace qx
