/*
 * Small numeric helpers for the symmetry code. multsc takes the cell metric (g, or gi with the
 * q-vectors) from qx_module; it pads both vectors to rdim, folds any satellite indices into the
 * main reflection and forms x·M·y with two multm products; sinthl builds on it. The random
 * routines share one mt19937 held in kept state. my_srand replaces that generator, and
 * getseedfromtime turns the clock into a seed through timeseed. dectofraction searches by
 * mediants, and workingscale picks a power-of-two factor that toworkingscale then applies.
 */
#include "symmetry/numeric.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>
#include <string>

#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/kept_state.h"

namespace qx {

float multsc(const RVector& x, const RVector& y, int n, int flag) {
  const QxModule& q = qx_module;
  const int rdim = q.rdim;
  // Copies are cut to min(rdim, n) and padded with zeros, so n below rdim leaves a zero tail, and
  // with flag 0 components beyond rdim are ignored.
  RVector xs(x.begin(), x.begin() + std::min<int>(rdim, n));
  RVector ys(y.begin(), y.begin() + std::min<int>(rdim, n));
  xs.resize(static_cast<size_t>(rdim), 0.0f);
  ys.resize(static_cast<size_t>(rdim), 0.0f);
  const RMatrix* metric = flag != 0 ? &q.gi : &q.g;
  // qvec must have a column for each satellite index n - rdim that the fold below reads.
  if (metric->rows != rdim || metric->cols != rdim || (flag != 0 && n > rdim && q.qvec.cols < n - rdim))
    stopprogram("Error in multsc: the metric of the cell has not been set up.");
  if (flag != 0) {
    // Satellite indices contribute their q-vectors to the main reflection.
    for (int k = 0; k < n - rdim; ++k)
      for (int i = 0; i < rdim; ++i) {
        xs[i] += x[rdim + k] * q.qvec(i, k);
        ys[i] += y[rdim + k] * q.qvec(i, k);
      }
  }
  RVector xm(static_cast<size_t>(rdim));
  // First the row vector xs times the metric, then that result times ys, giving one scalar.
  multm(xs.data(), metric->a.data(), xm.data(), 1, rdim, rdim);
  float s = 0;
  multm(xm.data(), ys.data(), &s, 1, rdim, 1);
  return s;
}

// The reciprocal metric gives |h*|², and sin(theta)/lambda is half its root.
float sinthl(const RVector& h) { return std::sqrt(multsc(h, h, qx_module.sdim, 1)) * 0.5f; }

float phase(float a, float b) { return std::atan2(b, a); }

double dphase(double a, double b) {
  const double c = std::sqrt(a * a + b * b);
  if (c <= 0.000001) return 0.0;
  // The clamp keeps rounding of a/c just past ±1 out of acos's NaN domain. For example a = 0, b =
  // -1 gives c = 1, acos(0) = pi/2, and the sign of b makes it -pi/2.
  const double p = std::acos(std::clamp(a / c, -1.0, 1.0));
  return b < 0 ? -p : p;
}

int imaptorange(int x, int low, int high) {
  if (high <= low)
    stopprogram("Error in imaptorange: empty range [" + std::to_string(low) + ", " +
                std::to_string(high) + ").");
  // Same result as adding or subtracting the width until x lies inside.
  const long long width = static_cast<long long>(high) - low;
  // The width is held as long long so high - low cannot overflow. For example x = -1 in [0, 3)
  // gives -1 % 3 = -1, then 2.
  long long r = (static_cast<long long>(x) - low) % width;
  if (r < 0) r += width;
  return static_cast<int>(low + r);
}

IVector identityorder(int n) {
  IVector order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  return order;
}

bool nextcoo(int n, const IVector& low, const IVector& high, IVector& idx, const IVector& order) {
  for (int k = 0; k < n; ++k) {
    const int a = order[k];
    // The axis order[k] steps up. Past its high it resets to low and the carry passes to the next
    // axis. With low 0, high 1 and n = 2: (0,0), (1,0), (0,1), (1,1), then false.
    if (++idx[a] <= high[a]) return true;
    idx[a] = low[a];
  }
  return false;
}

namespace {

// Ascending order that puts NaN last, so that sorting stays well defined.
bool floatless(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

}  // namespace

float select(int k, int n, std::vector<float>& arr) {
  if (n < 1 || k < 1 || k > n || static_cast<size_t>(n) > arr.size())
    stopprogram("Error in select: element " + std::to_string(k) + " of " + std::to_string(n) +
                " requested.");
  std::nth_element(arr.begin(), arr.begin() + (k - 1), arr.begin() + n, floatless);
  return arr[k - 1];
}

void heap(int n, std::vector<float>& arr) {
  if (n <= 1) return;
  // n is clamped so a count beyond arr's size cannot read past the end.
  n = std::min<int>(n, static_cast<int>(arr.size()));
  std::sort(arr.begin(), arr.begin() + n, floatless);
}

namespace {

// mt19937's sequence is fixed by the standard, so a seed repeats a run on
// every machine.
struct RandomNumbers {
  std::mt19937 randgen;
};

std::mt19937& randgen() { return keptstate<RandomNumbers>().randgen; }

}  // namespace

void my_srand(int32_t seed) {
  randgen() = std::mt19937{};
  randgen().seed(static_cast<uint32_t>(seed));
}

float my_rand() {
  // The top 24 bits of one draw, scaled exactly into [0, 1): a float sequence
  // fixed by the seed alone (the standard's distributions are not).
  std::mt19937& gen = randgen();
  // gen() gives 32 bits, and >> 8 leaves at most 2^24 - 1. Times 2^-24 this is below 1 and exact
  // in a float.
  return static_cast<float>(gen() >> 8) * 0x1p-24f;
}

int32_t timeseed(std::string_view hhmmss) {
  const std::string text(hhmmss);
  const float t = std::strtof(text.c_str(), nullptr);
  // For example "000102.500" gives 102.5, times 1000 is 102500.
  const float scaled = t * 1000.0f;
  return static_cast<int32_t>(std::lround(scaled));
}

int32_t getseedfromtime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[16];
  // "hhmmss.sss" is ten characters plus the terminator, inside the 16 bytes.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return timeseed(buf);
}

int lcm(const IVector& v) {
  if (v.empty()) stopprogram("Error in lcm: no numbers given.");
  long long l = 1;
  for (const int e : v) {
    if (e < 1) stopprogram("Error in lcm: the number " + std::to_string(e) + " is not positive.");
    // Both operands stay at or below INT_MAX, so their lcm fits in long long. The check after each
    // step stops before any overflow. For example {4, 6} gives 1, 4, 12.
    l = std::lcm(l, static_cast<long long>(e));
    if (l > INT_MAX) stopprogram("Error in lcm: the least common multiple is too large.");
  }
  return static_cast<int>(l);
}

void dectofraction(float x, int& num, int& den) {
  if (!std::isfinite(x) || std::fabs(x) >= 2147483647.0f)
    stopprogram("Error in dectofraction: the value cannot be written as a fraction.");
  float b = std::fabs(x);
  const int c = static_cast<int>(b);  // integer part, toward zero
  b = std::fabs(b - static_cast<float>(c));
  int ln = 0, ld = 1, un = 1, ud = 1;
  // Within 0.001 the mediants reach b after at most about 1000 steps.
  for (int step = 0;; ++step) {
    if (std::fabs(static_cast<float>(ln) / static_cast<float>(ld) - b) < 0.001f) {
      num = ln;
      den = ld;
      break;
    }
    if (std::fabs(static_cast<float>(un) / static_cast<float>(ud) - b) < 0.001f) {
      num = un;
      den = ud;
      break;
    }
    if (step > 100000) stopprogram("Error in dectofraction: no fraction found.");
    const int mn = ln + un, md = ld + ud;
    if (b < static_cast<float>(mn) / static_cast<float>(md)) {
      un = mn;
      ud = md;
    } else {
      ln = mn;
      ld = md;
    }
  }
  // The integer part goes back in, and then the sign. For example x = -2.25 gives c = 2, 1/4,
  // whole 9, num = -9, den = 4.
  const long long whole = static_cast<long long>(c) * den + num;
  if (whole > INT_MAX) stopprogram("Error in dectofraction: the numerator is too large.");
  num = static_cast<int>(x < 0 ? -whole : whole);
}

double workingscale(double magnitude) {
  // exponents of two: the ordinary range and the place a scaled magnitude takes
  constexpr int lowest = -10, highest = 40, target = 6;
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return 1.0;
  int e = 0;
  std::frexp(magnitude, &e);  // magnitude in [2^(e-1), 2^e)
  if (e - 1 >= lowest && e <= highest) return 1.0;
  // For example 1e-6 gives e = -19, below the range, so the factor is 2^26. That brings it to
  // about 67, inside [64, 128).
  return std::ldexp(1.0, target + 1 - e);
}

void scalevalues(std::span<float> values, double f) {
  if (f == 1.0) return;
  for (float& v : values) v = static_cast<float>(static_cast<double>(v) * f);
}

double toworkingscale(std::span<float> rho) {
  double sum = 0.0;
  for (const float v : rho)
    if (std::isfinite(v)) sum += std::fabs(static_cast<double>(v));
  const double f = workingscale(sum);
  scalevalues(rho, f);
  return f;
}

void removespaces(std::string& s) { std::erase(s, ' '); }

float dropwholeunits(float x, const char* routine) {
  if (!std::isfinite(x)) stopprogram(std::string("Error in ") + routine + ": a value is not finite.");
  // Far from the cell whole steps of 1 no longer change a 32-bit real (and
  // would take long): remove the whole units at once.
  if (std::fabs(x) > 1.0e6f) x = static_cast<float>(x - std::floor(static_cast<double>(x)));
  return x;
}

float from0to1_old(float x, float tol) {
  x = dropwholeunits(x, "from0to1_old");
  while (!(x > -tol)) x += 1.0f;
  while (!(x < 1.0f - tol)) x -= 1.0f;
  return x;
}

}  // namespace qx
