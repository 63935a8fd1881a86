#include "data/grids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

void nonfinitedensity(const std::string& which) {
  errormsg("Error, " + which + " holds values that are not finite numbers.");
  errormsg("The amplitudes of the reflections or the parameters of the job (such as biso, the histogram or the "
           "coefficients of perform general) are too large to be computed.");
  stopprogram("Please check the input file. Stopping.");
}

bool finitedensity(std::span<const float> density) {
  return std::all_of(density.begin(), density.end(), [](float v) { return std::isfinite(v); });
}

void checkfinitedensity(std::span<const float> density, const std::string& which) {
  if (!finitedensity(density)) nonfinitedensity(which);
}

bool finitestructurefactors(const std::vector<ReflectionEntry>& list, int first, int last) {
  for (int k = std::max(first, 0); k <= last && k < static_cast<int>(list.size()); ++k) {
    const ReflectionEntry& r = list[static_cast<size_t>(k)];
    if (!std::isfinite(r.curra) || !std::isfinite(r.currb) || !std::isfinite(r.curramp)) return false;
  }
  return true;
}

namespace {

// v modulo n, taken non-negative.
inline int wrap(int v, int n) {
  v %= n;
  return v < 0 ? v + n : v;
}

}  // namespace

GridLayout nvoxrelatedarrays(std::span<const int> n) {
  GridLayout g;
  const auto dim = n.size();
  g.nsf.assign(n.begin(), n.end());
  g.step.assign(dim, 1);
  g.stepsf.assign(dim, 1);
  g.ntot = 1;
  g.ntotsf = 1;
  for (size_t i = 0; i < dim; ++i) {
    if (n[i] < 1) stopprogram("Error, the voxel division must be positive along every axis.");
    if (i == 0) g.nsf[0] = n[0] / 2 + 1;
    if (i > 0) {
      g.step[i] = static_cast<int>(g.ntot);
      g.stepsf[i] = static_cast<int>(g.ntotsf);
    }
    g.ntot *= n[i];
    g.ntotsf *= g.nsf[i];
    // Positions are 32-bit: the last real part of sf, at 2 ntotsf - 2, and
    // the last voxel must stay addressable.
    if (2 * g.ntotsf - 1 > std::numeric_limits<int32_t>::max())
      stopprogram("Error, the voxel division is too large for the grid addressing.");
  }
  return g;
}

void setvoxeldivision(std::span<const int> n) {
  GridLayout g = nvoxrelatedarrays(n);
  auto& m = qx_module;
  m.nvox.assign(n.begin(), n.end());
  m.nvoxsf = std::move(g.nsf);
  m.dimstep = std::move(g.step);
  m.dimstepsf = std::move(g.stepsf);
  m.nvoxtot = g.ntot;
  m.nvoxtotsf = g.ntotsf;
}

int arraylocation(std::span<const int> x) {
  const auto& m = qx_module;
  int offset = 0;
  for (size_t i = 0; i < x.size(); ++i) offset += wrap(x[i], m.nvox[i]) * m.dimstep[i];
  return offset;
}

void coordinates(int offset, std::span<int> x) {
  const auto& step = qx_module.dimstep;
  for (size_t i = x.size(); i-- > 0;) {
    x[i] = offset / step[i];
    offset %= step[i];
  }
}

SfLocation arraylocationsfgen(std::span<const int> h, std::span<const int> n, int m,
                              std::span<const int> s) {
  SfLocation loc;
  int k = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    int v = wrap(loc.friedel * h[i], n[i]);
    // The first index decides whether h itself or its mate -h lies in the
    // stored half; once the mate is taken, all later indices are negated.
    if (i == 0 && v > m - 1) {
      loc.friedel = -1;
      v = n[0] - v;
    }
    k += v * s[i];
  }
  loc.position = 2 * k;
  return loc;
}

SfLocation arraylocationsf(std::span<const int> h) {
  const auto& m = qx_module;
  return arraylocationsfgen(h, m.nvox, m.nvoxsf[0], m.dimstepsf);
}

void coordinatessfgen(int position, std::span<const int> s, std::span<int> c) {
  int k = position / 2;
  for (size_t i = c.size(); i-- > 0;) {
    c[i] = k / s[i];
    k %= s[i];
  }
}

void coordinatessf(int position, std::span<int> c) {
  coordinatessfgen(position, qx_module.dimstepsf, c);
}

void sf2memrefl() {
  auto& m = qx_module;
  // The plain root in the loop that runs every cycle; amplitudes whose
  // squares single precision cannot hold (beyond 1.8e19) once more without
  // squares.
  float largest = 0.0f;
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    auto& r = m.memrefl[j];
    r.curra = m.sf[r.position];
    r.currb = m.sf[r.position + 1];
    const float s = r.curra * r.curra + r.currb * r.currb;
    largest = largest > s ? largest : s;  // one instruction on the running value
    r.curramp = std::sqrt(s);
  }
  if (largest > std::numeric_limits<float>::max())
    for (int j = m.mstartf; j <= m.mendf; ++j) m.memrefl[j].curramp = amplitude(m.memrefl[j].curra, m.memrefl[j].currb);
}

void memrefl2sf() {
  auto& m = qx_module;
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[j];
    m.sf[r.position] = r.curra;
    m.sf[r.position + 1] = r.currb;
  }
}

void sf2refl() {
  auto& m = qx_module;
  for (int j = m.startf; j <= m.endf; ++j) {
    auto& r = m.refl[j];
    const int p = std::abs(r.position);
    r.curra = m.sf[p];
    // A negative position names the stored mate: conj of its value.
    r.currb = r.position >= 0 ? m.sf[p + 1] : -m.sf[p + 1];
    r.curramp = amplitude(r.curra, r.currb);
  }
}

bool indepsfpos(std::span<const int> h, int p) {
  if (h[0] != 0) return true;
  const auto& m = qx_module;
  int c[16];
  const std::span<int> cs(c, h.size());
  coordinatessf(p, cs);
  // In the plane h_1 = 0 both mates are stored, at c_i and nvox_i - c_i of
  // the first non-zero axis; the lower half counts.
  for (size_t i = 0; i < cs.size(); ++i)
    if (cs[i] != 0) return cs[i] <= m.nvox[i] / 2;
  return true;
}

}  // namespace qx
