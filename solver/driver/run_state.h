// The four records of shared run state, and their reset.
#pragma once
#include "driver/input_module.h"
#include "driver/qx_composition.h"
#include "driver/qx_convergence.h"
#include "driver/qx_module.h"

namespace qx {

// Puts every record back to its defaults: a new job, or a test, in one line.
void resetrunstate();

}  // namespace qx
