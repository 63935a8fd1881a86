// Maximum-entropy refinement after a run: the density of maximum entropy
// (relative to a flat prior with the run's total charge) whose structure
// factors reproduce those of the run's density, by multiplicative updates
// along the derivative map of the structure-factor misfit. The result is
// written as "memmed.xplor" and left in rho (its structure factors in sf);
// memrefl keeps the run's structure factors, with the total charge given
// back where the cycles took F(000) out. A refinement whose update leaves
// the finite numbers (too large a step for the data) stops in that cycle,
// says so, writes no file and leaves the run's density in rho and its
// structure factors in sf. Reads memcycles, memlimit, cell, capvx, memrefl,
// clearedcharge, terminal; writes rho, sf and the current A, B and
// amplitude of memrefl of qx_module.
#pragma once
#include <string_view>

namespace qx {

inline constexpr std::string_view memfile = "memmed.xplor";

// sf := the derivative of the misfit with respect to the structure factors:
// 2 (F - T) at every entry within memlimit, F(000) included, 0 elsewhere.
void fillsfwithfconder();

// The first step size: ln 50 over the magnitude of the most negative value
// of the derivative map of the misfit of the structure factors in sf; sf is
// destroyed and rho holds the map.
void initlambda(float& lambda);

}  // namespace qx
