// Figures of a cycle (peakiness, deviation and mean of rho, R value,
// amplitude correlation) with their ring of the convergence test, the
// per-cycle line on the screen and in the log, and the check of an
// automatic delta at cycle 10. Read memrefl and rho of qx_module; write
// skewrho, sigmarho, rf, refskewrho, flipdelta (deltatype sigma), cycmem of
// qx_convergence.
#pragma once
#include "engine/run_state.h"

namespace qx {

// Peakiness: the third moment of rho relative to that of cycle 10, capped
// at 999.99 for the reports.
float peakiness();
void rhoandsfstats(RunState& s);
void percycleoutput(RunState& s);
// restart := 1 when the run starts again with a changed delta.
void checkdelta(RunState& s, int& restart);

}  // namespace qx
