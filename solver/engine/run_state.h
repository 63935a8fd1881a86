// The working state of one charge-flipping run, shared by the steps of the
// run (set-up, starting map, cycle, statistics, end of the run). It lives
// for one call of chargeflipping; the settings and results of the job stay
// in qx_module and qx_convergence.
#pragma once
#include <string>
#include <vector>

namespace qx {

// Where delta lies against a density: within its values, above every voxel
// (every voxel counts as weak) or at or below every voxel (none does).
// Outside the density a real-space step only changes the sign of the map,
// leaves it as it is or damps all of it alike: the amplitudes are met, or
// lost, whatever the structure, and a run can find none with such a delta.
enum class DeltaPlace { inside, above, below };

// The fraction of voxels below delta at which the automatic search starts
// (deltatype fraction).
inline constexpr float firstreldelta = 0.83f;

struct RunState {
  int cycle = 0;          // 1 is the first cycle of a start
  int deltasearch = 0;    // the automatic search of delta is active
  int polishing = 0;      // the run is in its polishing cycles
  std::string method;     // selects the real-space step and the F(000) rule
  float estdelta = 0.0f;  // delta estimated from the amplitudes
  float reldelta = 0.0f;  // fraction of voxels below delta (deltatype fraction)
  float sigmafactor = 0.0f;  // delta in standard deviations of rho (deltatype sigma)
  int deltarestarts = 0;  // restarts of this run by the delta search
  int lineended = 1;      // the last per-cycle line on the screen was ended
  std::string cycleline;  // the per-cycle line of the last cycle
  // where delta lay against the density the current cycle started from
  DeltaPlace deltaplace = DeltaPlace::inside;
  bool deltacommanded = false;  // the command file gave this run its delta
  float flippedcharge = 0.0f;  // charge below delta after the flip of cycle 10
  // the total charge of that flipped density, for the connectivity scheme,
  // which only weighs a flip; the other schemes count the F(000) of the cycle
  float flippedtotal = 0.0f;
  double sumfobs = 0.0;   // sum of the observed amplitudes, F(000) included
  double sumfobsdev = 0.0;  // sum of their squared deviations from the mean
  float correlation = 0.0f;  // amplitude correlation of the last cycle, percent
  int hmstart = 0, hmstep = 0;  // schedule of histogram matching
  int smstart = 0, smstep = 0;  // schedule of symmetry matching

  // Per run, from the working set on the grid of the run: whether each
  // memrefl entry is an independent position, for a dependent entry of the
  // plane h_1 = 0 the entry of its Friedel mate (-1 otherwise), and the
  // entry at each complex sf position (-1 for none).
  std::vector<char> indep;
  std::vector<int> mate;
  std::vector<int> entryat;
};

// Fills indep and mate of the run from memrefl and the current grid.
void markindependent(RunState& s);

}  // namespace qx
