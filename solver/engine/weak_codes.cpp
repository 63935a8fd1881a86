/*
 * Sets and clears the weak-reflection codes of a run. weakcodesofcycle acts only in cycle
 * setweakcycle. clearweakcodes zeroes every threshold in weakrefl before recomputing the codes.
 */
#include "engine/weak_codes.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "data/weak_reflections.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

void weakcodesofcycle(const RunState& s) {
  const auto& m = qx_module;
  if (s.cycle != m.setweakcycle) return;
  setweakcodes();
  // In cycles 0 and 1 the codes are set without announcement.
  if (s.cycle < 2) return;
  const std::string text = "Using weak reflection perturbation from now on";
  if (m.expandedlog != 0) logline("   " + text);
  // padded so that it covers a per-cycle line written in place
  if (m.terminal != 0) std::cout << text << std::string(78 - text.size(), ' ') << '\n';
}

void clearweakcodes() {
  std::fill(qx_module.weakrefl.begin(), qx_module.weakrefl.end(), 0.0f);
  setweakcodes();
}

}  // namespace qx
