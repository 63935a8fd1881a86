// Local normalisation without a composition: the mean F^2/epsilon of the
// working reflections in shells of equal width in d*^3, smoothed over
// neighbouring shells and interpolated by a local cubic, divides every
// amplitude into a normalised amplitude E. Reads memrefl, sdim, smop,
// nsymprim and totalf; writes the observed amplitudes of memrefl, nresshells
// and the log sections "F**2 statistics:" and "E**2 statistics from Karle
// normalization:".
#pragma once
#include <array>
#include <span>

namespace qx {

// Replaces the observed amplitudes of the working entries (not F(000), not
// the missing ones) by E. Shells that hold no reflection lower the number
// of shells; stops when none can be removed or more than 500 are asked for.
void normalizelocal();

// Epsilon factor of h: the number of operations among the first nsymprim
// (the identity included) that map h onto itself.
float muleps(std::span<const int> h);

// The interval of fsplin last used and its cubic's coefficients.
struct SplineCache {
  int interval = 0;
  std::array<float, 4> a{};
};

// Value at x of the local cubic through (x0 + i delta, y[i]), i = 0 .. n-1:
// Hermite pieces with weighted secant slopes at the inner knots, quadratics
// on the end intervals, extended beyond the points.
float fsplin(float x, float x0, float delta, std::span<const float> y, SplineCache& cache);

}  // namespace qx
