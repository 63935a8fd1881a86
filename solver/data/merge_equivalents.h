// Averaging of symmetry-equivalent input reflections with their agreement
// statistics, and the test for systematic extinction. averagereflections
// reads sdim, smop, nsymprim, centro, haveab of qx_module and replaces refl
// (totalf, totalallocatedf, startf, endf); orbitrepresentative reads
// nsymprim, smop and centro; extinct reads smop and nsym.
#pragma once
#include <span>
#include <vector>

namespace qx {

// Merges every set of equivalent reflections of refl (Friedel mates too
// when the group is not centrosymmetric) into one entry of root mean square
// amplitude, the entries ordered by increasing d*^2; writes the section
// "Averaging of reflections:" with the redundancy and R(int).
void averagereflections();

// Of the indices that the rotations (and, without a centre of symmetry,
// Friedel's law) make of h, the lexicographically largest into best: one
// representative for each set of equivalent reflections. work holds as
// many indices as h.
void orbitrepresentative(std::span<const int> h, std::span<int> best, std::span<int> work);

// The order of the keys: key[index[0]] <= key[index[1]] <= ... (0-based);
// an unstable quicksort, so equal keys come in the order its steps give.
std::vector<int> indexx(std::span<const float> key);

// True when h is systematically extinct; op is then the 0-based number of
// the first operation of smop that extinguishes it (op is untouched
// otherwise).
bool extinct(std::span<const int> h, int& op);

// One line of the report of extinct input reflections: entry number and
// operation as shown to the user (1-based); count 1 writes the heading
// first.
void extinctrefl(std::span<const int> h, int number, int op, int count, float amplitude);

}  // namespace qx
