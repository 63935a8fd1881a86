// Random structures of the job's composition with a minimal interatomic
// distance, and the random-structure test mode (fbegin randomstructure).
// Read compos, cell, smop, nsym, bisohm (Wilson B for -100) and
// randstructureseed; write atoms, totatoms, strsymmetry of qx_composition
// and, in the test mode, the input reflections, sf, rho and the reference
// density refrho of qx_module.
#pragma once

namespace qx {

// Builds atoms: each element of the composition in groups of e atoms (e =
// nsym with flag != 0, else 1), each group the images of one random point.
// Every accepted atom lies more than 1.5 A from all atoms placed before it.
// Stops when the cell is too small for the composition, or when a group
// cannot be placed after many attempts (the message names the seed).
void randomstructure(int flag);

// The test mode: a random structure with the job's symmetry, logged; its
// amplitudes become the observed ones of the input reflections, its density
// rho and the reference refrho ("internal").
void generaterandomstructure();

}  // namespace qx
