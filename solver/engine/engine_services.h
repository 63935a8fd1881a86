// What the main program and the run set-up call of the charge-flipping
// engine: one run, the choice of the densities kept, the repetition of runs,
// maximum entropy and cluster analysis of the kept densities. Reads and
// writes qx_module.
#pragma once

namespace qx {

// One run of the iteration scheme inperform from a new start to its end;
// rho then holds the final density.
void chargeflipping();
// True when the density of the run just finished is to be written under the
// names of currhofile.
bool rhoshouldbewritten();
// True when another run follows; adds rho to sumrho when densities are summed.
bool repeatcf();
// Maximum-entropy refinement of the current density ("memmed.xplor").
void runmem();
// Agreement and single-linkage clusters of the kept densities.
void densitycorrelationtable();

}  // namespace qx
