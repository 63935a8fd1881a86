#include "engine/convergence_test.h"

#include <algorithm>

#include "driver/qx_convergence.h"
#include "driver/qx_module.h"
#include "driver/value_parsers.h"

namespace qx {

void testconvergence(int cycle, float& /*fom*/) {
  const auto& m = qx_module;
  auto& c = qx_convergence;
  const std::string_view mode = trimright(c.convergencemode);
  if (mode == "never") return;
  if (c.goodconvcyc < m.maxcycles) return;
  if (cycle < c.skipstartcyc) return;
  if (cycle == c.skipstartcyc) {
    resetconv(cycle);
    return;
  }
  bool found = false;
  if (mode == "peakiness")
    found = m.skewrho / m.refskewrho > c.goodskew;
  else if (mode == "rvalue")
    found = m.rf < c.goodrval;
  else if (mode == "charge")
    found = m.memrefl[static_cast<size_t>(m.mstartf)].curra < c.goodcharge;
  else if (mode == "symmetry")
    found = m.currhoprops.symm < c.goodsym;
  if (found) c.goodconvcyc = cycle;
}

void resetconv(int cycle) {
  auto& c = qx_convergence;
  c.testconvrefcycle = cycle - 1;
  std::fill(c.cycmem.begin(), c.cycmem.end(), std::array<float, 4>{});
}

}  // namespace qx
