#include "engine/density_modification.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"
#include "symsearch/alignment.h"

namespace qx {

namespace {

constexpr float eps = 1.0e-5f;

// A message of a density modification: into the log with expandedlog, and
// after an empty line on the screen with terminal.
void stepnote(const std::string& text, bool emptyline) {
  const auto& m = qx_module;
  if (m.expandedlog != 0) logline(text);
  if (m.terminal != 0) std::cout << (emptyline ? "\n" : "") << text << std::endl;
}

// The six face neighbours of voxel v along the first three grid axes,
// periodic, in the order axis 1 (-1, +1), axis 2 (-1, +1), axis 3 (-1, +1).
std::array<int, 6> faceneighbours(int v) {
  const auto& m = qx_module;
  std::vector<int> x(static_cast<size_t>(m.sdim));
  coordinates(v, x);
  std::array<int, 6> nb{};
  for (size_t axis = 0; axis < 3 && axis < x.size(); ++axis) {
    for (int d = 0; d < 2; ++d) {
      std::vector<int> y = x;
      y[axis] += d == 0 ? -1 : 1;
      nb[2 * axis + static_cast<size_t>(d)] = arraylocation(y);
    }
  }
  return nb;
}

}  // namespace

void histogrammatch(int /*lineended*/) {
  auto& m = qx_module;
  stepnote("Performing histogram matching.", true);
  getcurrenthistogram();
  const auto nc = static_cast<size_t>(m.hmclasses);
  // the straight line through (current, target) of classes k - 1 and k; a
  // class of zero width maps onto its target
  std::vector<float> slope(nc + 1, 0.0f), intercept(nc + 1, 0.0f);
  for (size_t k = 1; k <= nc; ++k) {
    const auto& lo = m.hmgramm[k - 1];
    const auto& hi = m.hmgramm[k];
    const float width = hi.current - lo.current;
    if (width != 0.0f) {
      slope[k] = (hi.target - lo.target) / width;
      intercept[k] = (lo.target * hi.current - hi.target * lo.current) / width;
    } else {
      intercept[k] = hi.target;
    }
  }
  for (int64_t v = 0; v < m.nvoxtot; ++v) {
    float& r = m.rho[static_cast<size_t>(v)];
    for (size_t k = nc; k-- > 0;) {
      if (r > m.hmgramm[k].current) {
        r = slope[k + 1] * r + intercept[k + 1];
        break;
      }
    }
  }
  // the total charge stays that of the unmatched map
  const float f000 = m.memrefl[static_cast<size_t>(m.mstartf)].curramp;
  fft(m.rho2sf);
  m.sf[0] = f000;
  sf2memrefl();
}

void resetamplitudes() {
  auto& m = qx_module;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    if (r.curramp <= eps) {
      r.curra = r.currb = 0.0f;
    } else {
      r.curra *= r.obsamp / r.curramp;
      r.currb *= r.obsamp / r.curramp;
    }
  }
  memrefl2sf();
  fft(m.sf2rho);
}

void repartitionintensities(int average) {
  auto& m = qx_module;
  if (average == 1 && m.nsym > 0) {
    memrefl2sf();
    std::vector<int> h(static_cast<size_t>(m.sdim));
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      auto& r = m.memrefl[static_cast<size_t>(j)];
      double sum = 0.0;
      for (int k = 0; k < m.nsym; ++k) {
        const SymOp& op = m.smop[static_cast<size_t>(k)];
        // h' = h R, the row vector times the matrix
        for (int c = 0; c < m.sdim; ++c) {
          int s = 0;
          for (int row = 0; row < m.sdim; ++row) s += r.indices[static_cast<size_t>(row)] * op.at(row, c);
          h[static_cast<size_t>(c)] = s;
        }
        const auto p = static_cast<size_t>(arraylocationsf(h).position);
        sum += static_cast<double>(m.sf[p]) * m.sf[p] + static_cast<double>(m.sf[p + 1]) * m.sf[p + 1];
      }
      r.curramp = static_cast<float>(std::sqrt(sum / m.nsym));
    }
  }
  const auto ngroups = static_cast<size_t>(std::max(0, std::min<int>(m.ngroups, static_cast<int>(m.groupint.size()))));
  auto ingroup = [&](const ReflectionEntry& r) { return r.group > 0 && static_cast<size_t>(r.group) <= ngroups; };
  if (ngroups > 0) {
    for (size_t g = 0; g < ngroups; ++g) m.groupint[g].calcsum = 0.0f;
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[static_cast<size_t>(j)];
      // both Friedel mates of the plane h_1 = 0 are in the list
      if (ingroup(r))
        m.groupint[static_cast<size_t>(r.group - 1)].calcsum += r.curramp * r.curramp * (r.indices[0] == 0 ? 0.5f : 1.0f);
    }
    for (size_t g = 0; g < ngroups; ++g)
      if (m.groupint[g].calcsum < eps) m.groupint[g].calcsum = 1.0f;
  }
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    const float a2b2 = r.curra * r.curra + r.currb * r.currb;
    const float mod = a2b2 <= eps ? 1.0f : amplitude(r.curra, r.currb);
    if (!ingroup(r)) {
      r.curra *= r.obsamp / mod;
      r.currb *= r.obsamp / mod;
      r.curramp = r.obsamp;
    } else {
      const auto& gi = m.groupint[static_cast<size_t>(r.group - 1)];
      const float share = std::sqrt(gi.obssum / gi.calcsum);
      r.curra = share * (r.curra / mod) * r.curramp;
      r.currb = share * (r.currb / mod) * r.curramp;
      r.curramp = amplitude(r.curra, r.currb);
      r.obsamp = r.curramp;  // the share becomes the entry's target
    }
  }
  memrefl2sf();
  fft(m.sf2rho);
}

