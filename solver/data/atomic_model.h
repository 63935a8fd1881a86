// Structure factors of the atomic model in qx_composition (atoms, totatoms,
// strsymmetry): one reflection, or all working reflections into sf; and the
// displacement tensor of an isotropic atom. Reads sdim, rdim, cell, rcell,
// smop, nsym, memrefl and the q-vectors of qx_module; writes sf.
#pragma once
#include <array>
#include <complex>
#include <span>

namespace qx {

// U11, U22, U33, U12, U13, U23 of an isotropic atom in the current cell:
// U on the diagonal and U cos(angle between a*_i and a*_j) off it, so that
// the six terms give exp(-8 pi^2 U s^2) in every cell. Right angles give
// cross terms of exactly 0.
std::array<float, 6> isotropicu(float uiso);

// F(h) = sum occupancy f(s) T exp(+2 pi i h.x') over the atoms, and over the
// nsym operations when strsymmetry is set; T from the anisotropic U's.
std::complex<float> structurefactor(std::span<const int> h);

// Clears sf and stores conj F of the model at the position of every working
// reflection; satellites (nonzero superspace indices) stay 0.
void sffromstructure();

}  // namespace qx
