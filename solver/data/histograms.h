// Target density histograms of histogram matching: the table hmgramm and
// its size hmclasses of qx_module, built from a random structure of the
// composition or from a CIF structure (modelstrfile), and the current
// density at each class. Read and write rho and sf; read expandedlog, capvx.
#pragma once

namespace qx {

// Builds hmgramm for hmclasses -10 (composition) or -20 (structure file);
// leaves rho holding the sorted model density and sf its structure factors.
void generatehistogram();

// hmclasses and hmgramm from the density in rho, which is left sorted.
// Classes hold at least 100 voxels; a grid of 100 voxels or fewer has none.
void makehistogramfromrho();

// The current column of hmgramm: the density of rho at each class's
// fraction. rho is unchanged; the first nvoxtot values of sf are destroyed.
void getcurrenthistogram();

}  // namespace qx
