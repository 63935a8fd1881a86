// The convergence test of a run, once per cycle: the simple modes compare
// one figure of the cycle with its limit ("peakiness", "rvalue", "charge",
// "symmetry"); mode "normal" analyses the histories of the four figures
// (curve_analysis.h). Reads the figures of the cycle in qx_module; writes
// goodconvcyc, testconvrefcycle, the rings and the parameter sets of
// qx_convergence.
#pragma once
#include <cstddef>

namespace qx {

// Slot of relative cycle k (1-based) in the rings of qx_convergence: after
// ringsize relative cycles the oldest slot is overwritten.
size_t ringslot(int k);

// Tests cycle; on success goodconvcyc := cycle. In mode "normal" fom gets
// the score of the set that converged, or of the last set analysed.
void testconvergence(int cycle, float& fom);
// Whether the figure of a simple mode meets its limit in the current cycle
// (true for the curve analysis and for mode "never"): a run that passed
// the limit on its way elsewhere, as a start may, has not converged.
bool convergenceholds();
// The test starts afresh: no convergence found yet (goodconvcyc beyond
// maxcycles + stabicyc) and cleared histories from the given cycle on.
// Every start of a run, every restart by the delta search and the start of
// the polishing cycles begin so at cycle 1, so that no cycle of an
// abandoned start decides the run; so does the cycle after one whose
// delta lay outside the density.
void startconvergence(int cycle = 1);
// Loads the three parameter sets with cleared state, clears the rings;
// relative cycle 1 becomes cycle.
void resetconv(int cycle);
// Slope and curvature of each curve for the relative cycle of cycle:
// least-squares slopes over five points, the slope smoothed over three.
void arraysfilling(int cycle);

}  // namespace qx
