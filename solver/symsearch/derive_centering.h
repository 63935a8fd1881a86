// Centering vectors of a solved density read off its Patterson map: the
// local maxima above three quarters of the origin peak whose translation
// explains nearly all of the Patterson origin (the R-ratio), sorted, cut
// down to a closed set and given the multipliers that make their
// components integral. Reads memrefl, rho, nvox, sdim and expandedlog of
// qx_module; writes rho and sf (the Patterson map) and guesscen,
// guesscenmult and nguesscen of qx_symsearch.
#pragma once
#include <string_view>

#include "symmetry/matrices.h"

namespace qx {

// Translations closer than this (per component, modulo 1) are equal.
inline constexpr float centeringtol = 0.00001f;

// The translations found in the Patterson map, the zero vector first; an
// empty text. For a density that shows no lattice, the zero vector alone
// and why, in a line of the report: its reflections (F(000) aside) do not
// span every direction (it is flat or constant along some direction), or
// its Patterson map repeats under more than 64 translations of the cell.
std::string_view findcenteringvectors();

// Drops the last column of guesscen until every sum of two columns is,
// modulo 1, a column again.
void closecentering(std::vector<float>& ratios);

// The smallest m >= 1 that makes m x integral within centeringtol.
int integralmultiplier(float x);

}  // namespace qx
