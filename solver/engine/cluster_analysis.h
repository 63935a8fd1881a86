// Cluster analysis of the densities saved by repeated runs: every pair is
// aligned and its agreement measured (a shift that is no allowed origin
// shift of the group adds 200), then the densities are grouped by
// single-linkage clustering, so that runs that found the same solution
// stand together and outliers stand out. A job compares the densities it
// kept (keptrhofile, nsavedrho); a job that only compares stored densities
// (perform clusters) those the folder holds under the names of kept
// densities. Reads inperform, rhoprefix, outrhofile, outrhotype, smop,
// nsymprim, sdim and terminal; overwrites rho, refrho,
// nvoxref, sf, memrefl, twodenmatch, twodenshift (and moves the grid to
// that of the saved files) of qx_module.
#pragma once
#include "symmetry/matrices.h"

namespace qx {

// True when s is an allowed origin shift of the current group: components
// along directions that every operation keeps (the diagonal of the sum of
// the primitive matrices non-zero) are free; every other one a multiple of
// 1, 1/2, 1/3 or 1/4.
bool sgallowedorigin(const RVector& s);

}  // namespace qx
