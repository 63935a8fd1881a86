// qx_convergence: parameters and per-cycle curve histories of the
// convergence test.
#pragma once
#include <string>
#include <vector>

namespace qx {

struct QxConvergence {
};

extern QxConvergence qx_convergence;

}  // namespace qx
