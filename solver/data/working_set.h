// The working reflection set: the input reflections merged, expanded by
// symmetry into the structure-factor grid, checked against the voxel
// division, completed with missing reflections and listed in grid order in
// memrefl, then normalised. Reads the settings, symmetry and grid of
// qx_module; writes refl (merged, signed positions), sf, memrefl with
// mstartf, mendf, mtotalf, missingnr and memrefl2refl, and the log section
// "Information about reflections:".
#pragma once

namespace qx {

// Builds the working set from refl; called once per job after the grid
// set-up when reflections were given. Stops the job on indices that do not
// fit the grid, inconsistent equivalents or impossible resolutions.
void processreflections();

}  // namespace qx
