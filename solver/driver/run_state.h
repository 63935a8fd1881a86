// The four records of shared run state, their reset, and the count of resets.
#pragma once
#include <cstdint>

#include "driver/input_module.h"
#include "driver/qx_composition.h"
#include "driver/qx_convergence.h"
#include "driver/qx_module.h"

namespace qx {

// Puts every record back to its defaults: a new job, or a test, in one line.
void resetrunstate();

// How many resets there have been in this process. State a later layer
// keeps privately for the length of a job starts anew, at its defaults,
// once it sees the count change.
uint64_t runstateresets();

}  // namespace qx
