// Figures of a cycle (peakiness, deviation and mean of rho, R value,
// amplitude correlation) with their ring of the convergence test, the
// per-cycle line on the screen and in the log, and the check of an
// automatic delta at cycle 10. Read memrefl and rho of qx_module; write
// skewrho, sigmarho, rf, refskewrho, flipdelta (deltatype sigma), cycmem of
// qx_convergence.
#pragma once
#include "engine/run_state.h"

namespace qx {

// The reference peakiness that skew gives. A third moment of 0 (a density
// symmetric about its mean, such as a single wave), or one outside the range
// that single precision holds in full (amplitudes far too weak or too
// strong), is no reference to divide by: 0.
float referencepeakiness(float skew);
// Peakiness: the third moment of rho relative to the reference. Without a
// reference, or with a moment beyond single precision, there is no ratio,
// and the figure is 0: it never passes a limit of mode "peakiness".
float relativepeakiness();
// The same, capped at 999.99 for the reports.
float peakiness();
void rhoandsfstats(RunState& s);
void percycleoutput(RunState& s);
// restart := 1 when the run starts again with a changed delta.
void checkdelta(RunState& s, int& restart);

}  // namespace qx
