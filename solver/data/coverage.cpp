/*
 * Collects and reports how completely the expanded reflections cover reciprocal space, in shells
 * of sin(theta)/lambda. coverageobserve is called once per observed reflection; it records the
 * largest s and counts non-extinct reflections per shell. coveragereport then counts every grid
 * position up to that largest s and prints the table, so all observations must come first.
 */
#include "data/coverage.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "data/grid_reflections.h"
#include "data/merge_equivalents.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

constexpr float shellwidth = 0.05f;

// Truncates: s = 0.12 falls in shell 2, covering 0.10 to 0.15. The 100 shells end at s = 5.
int shellof(float s) { return static_cast<int>(s / shellwidth); }  // 0-based

// A line of the table to the log, and to the screen when terminal is set.
void tableline(const std::string& text) {
  logline(text);
  if (qx_module.terminal != 0) std::cout << text << '\n';
}

}  // namespace

void coverageobserve(CoverageStats& stats, std::span<const int> h) {
  const float s = sthlofindices(h);
  stats.smax = std::max(stats.smax, s);
  const int b = shellof(s);
  if (b >= CoverageStats::nshells) {
    errormsg("Error - you have an unrealistic combination of cell parameters and reflection indices");
    std::vector<FortranValue> v{"Sin(theta)/lambda =", s, " for reflection "};
    for (int x : h) v.emplace_back(x);
    // The format repeats i5 once per index, so every index is printed.
    errormsg(messageformat("(a,f14.6,a," + std::to_string(h.size()) + "i5)", v));
    stopprogram("");
  }
  int op = 0;
  // Extinct reflections are left out of the count but still raised smax above.
  if (!extinct(h, op)) ++stats.observed[static_cast<size_t>(b)];
}

void coveragereport(CoverageStats& stats, const SatelliteTable& satellites) {
  const auto& m = qx_module;
  std::vector<int> h(static_cast<size_t>(m.sdim));
  // Position 0 is skipped; positions whose indices fail the bound or satellite test are skipped
  // below.
  for (int64_t c = 1; c < m.nvoxtotsf; ++c) {
    centredindices(c, h);
    // The plane half-way along an axis can hold no observed reflection.
    if (!withinindexbound(h) || !satellites.contains(h)) continue;
    const float s = sthlofindices(h);
    int op = 0;
    if (s <= stats.smax && !extinct(h, op)) ++stats.total[static_cast<size_t>(shellof(s))];
  }

  const std::string heading = "Coverage statistics of the expanded reflections by shells:";
  framedlabel(2, heading);
  if (m.terminal != 0) std::cout << heading << '\n';
  // Example: smax = 0.43 falls in shell 8, so shells 0..8 are printed.
  const int nprint = shellof(stats.smax) + 1;
  int64_t cumobs = 0, cumtot = 0;
  auto percent = [](int64_t a, int64_t b) { return b == 0 ? 0.0 : 100.0 * static_cast<double>(a) / static_cast<double>(b); };
  // Each block prints up to eight shells side by side.
  for (int first = 0; first < nprint; first += 8) {
    const int last = std::min(first + 8, nprint);
    std::string rows[6] = {"Resolution (sin(th)/l):", "Resolution (d_min):    ", "Obs. refl. in shell:   ",
                           "Total refl. in shell:  ", "Coverage in shell:     ", "Commulative coverage:  "};
    for (int b = first; b < last; ++b) {
      const float upper = shellwidth * static_cast<float>(b + 1);
      // The last shell shows smax instead of its upper limit, e.g. 0.430 instead of 0.450.
      rows[0] += fortranformat("(f9.3)", {std::min(stats.smax, upper)});
      // Without any observed reflection beyond the origin the shell's own
      // limit stands for d_min.
      const float dmin = stats.smax > 0.0f ? std::max(0.5f / upper, 0.5f / stats.smax) : 0.5f / upper;
      rows[1] += fortranformat("(f9.3)", {dmin});
      rows[2] += fortranformat("(i9)", {stats.observed[static_cast<size_t>(b)]});
      rows[3] += fortranformat("(i9)", {stats.total[static_cast<size_t>(b)]});
      rows[4] += fortranformat("(f8.1,'%')", {percent(stats.observed[static_cast<size_t>(b)], stats.total[static_cast<size_t>(b)])});
      cumobs += stats.observed[static_cast<size_t>(b)];
      cumtot += stats.total[static_cast<size_t>(b)];
      // cumobs and cumtot run across blocks, so the cumulative coverage includes every shell
      // printed so far.
      rows[5] += fortranformat("(f8.1,'%')", {percent(cumobs, cumtot)});
    }
    for (const std::string& r : rows) tableline(r);
    tableline("");
  }
  if (m.terminal != 0) std::cout.flush();
}

}  // namespace qx
