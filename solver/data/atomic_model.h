// Structure factors of the atomic model in qx_composition (atoms, totatoms,
// strsymmetry): one reflection, or all working reflections into sf. Reads
// sdim, rcell, smop, nsym, memrefl and the q-vectors of qx_module; writes sf.
#pragma once
#include <complex>
#include <span>

namespace qx {

// F(h) = sum occupancy f(s) T exp(+2 pi i h.x') over the atoms, and over the
// nsym operations when strsymmetry is set; T from the anisotropic U's.
std::complex<float> structurefactor(std::span<const int> h);

// Clears sf and stores conj F of the model at the position of every working
// reflection; satellites (nonzero superspace indices) stay 0.
void sffromstructure();

}  // namespace qx
