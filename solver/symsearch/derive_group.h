// The space group of the derived operations: the good candidates closed
// into a group modulo the candidate centering, its origin moved onto the
// located symmetry elements and the best inversion centre, identified in
// the settings table by its fingerprint, reported, and for derivesymmetry
// "use" adopted as the job's group. Reads limitagrfac, nvox, sdim, rdim,
// qvec, terminal, derivesym; writes sgsymbol, the dersg field of
// currhoprops and, on adoption, smop, nsym, nsymprim, ncenter, center and
// the group's generators and flags.
#pragma once
#include "driver/base/symop.h"
#include "symmetry/matrices.h"
#include "symsearch/derive_operations.h"

namespace qx {

// The candidates with a factor not above limitagrfac, best first, added one
// by one to the group (identity first); a candidate whose products make a
// translation that is no centering vector is left out with its products.
SymOpList closegroup(const Candidates& c);

// Moves the origin of the group onto the located symmetry elements, then
// onto the inversion centre of highest site symmetry, and picks the
// simplest translation among centering equivalents. Returns the operations
// in ranking order (the identity first).
SymOpList placeorigin(SymOpList ops);

// Names, reports and (for "use") adopts the group.
void identifyandreport(SymOpList ops);

// Makes ops with the centering vectors of qx_symsearch the job's group;
// the test operations of the input follow it.
void adoptgroup(const SymOpList& ops);

}  // namespace qx
