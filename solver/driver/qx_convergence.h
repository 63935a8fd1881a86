// qx_convergence: parameters and per-cycle curve histories of the
// convergence test.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace qx {

struct QxConvergence {
  // thresholds of the convergence test, set by the keywords addcycles,
  // skipstartcycles and convergencemode; stabicyc < 0 means not given
  int stabicyc = -30;
  int skipstartcyc = 0;
  float limitfom = 0.8f;
  float goodrval = 0.3f;  // a fraction; the input gives percent
  float goodcharge = 0.0f;
  float goodskew = 3.0f;
  float goodsym = 30.0f;

  // state of the test in the current run: the active mode, the cycle at
  // which convergence was found (beyond maxcycles: not yet), the reference
  // cycle of the histories, and the ring of the four figures of the last
  // cycles (R value, charge, peakiness, correlation) by slot
  static constexpr int ringsize = 120;
  std::string convergencemode = "normal";
  int goodconvcyc = 0;
  int testconvrefcycle = 0;
  std::vector<std::array<float, 4>> cycmem = std::vector<std::array<float, 4>>(ringsize);
};

extern QxConvergence qx_convergence;

}  // namespace qx
