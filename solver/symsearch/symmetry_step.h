// The symmetry step after every run (and of a job of mode "symmetry"):
// alignment with the reference or the summed density, derivation of the
// symmetry when asked, a grid that fits a derived group, the origin of the
// space group with shift or averaging of the structure factors, the table
// of the test operations, and the density of the final structure factors.
// Reads refrhotype, wantsumrho, nsummed, derivesym, autofinevoxels,
// nvoxfine, finegridresolution, fineshannonfactor, searchsym, averagesym,
// ntestsym, terminal and viewprogress of qx_module; writes what its steps
// write, and rho.
#pragma once

namespace qx {

// The symmetry step on the current structure factors (memrefl); rho then
// holds the density of the final structure factors.
void handlesymmetry();

}  // namespace qx