void envelope(int lineended) {
  auto& m = qx_module;
  stepnote("Matching the density to the envelope.", lineended == 0);
  matchreference(envelopedensity, alignonly);  // leaves envrho on the current grid
  fft(m.sf2rho);
  const auto n = static_cast<size_t>(m.nvoxtot);
  float emin = 1.0e30f;
  for (size_t v = 0; v < n; ++v) emin = std::min(emin, m.envrho[v]);
  const float z = m.envzerolevel * m.capvx;
  const float w = std::fabs(emin * m.envcutmin - z);
  for (size_t v = 0; v < n; ++v) {
    // without a ramp (w = 0) the cut is sharp: below the zero level nothing stays
    const float e = m.envrho[v] - z;
    const float f = w > 0.0f ? std::clamp(e / w, -1.0f, 0.0f) : (e < 0.0f ? -1.0f : 0.0f);
    m.rho[v] *= f + 1.0f;
  }
  fft(m.rho2sf);
  sf2memrefl();
}

void calculateconnectivity(float& connectivity, float& sigma) {
  auto& m = qx_module;
  const auto n = static_cast<size_t>(m.nvoxtot);
  std::span<const float> rho(m.rho.data(), n);
  if (std::abs(sigma) < eps) {
    double mean = 0.0;
    for (const float r : rho) mean += r;
    mean /= static_cast<double>(n);
    double dev = 0.0;
    for (const float r : rho) dev += (r - mean) * (r - mean);
    sigma = static_cast<float>(std::sqrt(dev / std::max<double>(1.0, static_cast<double>(n) - 1.0)));
  }
  const float thr = sigma * m.connstdevfac;
  m.skelet.assign(n, 0);
  int64_t nstrong = 0, connected = 0;
  int region = 0;
  std::deque<int> queue;
  std::vector<int> members;
  for (size_t v = 0; v < n; ++v) {
    if (!(rho[v] > thr)) continue;
    ++nstrong;
    if (m.skelet[v] != 0) continue;
    // a new region: every strong voxel reachable through strong neighbours
    m.skelet[v] = ++region;
    queue.assign(1, static_cast<int>(v));
    int64_t size = 0;
    while (!queue.empty()) {
      const int u = queue.front();
      queue.pop_front();
      ++size;
      for (const int w : faceneighbours(u)) {
        const auto wu = static_cast<size_t>(w);
        if (rho[wu] > thr && m.skelet[wu] == 0) {
          m.skelet[wu] = region;
          queue.push_back(w);
        }
      }
    }
    if (size >= m.largegraph) connected += size;
  }
  // without strong voxels nothing is connected
  connectivity = nstrong > 0 ? static_cast<float>(connected) / static_cast<float>(nstrong) : 0.0f;
}

