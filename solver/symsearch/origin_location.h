// Where the symmetry elements of the group lie in a solved density: for
// each generator the peak of the correlation of the density with its image,
// the origin shift that explains all of them by least squares, the symmetry
// agreement there, and the shift (or averaging) of the structure factors to
// the origin of the group; for an enantiomorphic group also the inverse
// image. Reads smop, nsym, nsymprim, ntestsym, generators, sgprops,
// searchsym, derivesym, refrhotype, refrhofile, wantsumrho, nsummed,
// expandedlog and terminal; writes memrefl, sf, refl, rho (correlation
// maps), srho, the symm and oshift fields of currhoprops, and the work space
// qx_symsearch of qx_module.
#pragma once
#include "symmetry/matrices.h"

namespace qx {

// What locatesymmetrypatt looks at: the generators of the job's group, or
// the test operations of the input.
inline constexpr int groupgenerators = 1;
inline constexpr int testoperations = 2;

// Averaging codes beyond those of shiftoraverage: only the agreement is
// measured, the structure factors stay as they are.
inline constexpr int agreementonly = 3;

// Report levels.
inline constexpr int silent = 0;
inline constexpr int oneline = 1;
inline constexpr int fullreport = 2;

// Origin search (mode groupgenerators) with shift or averaging of the
// structure factors (average: shiftonly, averagephases, averagevectors or
// agreementonly); or (mode testoperations) the agreement and best shift of
// every test operation, the structure factors unchanged.
void locatesymmetrypatt(int mode, int average, int report);

// For operation op (1-based number in smop): the correlation map of the
// density with its image (computed first when mapflag is non-zero, then
// scaled to a maximum of 100 and left in rho), its highest peak that an
// origin shift can explain for a translation of the lattice of centmode,
// refined to a fraction of a voxel. pos: the fractional peak position,
// brought onto what (I - R) x can give; shift: that x, with
// (I - R) shift = pos - offset + w for a lattice translation w. The work
// space of qx_symsearch (p, stepd) must be prepared; ir, rir, hp, mind and
// maxd are filled for op. An empty offset counts as zero.
void getdands(int op, RVector& pos, RVector& shift, int centmode, int mapflag,
              const RVector& offset = {});

}  // namespace qx
