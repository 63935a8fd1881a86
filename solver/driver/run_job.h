// The road of one job of quenlorix, from the input file to the end of the
// log: input, preparation (refusing amplitudes that are all 0 besides
// F(000)), the run loop of the calculation mode, closing steps and the
// release of the run state. Reads and writes all shared state.
#pragma once
#include <string>
#include <vector>

namespace qx {

// One job for the command-line arguments (without the program name).
// Returns at the normal end; a fatal stop throws StopProgram.
void runjob(const std::vector<std::string>& args);

// Closes the log and the other channels of the job and releases its arrays.
void finalcleanup();

}  // namespace qx
