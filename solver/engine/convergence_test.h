// The convergence test of a run: the simple modes that compare one figure
// of the last cycle with its limit ("peakiness", "rvalue", "charge",
// "symmetry"), and the reset of the histories at each start. Reads the
// figures of the cycle in qx_module; writes goodconvcyc, testconvrefcycle
// and cycmem of qx_convergence. The curve analysis of mode "normal" is not
// built yet: in that mode no convergence is found and fom stays as it is.
#pragma once

namespace qx {

// Tests cycle; on success goodconvcyc := cycle.
void testconvergence(int cycle, float& fom);
// Clears the histories; relative cycle 1 becomes cycle.
void resetconv(int cycle);

}  // namespace qx
