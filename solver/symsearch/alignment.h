// Alignment of the current density with another one: the reference
// density, the envelope or the sum of the densities kept from earlier runs.
// The translation (and, for a group without inversion, the choice between
// the density and its inverse image) that maximises their cross-correlation
// moves the current structure factors. Reads refrho, envrho, sumrho with
// their divisions, nvox, centro, intformatchlow, intformatchhigh, terminal;
// writes memrefl, sf, refl, rho (the other density on return), refrho,
// envrho, sumrho and their divisions when resampled, refmatch of
// currhoprops, twodenmatch and twodenshift of qx_module.
#pragma once

namespace qx {

// Which density the current one is aligned with.
inline constexpr int referencedensity = 1;
inline constexpr int envelopedensity = 2;
inline constexpr int summeddensity = 3;

// What is done besides the alignment.
inline constexpr int alignonly = 0;
inline constexpr int alignandmeasure = 1;  // agreement and shift into twodenmatch, twodenshift
inline constexpr int alignandreport = 2;   // refined shift, report in the log

void matchreference(int which, int mode);

}  // namespace qx
