#include "symsearch/origin_shift.h"

#include <cmath>
#include <vector>

#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

constexpr double pif = 3.1415927f;  // pi as a 32-bit real
constexpr double twopif = 2.0 * pif;
constexpr float zeroamp = 0.00001f;

// True when the centering of the lattice forbids reflection h: h.c is not
// integral for some centering vector c.
bool extinct(const std::vector<int>& h, int n) {
  const auto& m = qx_module;
  for (int k = 0; k < m.ncenter; ++k) {
    double hc = 0.0;
    for (int i = 0; i < n; ++i) hc += h[i] * static_cast<double>(m.center(i, k));
    if (std::abs(hc - std::round(hc)) > 0.001) return true;
  }
  return false;
}

}  // namespace

void shiftoraverage(const RVector& x, int mode) {
  auto& m = qx_module;
  const int n = m.sdim;

  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[j];
    const SfLocation loc = arraylocationsf(r.indices);
    const double phi = dphase(m.sf[loc.position], loc.friedel * m.sf[loc.position + 1]);
    double hx = 0.0;
    for (int i = 0; i < n; ++i) hx += r.indices[i] * static_cast<double>(x[i]);
    const double ph = phi - twopif * hx;
    r.curra = static_cast<float>(r.obsamp * std::cos(ph));
    r.currb = static_cast<float>(r.obsamp * std::sin(ph));
  }
  memrefl2sf();

  if (mode != shiftonly) {
    // The inverse matrices once: the image of h under operation k is
    // h R_k^-1, with the phase h R_k^-1 . t_k added.
    std::vector<IMatrix> rinv;
    for (int k = 0; k < m.nsymprim; ++k) {
      const RMatrix ri = iinvert(rotation(m.smop[k]));
      IMatrix r(n, n);
      for (int i = 0; i < n; ++i)
        for (int v = 0; v < n; ++v) r(i, v) = static_cast<int>(std::round(ri(i, v)));
      rinv.push_back(std::move(r));
    }

    // Every entry reads its images from sf as shifted, never from an
    // already averaged neighbour; sf is refreshed once at the end.
    std::vector<int> hp(n);
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      auto& r = m.memrefl[j];
      if (extinct(r.indices, n)) {
        r.curra = r.currb = r.curramp = 0.0f;
        continue;
      }
      int nimages = 0;
      double ampsum = 0.0, ucos = 0.0, usin = 0.0, vre = 0.0, vim = 0.0;
      for (int k = 0; k < m.nsymprim; ++k) {
        double u = 0.0;
        for (int v = 0; v < n; ++v) {
          int s = 0;
          for (int i = 0; i < n; ++i) s += r.indices[i] * rinv[k](i, v);
          hp[v] = s;
          u += s * static_cast<double>(m.smop[k].t[v]);
        }
        const SfLocation loc = arraylocationsf(hp);
        const float a = m.sf[loc.position];
        const float b = loc.friedel * m.sf[loc.position + 1];
        const double amp = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
        if (amp <= zeroamp) continue;
        const double e = dphase(a, b) + twopif * (u - std::trunc(u));
        ++nimages;
        ampsum += amp;
        ucos += std::cos(e);
        usin += std::sin(e);
        vre += amp * std::cos(e);
        vim += amp * std::sin(e);
      }
      // Images whose phases cancel carry no phase.
      if (std::abs(ucos) < zeroamp && std::abs(usin) < zeroamp) {
        r.curra = r.currb = r.curramp = 0.0f;
      } else if (mode == averagephases) {
        const double ph = dphase(ucos, usin);
        r.curra = static_cast<float>(ampsum / nimages * std::cos(ph));
        r.currb = static_cast<float>(ampsum / nimages * std::sin(ph));
      } else {
        r.curra = static_cast<float>(vre / nimages);
        r.currb = static_cast<float>(vim / nimages);
        r.curramp = amplitude(r.curra, r.currb);
      }
    }
    memrefl2sf();
  }
  sf2refl();
}

}  // namespace qx
