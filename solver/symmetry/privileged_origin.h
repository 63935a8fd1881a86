// The privileged origin of a space group: a canonical origin chosen from the
// group's own operations (fixed points of the generators, smallest
// translation denominators, highest site symmetry, smallest rank of the
// summed site-symmetry rotations, then the standardised translations), at
// which its fingerprint is taken. Leaves 0.001 as the kept tolerance of
// from0to1vec (through sitesymmetry).
#pragma once
#include "driver/base/symop.h"
#include "symmetry/matrices.h"

namespace qx {

// More origin candidates than this mean a list that is no group.
inline constexpr int maxorigincandidates = 100000;

// Moves ops (representatives modulo centering, the identity first) to the
// privileged origin, every translation reduced into [0, 1), and writes the
// shift v handed to shiftsgorigin into origin, reduced into [0, 1); origin
// is the zero vector when that shift maps the group onto itself. A candidate
// list longer than maxcandidates ends the program with a plain stop.
void privilegedorigin(SymOpList& ops, const RMatrix& centers, RVector& origin,
                      int maxcandidates = maxorigincandidates);

}  // namespace qx
