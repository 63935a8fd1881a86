// The weak-reflection perturbation within a run: the codes of the weak
// reflections set at cycle setweakcycle, and cleared (thresholds zeroed)
// before the polishing cycles. Reads setweakcycle, expandedlog, terminal and
// saveweakrefl; writes weakrefl and the codes of memrefl.
#pragma once
#include "engine/run_state.h"

namespace qx {

// Step 1 of a cycle: the weak codes of memrefl set when the cycle is
// setweakcycle, announced from the second cycle on.
void weakcodesofcycle(const RunState& s);
// Every weak reflection an observed one again.
void clearweakcodes();

}  // namespace qx
