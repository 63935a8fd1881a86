// X-ray form factors of the neutral atoms H (1) to Cf (98): the table ff of
// the four-Gaussian approximation and the form factor of one element at a
// resolution. Constant data; reads no run state.
#pragma once
#include <array>

namespace qx {

// One row per element number 1 .. 98 (row z - 1): a1, a2, a3, a4, c, b1, b2,
// b3, b4, 0; the tenth exponent 0 makes c the fifth term of the sum.
extern const std::array<std::array<float, 10>, 98> ff;

// f(s) = sum_k a_k exp(-b_k s^2) + c of element number elnumber (1 .. 98) at
// s = sin(theta)/lambda, in single precision.
float formf(int elnumber, float s);

}  // namespace qx
