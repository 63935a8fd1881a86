// The generalised dual-space cycle: the real-space step modifyrho (flipping,
// low-density elimination), the threshold of a given fraction of voxels
// getreldelta, the reciprocal-space step restoreamplitudes with the file of
// detailed phases, one cycle of the six-coefficient scheme gdmpar, and the
// switch of a run to another method. Reads the settings, memrefl and the
// grids of qx_module; writes rho, sf, rhoold, rho1, memrefl (current A, B,
// amplitude), flipdelta, clearedcharge, gdmpar.
#pragma once
#include <string_view>

#include "engine/run_state.h"

namespace qx {

// True when start != 0, cycle >= start and (cycle - start) is a multiple
// of period: the schedule of every periodic step of the cycle.
bool timeforaction(int cycle, int start, int period);

// Whether the real-space step of the run flips charge: not for low-density
// elimination, nor for a scheme whose steps only zero the weak voxels. A run
// that flips none has no flipped charge for the delta search to weigh.
bool runflips(const RunState& s);

// Switches the run to the named method ("cf", "lde", ...): the method word
// and the coefficients that perform gives the method in the job file, with
// the work densities that they need.
void setmethod(RunState& s, std::string_view word);
// rhoold and rho1 sized to the grid when the coefficients need them.
void fitworkdensities();

// Why no cycle still to come uses delta, or empty when one does: a scheme
// without a real-space step, or the connectivity step after the delta
// search; the polishing cycles (low-density elimination) use it in any run
// that polishes.
std::string_view deltaunused(const RunState& s);

// rho := (1 + g) P rho - g rho, P zeroing the voxels below delta; for the
// method "lde" the low-density elimination, for "workcode" the connectivity
// step instead. At cycle 10 of a delta search a step with g != 0 leaves the
// charges of its flip in s for the check of delta. The result is where
// delta lay against the density the step met: the same judgement for every
// step that compares the density with delta (flipping, the weak voxels
// zeroed, low-density elimination, which also counts every negative voxel
// as weak; |rho| with negative densities), inside for one that compares
// nothing.
DeltaPlace modifyrho(RunState& s, float g);
// flipdelta := the density below which the given fraction of voxels lies;
// above every voxel for a fraction of 1 or more, below every voxel for one
// of 0 or less.
void getreldelta(float fraction);
// rho -> sf, amplitudes restored by reflection code, sf -> rho.
void restoreamplitudes(RunState& s, float g);
// Steps 2 to 5 of a cycle: save, the two branches, the combination;
// s.deltaplace tells where delta lay against the density the cycle started
// from, as its first real-space step met it.
void gdmcycle(RunState& s);

}  // namespace qx
