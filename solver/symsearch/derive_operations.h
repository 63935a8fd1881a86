// Candidate symmetry operations of a solved density: every rotation whose
// rows keep the metric, with every screw or glide part that the centering
// vectors allow, shifted duplicates removed, each located in the density
// and given its agreement factor, sorted and reported. Reads gs, gsi, sdim,
// rdim, nsym, ntestsym, limitagrfac, terminal of qx_module and the
// centering vectors of qx_symsearch; uses the spare slot of smop after the
// group and the test operations as its working operation, and leaves rho
// and sf overwritten by correlation maps.
#pragma once
#include <string>
#include <vector>

#include "driver/base/symop.h"
#include "symmetry/matrices.h"

namespace qx {

// A factor above this marks a discarded candidate; the table skips values
// above tablelimit.
inline constexpr float discarded = 10000.0f;
inline constexpr float discardedlimit = 9000.0f;
inline constexpr float tablelimit = 9999.0f;

struct Candidates {
  SymOpList ops;
  std::vector<float> agrfac;
};

// Rows r (entries -1, 0, 1, first component fastest) that can stand as row
// k of a matrix keeping the metric: r gsi r^T = gsi(k, k).
std::vector<std::vector<std::vector<int>>> metricrows();

// Every non-unit matrix from the rows that keeps the metric, with each
// translation compatible with a centering vector, in enumeration order.
Candidates enumeratecandidates();

// Of candidates that differ only by a centering vector and an origin shift,
// the one with the fewest, smallest translation components stays.
void removeshifted(Candidates& c);

// Locates every remaining candidate in the density, sets its translation
// and agreement factor, and sorts by ascending factor.
void rankcandidates(Candidates& c);

// The table of centering vectors and candidates; the number of factors
// below limitagrfac.
int reportcandidates(const Candidates& c);

// The symbol of an operation ending in column 16, ": " and its triplet.
std::string operationline(const SymOp& op);

}  // namespace qx
