// The settings echo: every setting the job runs with, read from the input
// or left at its default, written into the log in plain sentences (files,
// crystal data with the full lists of operations, settings of the
// algorithm). Reads qx_module, input_module, qx_convergence and
// qx_composition after the input and its set-up; changes nothing.
#pragma once

namespace qx {

// Called once by the main program, after the start time stamp.
void inputlog();

}  // namespace qx
