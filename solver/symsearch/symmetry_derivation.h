// Derivation of the space group from the symmetry of the density: centering
// vectors and candidate operations located in the density, their closure
// into a group, its identification, report and, for derivesymmetry "use",
// its adoption as the job's group. Reads and writes qx_module.
#pragma once

namespace qx {

void derivesymmetry();

}  // namespace qx
