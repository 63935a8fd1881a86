// Small numeric helpers used across the solver: the scalar product with the
// cell metric (superspace indices folded by the q-vectors), sin(theta)/lambda,
// phase angles, integer wrapping, the odometer over integer boxes, selection
// and sorting, the job's random numbers, least common multiples and decimal
// fractions. multsc and sinthl read rdim, g, gi and qvec of qx_module; the
// random routines drive the job's one generator, kept here.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/matrices.h"

namespace qx {

// flag 0: x g y over the first rdim components; otherwise x and y are folded
// into three-dimensional reciprocal space and multiplied with gi.
float multsc(const RVector& x, const RVector& y, int n, int flag);
float sinthl(const RVector& h);

float phase(float a, float b);
// |a + ib|: the plain root of the sum of squares where that sum holds in
// single precision, hypot where it would overflow (amplitudes beyond 1.8e19,
// a map in other units) or lose its digits below the normal range
// (amplitudes below 1e-19).
inline float amplitude(float a, float b) {
  const float s = a * a + b * b;
  if (s >= std::numeric_limits<float>::min() && s <= std::numeric_limits<float>::max()) return std::sqrt(s);
  if (a == 0.0f && b == 0.0f) return 0.0f;
  return static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
}
double dphase(double a, double b);

// x wrapped into [low, high); high must exceed low.
int imaptorange(int x, int low, int high);

// Steps idx to the next point of the box low..high, axes in the sequence of
// order (0-based axis numbers, order[0] fastest); false once the box is
// exhausted, idx then back at low.
bool nextcoo(int n, const IVector& low, const IVector& high, IVector& idx, const IVector& order);

// The axis order 0, 1, ..., n-1 of an odometer whose first axis runs fastest.
IVector identityorder(int n);

// k-th smallest (1-based) of arr[0..n-1]; arr is rearranged so that arr[k-1]
// holds it, nothing before it larger and nothing after it smaller.
float select(int k, int n, std::vector<float>& arr);
// arr[0..n-1] sorted ascending.
void heap(int n, std::vector<float>& arr);

// The job's uniform generator: a job starts with a default-constructed one
// until my_srand seeds it.
void my_srand(int32_t seed);
float my_rand();
int32_t getseedfromtime();
// The seed of a time of day written as hhmmss.sss.
int32_t timeseed(std::string_view hhmmss);

// Least common multiple of entries >= 1.
int lcm(const IVector& v);
// x as the fraction num/den (denominators found within 0.001).
void dectofraction(float x, int& num, int& den);
void removespaces(std::string& s);
// x shifted by whole units into (-tol, 1 - tol).
float from0to1_old(float x, float tol);
// The power of two that brings amplitudes of the given magnitude (the
// largest, or a bound of it) to the range of ordinary densities, where
// single precision holds their squares and sums of products and the small
// thresholds of the calculations mean "nearly zero": 1 when the magnitude
// lies in that range already (or is 0, or not finite); otherwise the
// factor that takes it into [64, 128). Scaling by it is exact.
double workingscale(double magnitude);
// Every value times f, formed in double precision.
void scalevalues(std::span<float> values, double f);
// Brings a density to its working scale, judged from the sum of its
// |values|, which bounds every amplitude of its transform; the factor
// applied.
double toworkingscale(std::span<float> rho);

// x without its whole units when it lies too far from the cell for stepping
// by 1; stops the job, naming routine, when x is not finite.
float dropwholeunits(float x, const char* routine);

}  // namespace qx
