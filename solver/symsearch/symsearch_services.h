// What the main program calls of the symmetry analysis of the density.
// Reads and writes qx_module (rho, the space group, the results of the run).
#pragma once

namespace qx {

// Symmetry analysis of the density of the run just finished (or of the
// model density in mode "symmetry"); rho then holds the density to write.
void handlesymmetry();

}  // namespace qx
