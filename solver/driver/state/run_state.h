// The records of shared run state (the four of the job and the work space
// of the symmetry searches), their reset, and the count of resets.
#pragma once
#include <cstdint>

#include "driver/state/input_module.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"

namespace qx {

// Puts every record back to its defaults: a new job, or a test, in one line.
void resetrunstate();

// How many resets there have been in this process. State a later layer
// keeps privately for the length of a job starts anew, at its defaults,
// once it sees the count change.
uint64_t runstateresets();

}  // namespace qx
