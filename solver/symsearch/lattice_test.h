// Set-up of the symmetry-search work space and the test whether a
// translation belongs to the centered lattice. Reads sdim, center and
// ncenter of qx_module; writes p and stepd of qx_symsearch and reads its
// candidate centering vectors (guesscen, nguesscen).
#pragma once
#include "symmetry/matrices.h"

namespace qx {

// Which lattice a search works with: the job's centering vectors, or the
// candidate ones of a space-group derivation.
inline constexpr int knownlattice = 1;
inline constexpr int candidatelattice = 2;

// Sizes mind, maxd, stepd and fills p (the 2^sdim cell corners, first
// component fastest) and stepd (per dimension the smallest non-zero
// centering component, 1 without centering) for the lattice of mode.
void prepareforsym(int mode);

// True when t is, modulo 1, a centering vector of the lattice of mode; any
// t for a primitive lattice or an unknown mode.
bool checklatttrans(const RVector& t, int mode);

}  // namespace qx
