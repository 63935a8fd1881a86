/*
 * Gives a confidence interval for the mean of exponentially distributed cycle counts through
 * chi-square quantiles. chiinv finds each quantile by bisection on chisqcum, which evaluates the
 * regularised incomplete gamma function P(nu/2, x/2) by gser or by the complement of gcf. Any of
 * these stops the job when its iteration fails to converge.
 */
#include "engine/confidence_interval.h"

#include <cmath>

#include "driver/base/messages.h"

namespace qx {

namespace {
constexpr int itmax = 1000;
constexpr float eps = 3e-7f;
constexpr float fpmin = 1e-30f;
}  // namespace

float gammln(float xx) {
  static constexpr double cof[6] = {76.18009172947146,     -86.50532032941677,
                                    24.01409824083091,     -1.231739572450155,
                                    0.1208650973866179e-2, -0.5395239384953e-5};
  const double x = xx;
  const double t = x + 5.5;
  double s = 1.000000000190015;
  for (int j = 0; j < 6; ++j) s += cof[j] / (x + j + 1);
  return static_cast<float>((x + 0.5) * std::log(t) - t + std::log(2.5066282746310005 * s / x));
}

// The series multiplies each term by x/(a+n) and sums until a term falls below eps of the sum; x =
// 0 gives P = 0 without the series.
void gser(float& gamser, float a, float x, float& gln) {
  gln = gammln(a);
  if (x <= 0.0f) {
    if (x < 0.0f) stopprogram("x < 0 in gser");
    gamser = 0.0f;
    return;
  }
  float ap = a;
  float del = 1.0f / a;
  float sum = del;
  for (int n = 1; n <= itmax; ++n) {
    ap += 1.0f;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * eps) {
      gamser = sum * std::exp(-x + a * std::log(x) - gln);
      return;
    }
  }
  stopprogram("a too large, ITMAX too small in gser");
}

// The continued fraction is built from the ratios c and d; each is held away from zero by fpmin,
// so a vanishing denominator never divides by zero.
void gcf(float& gammcf, float a, float x, float& gln) {
  gln = gammln(a);
  float b = x + 1.0f - a;
  float c = 1.0f / fpmin;
  float d = 1.0f / b;
  float h = d;
  for (int i = 1; i <= itmax; ++i) {
    const float an = -static_cast<float>(i) * (static_cast<float>(i) - a);
    b += 2.0f;
    d = an * d + b;
    if (std::fabs(d) < fpmin) d = fpmin;
    c = b + an / c;
    if (std::fabs(c) < fpmin) c = fpmin;
    d = 1.0f / d;
    const float del = d * c;
    h *= del;
    if (std::fabs(del - 1.0f) < eps) {
      gammcf = std::exp(-x + a * std::log(x) - gln) * h;
      return;
    }
  }
  stopprogram("a too large, ITMAX too small in gcf");
}

float chisqcum(float nu, float x) {
  const float a = 0.5f * nu;
  const float hx = 0.5f * x;
  float value = 0.0f;
  float gln = 0.0f;
  // The series serves below a + 1 and the continued fraction above it; for example, nu = 4 and x =
  // 3 give a = 2 and hx = 1.5 < 3, so the series is used.
  if (hx < a + 1.0f) {
    gser(value, a, hx, gln);
    return value;
  }
  gcf(value, a, hx, gln);
  return 1.0f - value;
}

float chiinv(float nu, float p) {
  float lo = 0.0f;
  float hi = 0.0f;
  // The bracket starts at [nu/10, nu] or [nu, 5 nu] and is then widened until chisqcum(nu, lo) <=
  // p <= chisqcum(nu, hi).
  if (p < 0.5f) {
    hi = nu;
    lo = nu / 10.0f;
  } else {
    lo = nu;
    hi = 5.0f * nu;
  }
  while (chisqcum(nu, hi) < p) hi *= 2.0f;
  while (chisqcum(nu, lo) > p) lo *= 0.5f;
  for (int k = 0; k < 1001; ++k) {
    const float mid = 0.5f * (lo + hi);
    const float cum = chisqcum(nu, mid);
    if (cum > p)
      hi = mid;
    else
      lo = mid;
    if (std::fabs(cum - p) < eps) break;
  }
  return 0.5f * (lo + hi);
}

// For example, alpha = 0.05 and n = 10 give nu = 20; the 0.975 quantile lies above the 0.025 one,
// so lower < upper.
void betaconfidence(float mean, int n, float alpha, float& lower, float& upper) {
  const float nu = 2.0f * static_cast<float>(n);
  lower = nu * mean / chiinv(nu, 1.0f - 0.5f * alpha);
  upper = nu * mean / chiinv(nu, 0.5f * alpha);
}

}  // namespace qx
