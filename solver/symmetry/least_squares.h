// Least-squares solution of a small linear system through LAPACK's sgelsy
// (complete orthogonal factorisation, minimum-norm solution). The work space
// is kept from one call to the next within a job.
#pragma once
#include <array>

#include "symmetry/matrices.h"

namespace qx {

// Solves A x = b in the least-squares sense. On failure (b not of A's row
// count, or an error reported by LAPACK) x(1) = 1e30 and the rest of x is
// left alone. x is lengthened to A's column count when it is shorter.
void solvelinear(const RMatrix& a, const RVector& b, RVector& x);

// Rows and columns of the system the kept work space was last sized for;
// 0 and 0 before the first call of a job.
std::array<int, 2> workspaceshape();

}  // namespace qx
