/*
 * Correlation maps and phase agreement between the current reflections and their symmetry images,
 * all read from and written to qx_module. genpatterson pairs each reflection with the value of sf
 * at its image, writes the products back into sf and transforms them into rho. CoincidenceTerms
 * collects, once per selector, everything about the compared phase pairs that does not depend on
 * the trial shift, so that value can be evaluated cheaply at many shifts. coincidencers makes a
 * one-off evaluation, and deriv1 and deriv2 reuse one terms object for numerical derivatives.
 */
#include "symsearch/correlation_maps.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"

namespace qx {

namespace {

constexpr double twopi = 2.0 * std::numbers::pi;

// Operations are numbered from 1; any number outside smop stops the program.
const SymOp& operation(int k) {
  const auto& smop = qx_module.smop;
  if (k < 1 || k > static_cast<int>(smop.size()))
    stopprogram("Error, operation " + std::to_string(k) +
                " of the symmetry search does not exist. Internal error of the program, please contact author.");
  return smop[k - 1];
}

// h' = h R, the indices of the image of reflection h.
void imageindices(const std::vector<int>& h, const SymOp& op, std::vector<int>& hp) {
  const int n = op.n();
  for (int v = 0; v < n; ++v) {
    int s = 0;
    for (int i = 0; i < n; ++i) s += h[i] * op.at(i, v);
    hp[v] = s;
  }
}

}  // namespace

void genpatterson(int op) {
  auto& m = qx_module;
  const int n = m.sdim;
  const SymOp& o = operation(op == -1 ? 1 : op);
  const bool identity = op == -1;
  const float hs = identity ? -1.0f : 1.0f;

  // The products are buffered because sf is read at the image locations, and writing sf in place
  // would overwrite values still to be read.
  std::vector<std::complex<float>> c(static_cast<size_t>(m.mendf - m.mstartf + 1));
  std::vector<int> hp(n);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[j];
    if (identity)
      hp.assign(r.indices.begin(), r.indices.begin() + n);
    else
      imageindices(r.indices, o, hp);
    const SfLocation loc = arraylocationsf(hp);
    const float sre = m.sf[loc.position];
    const float sim = m.sf[loc.position + 1];
    double ht = 0.0;
    for (int i = 0; i < n; ++i) ht += r.indices[i] * static_cast<double>(o.t[i]);
    // The stored phase flipped by friedel when the image lies at its Friedel mate, less 2 pi h.t
    // for the translation.
    const double a = loc.friedel * std::atan2(sim, sre) - twopi * ht;
    const double g = std::sqrt(static_cast<double>(sre) * sre + static_cast<double>(sim) * sim);
    const double gre = g * std::cos(a), gim = g * std::sin(a);
    // G times the conjugate of (A + i hs B): the image against the reflection.
    c[j - m.mstartf] = {static_cast<float>(gre * r.curra + hs * gim * r.currb),
                        static_cast<float>(gim * r.curra - hs * gre * r.currb)};
  }

  // Only the reflections' own positions are nonzero before the transform into rho.
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const int p = m.memrefl[j].position;
    m.sf[p] = c[j - m.mstartf].real();
    m.sf[p + 1] = c[j - m.mstartf].imag();
  }
  fft(m.sf2rho);
}

CoincidenceTerms::CoincidenceTerms(int sel) {
  const auto& m = qx_module;
  n_ = m.sdim;
  formula_ = m.coinccode;

  // allprimitive compares operations 2 to nsymprim. A positive sel compares that operation alone.
  // Negative selectors use operation 1 unshifted, and invertedimage negates B, which conjugates
  // the reflection's phase.
  int first = 0, last = -1;  // 1-based operations compared
  if (sel == allprimitive) {
    first = 2;
    last = m.nsymprim;
  } else if (sel > 0) {
    first = last = sel;
  } else {
    first = last = 1;
  }
  const bool shifted = sel >= 0;
  const float sigma = sel == invertedimage ? -1.0f : 1.0f;

  // F(000) at mstartf is skipped, and missing reflections are skipped later, so this is only an
  // upper bound for reserve.
  const size_t nterms = static_cast<size_t>(std::max(0, last - first + 1)) *
                        static_cast<size_t>(std::max(0, m.mendf - m.mstartf));
  g_.reserve(nterms * n_);
  d0_.reserve(nterms);
  weight_.reserve(nterms);

  std::vector<int> hp(n_);
  for (int k = first; k <= last; ++k) {
    const SymOp& o = operation(k);
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[j];
      if (r.code == ReflectionCode::missing) continue;  // missing: no phase to compare
      if (shifted)
        imageindices(r.indices, o, hp);
      else
        hp.assign(r.indices.begin(), r.indices.begin() + n_);
      const SfLocation loc = arraylocationsf(hp);
      const double phiimage = std::atan2(loc.friedel * m.sf[loc.position + 1], m.sf[loc.position]);
      const double phi = std::atan2(sigma * r.currb, r.curra);
      // d = h.(x - R x - t) + (phi' - phi) / 2 pi, or h.x + ... for the
      // identity; g is the part that multiplies x.
      double d0 = (phiimage - phi) / twopi;
      for (int v = 0; v < n_; ++v) {
        if (shifted) {
          // For a shifted comparison g = h - h', so the shift enters as (h - hR).x.
          g_.push_back(r.indices[v] - hp[v]);
          d0 -= r.indices[v] * static_cast<double>(o.t[v]);
        } else {
          g_.push_back(r.indices[v]);
        }
      }
      d0_.push_back(d0);
      // Weight is the squared current amplitude.
      weight_.push_back(static_cast<double>(r.curramp) * r.curramp);
    }
  }
}

