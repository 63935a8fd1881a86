#include "symsearch/derive_centering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"
#include "symmetry/numeric.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// Sum over the components of the distance of a - b from the nearest lattice
// vector.
float periodicdistance(const RVector& a, const RVector& b) {
  float d = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    const float x = a[i] - b[i];
    d += std::fabs(x - std::nearbyint(x));
  }
  return d;
}

// True when no neighbour of voxel x holds a strictly larger value.
bool localmaximum(const IVector& x, float value) {
  const auto& m = qx_module;
  const int n = m.sdim;
  const IVector low(n, -1), high(n, 1);
  IVector d(low), y(n);
  const IVector order = identityorder(n);
  do {
    for (int i = 0; i < n; ++i) y[i] = x[i] + d[i];
    if (m.rho[arraylocation(y)] > value) return false;
  } while (nextcoo(n, low, high, d, order));
  return true;
}

// The part of the Patterson origin that the translation of grid point x
// explains: F(000) and every independent reflection whose phase the
// translation leaves unchanged, relative to the map's maximum.
float rratio(const IVector& x, float pmax) {
  const auto& m = qx_module;
  const double ntot = static_cast<double>(m.nvoxtot);
  const auto& f0 = m.memrefl[m.mstartf];
  double s = static_cast<double>(f0.curra) * f0.curra / ntot;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[j];
    if (!indepsfpos(r.indices, r.position)) continue;
    double hx = 0.0;
    for (int i = 0; i < m.sdim; ++i) hx += static_cast<double>(x[i]) * r.indices[i] / m.nvox[i];
    if (std::fabs(hx - std::nearbyint(hx)) >= 0.00001) continue;
    s += 2.0 * (static_cast<double>(r.curra) * r.curra + static_cast<double>(r.currb) * r.currb) / ntot;
  }
  return static_cast<float>(s / pmax);
}

void tableheader() {
  const int n = qx_module.sdim;
  std::string line(static_cast<size_t>(7 * n - 1), ' ');
  const size_t coord = static_cast<size_t>(std::max(1, (7 * n) / 2 - 5) - 1);
  line.replace(coord, std::string("Coordinates").size(), "Coordinates");
  line.resize(static_cast<size_t>(7 * n - 1), ' ');
  logline("Candidates for centering vectors:");
  logline(line + "   R-ratio  accepted?");
}

// The most translations, the zero vector among them, taken as lattice points.
constexpr size_t maxlatticepoints = 64;

// The lattice of a primitive cell: the zero vector alone.
void primitivelattice() {
  auto& s = qx_symsearch;
  const int n = qx_module.sdim;
  s.nguesscen = 1;
  s.guesscen = RMatrix(n, 1);
  s.guesscenmult = IMatrix(n, 1, 1);
}

// Whether the reflections that carry the density (F(000) aside) span every
// direction of reciprocal space; when they do not, the density is constant
// along some direction.
bool spanseverydirection() {
  const auto& m = qx_module;
  const int n = m.sdim;
  auto intensity = [](const ReflectionEntry& r) {
    return static_cast<double>(r.curra) * r.curra + static_cast<double>(r.currb) * r.currb;
  };
  double total = 0.0;
  for (int j = m.mstartf; j <= m.mendf; ++j) total += intensity(m.memrefl[j]);
  // Exact integer elimination: each basis row has its own leading column.
  std::vector<std::vector<int64_t>> basis;
  std::vector<int> lead;
  for (int j = m.mstartf + 1; j <= m.mendf && static_cast<int>(basis.size()) < n; ++j) {
    const auto& r = m.memrefl[j];
    // a reflection carries the density when it holds more of the Patterson
    // origin than rounding does
    if (!(intensity(r) > 1e-6 * total)) continue;
    std::vector<int64_t> v(r.indices.begin(), r.indices.begin() + n);
    for (size_t b = 0; b < basis.size(); ++b) {
      const int64_t f = v[lead[b]], g = basis[b][lead[b]];
      if (f == 0) continue;
      int64_t common = 0;
      for (int i = 0; i < n; ++i) {
        v[i] = v[i] * g - basis[b][i] * f;
        common = std::gcd(common, v[i]);
      }
      if (common > 1)
        for (int i = 0; i < n; ++i) v[i] /= common;
    }
    const auto nonzero = std::find_if(v.begin(), v.end(), [](int64_t x) { return x != 0; });
    if (nonzero == v.end()) continue;
    lead.push_back(static_cast<int>(nonzero - v.begin()));
    basis.push_back(v);
  }
  return static_cast<int>(basis.size()) == n;
}

}  // namespace

