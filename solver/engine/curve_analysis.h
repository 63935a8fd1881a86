// The curve analysis of convergence mode "normal": in the histories of the
// four figures of a run (R value, charge, peakiness, correlation) it looks
// for the step of a solution, a peak of the values against the level the
// curve settles to, a peak of the slope and a two-lobed curvature, each in
// the expected direction, and scores them. Reads the rings and limitfom of
// qx_convergence; writes the rings of slopes and curvatures (arraysfilling)
// and the state of the parameter set it is given.
#pragma once
#include "driver/state/qx_convergence.h"

namespace qx {

// Analyses one parameter set in the current cycle. score := the set's score
// / 1000 (what the per-cycle line prints); converged: the score reached
// limitfom and every established peak has settled.
void convergencefromcurves(int cycle, ConvParSet& set, float& score, bool& converged);

}  // namespace qx
