// The tentative Hermann-Mauguin symbol of a group that the settings table
// does not hold, read off its operations as from a symmetry diagram: lattice
// letter, crystal system, the rotation and reflection along each symmetry
// direction, and for a (3+1)-dimensional group the superspace part.
#pragma once
#include <string>

#include "driver/base/symop.h"
#include "symmetry/matrices.h"

namespace qx {

// ops: the operations without centering translations (dimension sdim);
// centers: sdim x m, the zero vector first; qvec: rdim x (sdim - rdim)
// modulation vectors, of which the first is used. Blank unless rdim = 3 and
// sdim is 3 or 4.
std::string tentativehmsymbol(const SymOpList& ops, const RMatrix& centers, const RMatrix& qvec,
                              int rdim);

// Lattice letter P, C, B, A, I, R or F of a set of centering vectors; X for
// any other centering.
char findcenteringsymbol(const RMatrix& centers);

// The conventional form of a few symbols that the construction writes
// otherwise (Cmca -> Cmce, P311 -> P3, ...).
void standardizesgsymbol(std::string& symbol);

}  // namespace qx
