// The Newton step of the two small refinements of the symmetry search (an
// origin shift on the agreement surface, a peak on the interpolated map).
#pragma once
#include <vector>

#include "symmetry/matrices.h"

namespace qx {

// The work arrays of one refinement of n components: Hessian, gradient and
// step. A failed allocation stops the job at once.
struct NewtonWork {
  RMatrix h;
  std::vector<double> gr;
  std::vector<double> step;
  explicit NewtonWork(int n);
};

// step := gr H^-1; false when H is singular, empty or not made of numbers
// (step left alone).
bool newtonstep(NewtonWork& w);

}  // namespace qx