double CoincidenceTerms::value(const std::vector<double>& x) const {
  constexpr double noinformation = 100.0;
  const size_t nterms = d0_.size();
  if (nterms == 0) return noinformation;
  const double* g = g_.data();

  // Phase difference in cycles, folded into [-0.5, 0.5]; exactly half a
  // cycle stays where it is.
  auto difference = [&](size_t t) {
    double d = d0_[t];
    for (int v = 0; v < n_; ++v) d += g[t * n_ + v] * x[v];
    // Folding examples: 1.7 becomes 0.7 and then -0.3; -1.7 becomes -0.7 and then 0.3; 0.5 is
    // kept.
    d -= std::trunc(d);
    if (d > 0.5)
      d -= 1.0;
    else if (d < -0.5)
      d += 1.0;
    return d;
  };

  if (formula_ != QxModule::coinccorrelation) {
    // Weighted mean square phase difference; random phases give 1/12.
    double sx = 0.0, sxd2 = 0.0;
    for (size_t t = 0; t < nterms; ++t) {
      const double d = difference(t);
      sx += weight_[t];
      sxd2 += weight_[t] * d * d;
    }
    if (!(sx > 0.0)) return noinformation;
    // 1/12 is the mean square of a difference spread evenly over [-0.5, 0.5], so random phases
    // score about 100 and perfect agreement 0.
    return 100.0 * (sxd2 / sx) / static_cast<double>(0.0833333f);
  }

  // Correlation between X = w^2 and Y = 2 X (1 + cos 2 pi d), against the
  // correlation that random phase differences give.
  double sx = 0.0, sxc = 0.0, sx2c = 0.0, sx2 = 0.0, sx2cc = 0.0;
  for (size_t t = 0; t < nterms; ++t) {
    const double c = std::cos(twopi * difference(t));
    const double w = weight_[t];
    sx += w;
    sxc += w * c;
    sx2c += w * w * c;
    sx2 += w * w;
    sx2cc += w * w * (1.0 + c) * (1.0 + c);
  }
  const double nt = static_cast<double>(nterms);
  const double a = sx / nt, mm = sx2 / nt;
  const double b = 2.0 * (sxc + sx) / nt, g2 = 2.0 * (sx2c + sx2) / nt;
  const double e = 4.0 * sx2cc / nt;
  const double varx = mm - a * a, vary = e - b * b, randomvar = 1.5 * mm - a * a;
  // Equal weights (or a single term) leave both correlations undefined.
  if (!(varx > 0.0) || !(vary > 0.0) || !(randomvar > 0.0)) return noinformation;
  const double rho = (g2 - a * b) / std::sqrt(varx * vary);
  // k is the correlation that random phase differences would give. The score maps rho = 1 to 0 and
  // rho = k to 100.
  const double k = std::sqrt(varx / randomvar);
  // A random correlation of 1 or more leaves no range to scale by.
  if (!(1.0 - k > 0.0)) return noinformation;
  const double v = 100.0 * (1.0 - rho) / (1.0 - k);
  return std::isfinite(v) ? v : noinformation;
}

float coincidencers(int sel, const RVector& x) {
  return static_cast<float>(CoincidenceTerms(sel).value(x));
}

namespace {

// A hundredth of a voxel in fractional coordinates; with nvox[k] = 64 the step is 0.00015625.
double voxelstep(int k) { return 0.01 / qx_module.nvox[k]; }

}  // namespace

double deriv1(const CoincidenceTerms& terms, const std::vector<double>& x, int k) {
  const double step = voxelstep(k);
  std::vector<double> y = x;
  y[k] = x[k] + step;
  const double up = terms.value(y);
  y[k] = x[k] - step;
  const double down = terms.value(y);
  return (up - down) / (2.0 * step);
}

// The gradient along l is taken at x[k] - sk and x[k] + sk and then differenced along k. When k
// equals l, the samples fall at x - 2s, x and x + 2s.
double deriv2(const CoincidenceTerms& terms, const std::vector<double>& x, int k, int l) {
  const double sk = voxelstep(k), sl = voxelstep(l);
  double g[2];
  std::vector<double> y;
  for (int s = 0; s < 2; ++s) {
    y = x;
    y[k] += s == 0 ? -sk : sk;
    const double base = y[l];
    y[l] = base + sl;
    const double up = terms.value(y);
    y[l] = base - sl;
    const double down = terms.value(y);
    g[s] = (up - down) / (2.0 * sl);
  }
  return (g[1] - g[0]) / (2.0 * sk);
}

}  // namespace qx
