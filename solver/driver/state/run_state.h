// The records of shared run state (the four of the job and the work space
// of the symmetry searches), and their reset.
#pragma once
#include "driver/state/input_module.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"

namespace qx {

// Puts every record back to its defaults: a new job, or a test, in one line.
void resetrunstate();

}  // namespace qx
