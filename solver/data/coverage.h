// Coverage of reciprocal space by the expanded reflections, in shells of
// 0.05 in sin(theta)/lambda up to the highest observed resolution. Reads
// nvoxtotsf, nvox, smop, nsym and terminal of qx_module; writes the log.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace qx {

class SatelliteTable;

struct CoverageStats {
  static constexpr int nshells = 100;
  float smax = 0.0f;  // largest sin(theta)/lambda observed
  std::array<int64_t, nshells> observed{};
  std::array<int64_t, nshells> total{};
};

// One observed position of the grid with indices h: counts it in its shell
// unless it is extinct. Stops the job beyond sin(theta)/lambda = 5.
void coverageobserve(CoverageStats& stats, std::span<const int> h);

// Counts every position that could hold a reflection up to smax and writes
// the table "Coverage statistics of the expanded reflections by shells:".
void coveragereport(CoverageStats& stats, const SatelliteTable& satellites);

}  // namespace qx
