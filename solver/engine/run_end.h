// The end of a charge-flipping run: the final structure factors into the
// reflection list, the summary of the run in currhoprops, the verdict in the
// log (no success for a run whose delta lay outside its density, marked in
// deltaoutside), the count of cycles, and the switch to the polishing
// cycles (low-density elimination on the fine grid). Reads and writes
// qx_module and qx_convergence.
#pragma once
#include "engine/run_state.h"

namespace qx {

// True when the polishing cycles start now and the run goes on.
bool endofrun(RunState& s);

// Whether the runs of the job end with polishing cycles: "polish yes" with
// a count of cycles above 0.
bool polishes();

}  // namespace qx
