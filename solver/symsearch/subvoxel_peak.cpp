/*
 * Locates a density maximum to a fraction of a voxel. getpeak starts cprefine at the grid point.
 * cprefine copies a peakbox-wide cube of rho around that point into srho once. It then asks
 * rhoatpoint again and again for the gradient and second derivatives of the spline interpolant at
 * x, and moves x by damped Newton steps. rhoatpoint reduces the cube one axis at a time through
 * spline and splint. On success, getpeak refills srho around the refined point to read the height.
 */
#include "symsearch/subvoxel_peak.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symmetry/numeric.h"
#include "symsearch/newton_step.h"

namespace qx {

size_t peakboxsize(int n) {
  size_t s = 1;
  for (int i = 0; i < n; ++i) s *= peakbox;
  return s;
}

IVector boxstart(const RVector& x) {
  IVector start(x.size());
  // Adding 3.5 rounds to the nearest voxel and adds half the box (3) before 6 is taken off. For
  // example, x = 10.2 gives floor(13.7) - 6 = 7, a box from 7 to 13 around 10, and x = 10.5 gives
  // 8.
  for (size_t i = 0; i < x.size(); ++i)
    start[i] = static_cast<int>(std::floor(x[i] + 3.5f)) - (peakbox - 1);
  return start;
}

void fillrhocut(const IVector& order, const IVector& start) {
  auto& m = qx_module;
  const int n = static_cast<int>(start.size());
  m.srho.resize(peakboxsize(n));
  IVector high(n), idx = start;
  for (int i = 0; i < n; ++i) high[i] = start[i] + peakbox - 1;
  size_t k = 0;
  do {
    // Values reach srho in the order nextcoo visits the indices, so order fixes the layout that
    // rhoatpoint reads.
    m.srho[k++] = m.rho[arraylocation(idx)];
  } while (nextcoo(n, start, high, idx, order));
}

void spline(const std::vector<double>& xa, const std::vector<double>& ya, int n,
            std::vector<double>& y2) {
  std::vector<double> u(n, 0.0);
  // Zero second derivatives at both ends make the spline natural. This loop eliminates the
  // tridiagonal system forward, and the last loop substitutes back into y2.
  y2[0] = 0.0;
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (xa[i] - xa[i - 1]) / (xa[i + 1] - xa[i - 1]);
    const double p = sig * y2[i - 1] + 2.0;
    y2[i] = (sig - 1.0) / p;
    u[i] = (6.0 * ((ya[i + 1] - ya[i]) / (xa[i + 1] - xa[i]) - (ya[i] - ya[i - 1]) / (xa[i] - xa[i - 1])) /
                (xa[i + 1] - xa[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  y2[n - 1] = 0.0;
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

void splint(const std::vector<double>& xa, const std::vector<double>& ya,
            const std::vector<double>& y2, int n, double x, double r[3]) {
  // Abscissae one unit apart: the interval follows from x directly. Kept
  // inside the table, so a point off the box extrapolates its end piece.
  int klo = static_cast<int>(std::trunc(x - xa[0] + n)) - n;
  // Adding n before truncating makes trunc act as floor for points down to n below xa[0]. For
  // example, x - xa[0] = -0.3 with n = 7 gives trunc(6.7) - 7 = -1, which is clamped to 0.
  klo = std::clamp(klo, 0, n - 2);
  const int khi = klo + 1;
  const double a = xa[khi] - x;
  const double b = x - xa[klo];
  // With unit spacing, a + b = 1 and the interval width drops out; r[1] and r[2] are the
  // derivatives of r[0] in x.
  r[0] = a * ya[klo] + b * ya[khi] + ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) / 6.0;
  r[1] = ya[khi] - ya[klo] + ((1.0 - 3.0 * a * a) * y2[klo] + (3.0 * b * b - 1.0) * y2[khi]) / 6.0;
  r[2] = a * y2[klo] + b * y2[khi];
}

double rhoatpoint(int n, int m, const IVector& deriv, const IVector& order, const RVector& x,
                  const IVector& start, const std::vector<float>& box, std::vector<double>& ya,
                  std::vector<double>& y2) {
  std::vector<double> w(box.begin(), box.begin() + static_cast<std::ptrdiff_t>(peakboxsize(n)));
  std::vector<double> xa(m);
  size_t left = w.size();
  // One axis per pass: each run of m values along the axis becomes one
  // value (or derivative) at x, and the next axis runs fastest.
  for (int p = 0; p < n; ++p) {
    const int a = order[p];
    for (int k = 0; k < m; ++k) xa[k] = start[a] + k;
    for (size_t g = 0; g < left / m; ++g) {
      for (int k = 0; k < m; ++k) ya[k] = w[g * m + k];
      spline(xa, ya, m, y2);
      double r[3];
      splint(xa, ya, y2, m, x[a], r);
      // w[g] is overwritten only after its group w[g*m] to w[g*m+m-1] has been read, and g never
      // exceeds g*m. For n = 3 and m = 7, the 343 values shrink to 49, then 7, then 1.
      w[g] = r[deriv[a]];
    }
    left /= m;
  }
  return w[0];
}

bool cprefine(RVector& x) {
  const int n = static_cast<int>(x.size());
  constexpr int maxsteps = 20;
  constexpr double longeststep = 0.5;  // voxels
  constexpr double maxdrift = 1.0;     // voxels from the start
  constexpr double converged = 1e-5;

  NewtonWork work(n);
  auto& h = work.h;
  auto& gr = work.gr;
  auto& d = work.step;
  std::vector<double> ya(peakbox), y2(peakbox);

  // The box is not recentred during the search; the one-voxel drift limit keeps x inside its seven
  // voxels.
  const IVector start = boxstart(x);  // fixed for the whole search
  const IVector order = identityorder(n);
  const RVector x0 = x;
  fillrhocut(order, start);
  const auto& box = qx_module.srho;

  double w = 1.0, s1 = 0.0, s2 = 0.0;
  bool ok = false;
  IVector deriv(n);
  for (int iter = 1;; ++iter) {
    ok = true;
    if (iter > maxsteps) {
      ok = false;
      break;
    }
    for (int i = 0; i < n; ++i) {
      std::fill(deriv.begin(), deriv.end(), 0);
      deriv[i] = 1;
      gr[i] = rhoatpoint(n, peakbox, deriv, order, x, start, box, ya, y2);
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        std::fill(deriv.begin(), deriv.end(), 0);
        ++deriv[i];
        ++deriv[j];
        h(i, j) = static_cast<float>(rhoatpoint(n, peakbox, deriv, order, x, start, box, ya, y2));
      }
    if (!newtonstep(work)) {
      ok = false;
      break;
    }
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += d[k] * d[k];
    s = std::sqrt(s);
    // The step length s is capped at longeststep. w halves when the latest shrink of s, s1 - s,
    // exceeds the one before, s2 - s1, and is never raised again. That test runs before s1 and s2
    // move on.
    const double scale = s > longeststep ? longeststep / s : 1.0;
    double drift = 0.0;
    for (int k = 0; k < n; ++k) {
      x[k] = static_cast<float>(x[k] - scale * w * d[k]);
      drift += (x[k] - x0[k]) * static_cast<double>(x[k] - x0[k]);
    }
    if (std::sqrt(drift) > maxdrift) ok = false;
    if (iter >= 3 && s1 - s > s2 - s1) w *= 0.5;
    if (!ok) break;
    s2 = s1;
    s1 = s;
    // Convergence is judged on the undamped, uncapped Newton step.
    if (s < converged) break;
  }
  return ok;
}

void getpeak(const IVector& ipos, RVector& fpos, float& height) {
  const int n = static_cast<int>(ipos.size());
  fpos.assign(ipos.begin(), ipos.end());
  // The refinement starts from the integer grid point itself.
  if (!cprefine(fpos)) {
    fpos.assign(n, nopeak);
    height = nopeak;
    return;
  }
  // The height from a box centred on the refined point.
  const IVector start = boxstart(fpos);
  const IVector order = identityorder(n);
  fillrhocut(order, start);
  std::vector<double> ya(peakbox), y2(peakbox);
  height = static_cast<float>(
      rhoatpoint(n, peakbox, IVector(n, 0), order, fpos, start, qx_module.srho, ya, y2));
}

}  // namespace qx
