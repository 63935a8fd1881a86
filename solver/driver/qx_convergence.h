// qx_convergence: parameters and per-cycle curve histories of the
// convergence test.
#pragma once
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
};

extern QxConvergence qx_convergence;

}  // namespace qx