void restoreconnectivity(float g) {
  auto& m = qx_module;
  const auto n = static_cast<size_t>(m.nvoxtot);
  const int64_t mark = 2 * m.nvoxtot;
  const std::vector<float> orig(m.rho.begin(), m.rho.begin() + static_cast<std::ptrdiff_t>(n));
  double mean = 0.0;
  for (size_t v = 0; v < n; ++v) mean += m.rho[v];
  mean /= static_cast<double>(n);
  double s2 = 0.0;
  for (size_t v = 0; v < n; ++v) {
    m.rho[v] -= static_cast<float>(mean);
    s2 += static_cast<double>(m.rho[v]) * m.rho[v];
  }
  float sigma = static_cast<float>(std::sqrt(s2 / std::max<double>(1.0, static_cast<double>(n) - 1.0)));
  const float step = 0.1f * sigma, thr = sigma * m.connstdevfac, cap = thr + 0.5f * step;
  // A region holds at most every voxel of the grid: beyond that size no
  // growth makes anything count as connected.
  const bool reachable = m.largegraph <= m.nvoxtot;
  // Every round bridges at least one gap, and a bridged voxel stays strong;
  // the bound only keeps the time of one step within reason.
  constexpr int maxrounds = 1000;
  std::vector<float> work;
  for (int round = 0; round < maxrounds; ++round) {
    float c = 0.0f;
    calculateconnectivity(c, sigma);
    if (c > 0.9f || !reachable) break;
    work.assign(m.rho.begin(), m.rho.begin() + static_cast<std::ptrdiff_t>(n));
    int bridges = 0;
    // Growth passes until one bridges; a pass that grows no voxel and raises
    // none leaves the next one the same, so the step ends there (a map
    // without strong voxels, or whose every voxel is strong already).
    for (bool grew = true; bridges == 0 && grew;) {
      grew = false;
      // growth: grown voxels rise by one step; voxels touching a region or
      // an earlier growth start growing (marked so that they do not grow
      // others in this pass)
      for (size_t v = 0; v < n; ++v) {
        int& s = m.skelet[v];
        if (s < 0) {
          const float w = std::min(work[v] + step, cap);
          grew = grew || w != work[v];
          work[v] = w;
        } else if (s == 0) {
          for (const int w : faceneighbours(static_cast<int>(v))) {
            const int sw = m.skelet[static_cast<size_t>(w)];
            if (sw != 0 && sw < m.nvoxtot) {
              work[v] = std::min(work[v] + step, cap);
              s = static_cast<int>(mark - std::abs(sw));
              grew = true;
              break;
            }
          }
        }
      }
      for (int& s : m.skelet)
        if (s >= m.nvoxtot) s = -static_cast<int>(mark - s);
      // bridging: a grown voxel above the threshold next to strong density
      // of another value joins the regions
      for (size_t v = 0; v < n; ++v) {
        int& s = m.skelet[v];
        if (!(work[v] > thr) || s >= 0) continue;
        for (const int w : faceneighbours(static_cast<int>(v))) {
          const auto wu = static_cast<size_t>(w);
          if (m.skelet[wu] != 0 && m.skelet[wu] != s && work[wu] > thr) {
            s = std::abs(s);
            ++bridges;
            break;
          }
        }
      }
    }
    if (bridges == 0) break;
    for (size_t v = 0; v < n; ++v)
      if (m.skelet[v] > 0) m.rho[v] = work[v];
  }
  if (std::abs(g) > eps)
    for (size_t v = 0; v < n; ++v) m.rho[v] = (1.0f + g) * m.rho[v] - g * orig[v];
}

void analysepeaks() {
  auto& m = qx_module;
  const auto n = static_cast<size_t>(m.nvoxtot);
  double s2 = 0.0;
  for (size_t v = 0; v < n; ++v) s2 += static_cast<double>(m.rho[v]) * m.rho[v];
  const float sigma = static_cast<float>(std::sqrt(s2 / static_cast<double>(n)));
  const auto sdim = static_cast<size_t>(m.sdim);
  std::vector<int> x(sdim), y(sdim), d(sdim);
  std::array<int, 11> bins{};
  int npeaks = 0;
  for (size_t v = 0; v < n; ++v) {
    const float r = m.rho[v];
    if (!(r >= 2.0f * sigma)) continue;
    coordinates(static_cast<int>(v), x);
    // the box of every coordinate +-1 around the voxel, periodic
    bool top = true;
    std::fill(d.begin(), d.end(), -1);
    for (bool more = true; more && top;) {
      for (size_t c = 0; c < sdim; ++c) y[c] = x[c] + d[c];
      top = !(m.rho[static_cast<size_t>(arraylocation(y))] > r);
      more = false;
      for (size_t c = 0; c < sdim && !more; ++c) {
        if (d[c] < 1) {
          ++d[c];
          more = true;
        } else {
          d[c] = -1;
        }
      }
    }
    if (!top) continue;
    if (npeaks < 10000) ++npeaks;
    ++bins[static_cast<size_t>(std::min(10, static_cast<int>(r / sigma)))];
  }
  logline(fortranformat("(a,i8)", {" Total number of peaks in the map:", npeaks}));
  logline(fortranformat("(a,9i8)", {" Histogram of peaks:", bins[2], bins[3], bins[4], bins[5], bins[6], bins[7],
                                    bins[8], bins[9], bins[10]}));
  logline("");
}

}  // namespace qx
