// The repetition of runs: the repeat mode decides whether another run
// follows, the densities of the runs are summed, the summary of all runs
// gives the success rate and the confidence interval of the mean number of
// cycles to a solution, and the shared state is made ready for the next run
// (observed amplitudes, the input group, weak-reflection thresholds). The
// density of a run whose delta lay outside it is not summed; when that
// delta is the job's own, which every run starts from, the repetition until
// a success ends.
// Reads repeatmode, repeatattempts, repeats, userbreak, converged,
// deltaoutside, nconverged, totalcycles, inmaxcycles, wantsumrho, rho, ngroups,
// hmclasses, refl, memrefl2refl, normalizerefl, biso, derivesym, the kept
// input group, weakratio and terminal; writes writestats, sumrho, nsummed,
// memrefl, smop, center, nsym, nsymprim, ncenter of qx_module.
#pragma once

namespace qx {

// The summary of all runs into the log and (with terminal) onto the screen.
void writerunsummary();

}  // namespace qx
