// Intensity repartition of overlapping reflections (FIPS): the intensity of
// each overlap group, measured once for all its members, is shared out by
// cycles on the squared Patterson function with a boost factor that is
// given, scanned as a table or searched automatically. Also the group sums
// of groupint. Reads fips, fipsparams, memrefl, memrefl2refl, refl, the
// composition and the Wilson scale; writes groupint, the amplitudes of
// memrefl and refl, sf, rho and the log section of the repartition.
#pragma once

namespace qx {

// mode 1: obssum of every group = sum of weight F^2 of its working entries
// (F the observed amplitude); mode 2: calcsum = sum of weight Fc^2 (Fc the
// current amplitude). The weight is 1/2 for an entry of first index 0, whose
// Friedel mate is an entry of its own, 1 otherwise.
void calculategroups(int mode);

// Repartitions the observed amplitudes of the overlapped reflections,
// keeping their phases; in mode "table" it writes the table of boost factors
// and stops the job, and in mode "auto" it stops when the data hold no pair
// of separated or of overlapped reflections to measure against.
void makefips();

// One FIPS run of the given number of cycles from the equipartitioned
// amplitudes; returns the last DeltaY, the squared relative difference of
// the mean neighbour contrasts of overlapped and of separated reflections.
float onefips(float alpha, int cycles);

}  // namespace qx
