// The starting map of a charge-flipping run: random phases, known input
// phases, code words, or a model density with random phase errors; the sums
// of the observed amplitudes for the statistics and the delta report of the
// start. Reads the settings and memrefl of qx_module; writes rho, sf,
// memrefl, flipdelta, modelrho, refskewrho, converged.
#pragma once
#include <string_view>

#include "engine/run_state.h"

namespace qx {

void cfinit(RunState& s);
// Phases of the reflections of the code word (one character, '0' for phase
// pi, per reflection of refl) spread over their equivalents; random phases
// for the rest. Writes the current A, B of memrefl and sf.
void phasesfromcode(const RunState& s, std::string_view codeword);
// A density of random atoms of the composition into modelrho.
void generaterandommodel();
// A standard normal deviate (polar method) from the job's generator.
float gaussdev();

}  // namespace qx
