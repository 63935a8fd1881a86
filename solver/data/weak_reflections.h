// Weak reflections: the amplitude threshold of each satellite order, and the
// codes of the working entries switched between observed (0) and weak (1)
// against it. Reads memrefl, sdim, rdim, weakratio, weakreflmode and
// expandedlog; writes saveweakrefl, weakrefl and the codes of memrefl.
#pragma once
#include <span>

namespace qx {

// Satellite order of indices h: the largest |h_i| over the satellite indices
// rdim+1 .. sdim, 0 for a main reflection or without q-vectors.
int satelliteorder(std::span<const int> h);

// Thresholds per satellite order into saveweakrefl and weakrefl: the k-th
// smallest observed amplitude of the order, k = nint(count * weakratio)
// (relative mode), or weakratio itself (absolute mode); all 0 when weakratio
// is below 0.00001. Stops the job beyond 15 satellite orders.
void getweakrefl();

// Code 0 at or below the threshold of its order becomes 1 (weak), code 1
// above it becomes 0; F(000) and codes 2 and 3 are left alone.
void setweakcodes();

}  // namespace qx
