// The outside histogram exchange: after each histogram-matching step the
// phased working reflections go to another program through the file
// hmwaitoutfile, and the job waits for its answer in hmwaitinfile, whose
// amplitudes and phases replace the current ones and become the new target
// amplitudes. Reads and writes memrefl, sf and rho of qx_module.
#pragma once

namespace qx {

// One exchange. Polls for the answer every pollms milliseconds without a
// time limit; an answer that stays short or unreadable stops the job with
// the file, the line and the problem.
void hmexchange(int pollms = 1000);

}  // namespace qx