int integralmultiplier(float x) {
  for (int m = 1; m < 100000; ++m) {
    const float y = static_cast<float>(m) * x;
    if (std::fabs(y - std::nearbyint(y)) <= centeringtol) return m;
  }
  return 1;
}

void closecentering(std::vector<float>& ratios) {
  auto& s = qx_symsearch;
  const int n = s.guesscen.rows;
  auto closed = [&] {
    for (int i = 0; i < s.nguesscen; ++i)
      for (int j = 0; j < s.nguesscen; ++j) {
        RVector v(n);
        for (int k = 0; k < n; ++k) {
          v[k] = s.guesscen(k, i) + s.guesscen(k, j);
          v[k] -= std::trunc(v[k]);
        }
        bool found = false;
        for (int k = 0; k < s.nguesscen && !found; ++k)
          found = periodicdistance(v, s.guesscen.column(k)) < centeringtol;
        if (!found) return false;
      }
    return true;
  };
  while (s.nguesscen > 1 && !closed()) --s.nguesscen;
  s.guesscen.cols = s.nguesscen;
  s.guesscen.a.resize(static_cast<size_t>(n) * s.nguesscen);
  ratios.resize(static_cast<size_t>(s.nguesscen));
}

std::string_view findcenteringvectors() {
  auto& m = qx_module;
  auto& s = qx_symsearch;
  const int n = m.sdim;
  if (!spanseverydirection()) {
    primitivelattice();
    return "The density is flat or constant along some direction; no symmetry found.";
  }

  genpatterson(1);
  float pmax = -3.4028235e38f;
  for (int64_t v = 0; v < m.nvoxtot; ++v) pmax = std::max(pmax, m.rho[v]);
  if (m.expandedlog != 0) tableheader();

  std::vector<RVector> accepted;
  std::vector<float> ratios;
  IVector x(n);
  for (int64_t v = 0; v < m.nvoxtot; ++v) {
    const float value = m.rho[v];
    if (!(value > 0.75f * pmax)) continue;
    coordinates(static_cast<int>(v), x);
    if (!localmaximum(x, value)) continue;
    RVector t(n);
    for (int i = 0; i < n; ++i) t[i] = static_cast<float>(x[i]) / static_cast<float>(m.nvox[i]);
    const float ratio = rratio(x, pmax);
    const bool accept = ratio > 0.95f;
    if (m.expandedlog != 0) {
      logline(coordtext(t, "f7.4") + fortranformat("(f7.2)", {ratio}) + (accept ? "     yes" : "     no"));
    }
    if (!accept) continue;
    // two voxels of one translation modulo the cell count once
    bool known = false;
    for (const auto& a : accepted) known = known || periodicdistance(a, t) < centeringtol;
    if (known) continue;
    accepted.push_back(t);
    ratios.push_back(ratio);
    // A nearly flat map passes at thousands of translations, whose closure
    // below costs the fourth power of their number; a super-cell of the
    // structure's own cell, 4 x 4 x 4 at most, still shows its lattice.
    if (accepted.size() > maxlatticepoints) {
      primitivelattice();
      return "The density repeats under more than 64 translations of the cell; no symmetry found.";
    }
  }
  // the origin peak always explains the whole map, whatever its rounding
  if (accepted.empty() || periodicdistance(accepted[0], RVector(n, 0.0f)) >= centeringtol) {
    accepted.insert(accepted.begin(), RVector(n, 0.0f));
    ratios.insert(ratios.begin(), 1.0f);
  }

  // strongest first, the zero vector kept in front
  const int count = static_cast<int>(accepted.size());
  for (int i = 1; i < count - 1; ++i)
    for (int j = i + 1; j < count; ++j)
      if (ratios[i] < ratios[j]) {
        std::swap(ratios[i], ratios[j]);
        std::swap(accepted[i], accepted[j]);
      }
  s.nguesscen = count;
  s.guesscen = RMatrix(n, count);
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < n; ++i) s.guesscen(i, k) = accepted[k][i];
  closecentering(ratios);

  s.guesscenmult = IMatrix(n, s.nguesscen);
  for (int k = 0; k < s.nguesscen; ++k)
    for (int i = 0; i < n; ++i) s.guesscenmult(i, k) = integralmultiplier(s.guesscen(i, k));
  if (m.expandedlog != 0) logline("");
  return {};
}

}  // namespace qx
