// Refinement of an origin shift by damped Newton steps on the coincidence
// agreement. Reads what the agreement reads (memrefl, sf, smop, nvox,
// coinccode of qx_module).
#pragma once
#include "symmetry/matrices.h"

namespace qx {

// Refines the components comps (0-based dimension numbers) of the shift x
// in place for the agreement of selector sel. True when the refinement
// converged; false on a singular curvature, 40 steps without convergence or
// a drift of more than two voxels. x keeps the last position either way.
bool refineorigpos(RVector& x, const IVector& comps, int sel);

}  // namespace qx
