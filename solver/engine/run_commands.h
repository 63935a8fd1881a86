// Steering a running job: once per cycle the command file may change delta
// (refused where no cycle to come uses it), the method (word and
// coefficients) or the weak-reflection ratio, write the current density or
// the full reflection list, or stop the run; and at the cycle the input
// names the run switches to negative densities. A switch to a method that
// flips no charge ends a delta search. Reads and writes the RunState of the
// run and qx_module (flipdelta, gdmpar, weakratio, userbreak, neutrons,
// rho); the command file is read by usercom.
#pragma once
#include "engine/run_state.h"

namespace qx {

void modifyparameters(RunState& s);

}  // namespace qx
