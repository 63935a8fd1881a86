#include "data/patterson_start.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/matrices.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// rho := the Patterson function: the synthesis of |F|^2 (times a phase
// factor exp(-2 pi i h.u) for a copy shifted by u, none when u is empty).
void pattersonsynthesis(const std::vector<float>& u) {
  QxModule& m = qx_module;
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int e = m.mstartf; e <= m.mendf; ++e) {
    const ReflectionEntry& r = m.memrefl[static_cast<size_t>(e)];
    const float i2 = r.obsamp * r.obsamp;
    float angle = 0.0f;
    for (size_t j = 0; j < u.size(); ++j) angle += static_cast<float>(r.indices[j]) * u[j];
    angle *= -6.2831855f;
    m.sf[static_cast<size_t>(r.position)] = u.empty() ? i2 : i2 * std::cos(angle);
    m.sf[static_cast<size_t>(r.position) + 1] = u.empty() ? 0.0f : i2 * std::sin(angle);
  }
  fft(m.sf2rho);
}

// The origin peak and its copies at the centering translations, flattened to
// the mean over a box of 2 A (plus a voxel) around each.
void flattenorigins() {
  QxModule& m = qx_module;
  const int64_t n = m.nvoxtot;
  const float mean = static_cast<float>(std::accumulate(m.rho.begin(), m.rho.begin() + n, 0.0) / static_cast<double>(n));
  IVector w(static_cast<size_t>(m.sdim));
  for (int j = 0; j < m.sdim; ++j)
    w[static_cast<size_t>(j)] =
        j < m.rdim ? static_cast<int>(2.0f / (m.cell[static_cast<size_t>(j)] / static_cast<float>(m.nvox[static_cast<size_t>(j)]))) + 1
                   : m.nvox[static_cast<size_t>(j)] / 2;
  const IVector order = identityorder(m.sdim);
  for (int c = 0; c < m.ncenter; ++c) {
    IVector low(w.size()), high(w.size());
    for (int j = 0; j < m.sdim; ++j) {
      const int centre = static_cast<int>(std::lround(static_cast<float>(m.nvox[static_cast<size_t>(j)]) * m.center(j, c)));
      low[static_cast<size_t>(j)] = centre - w[static_cast<size_t>(j)];
      high[static_cast<size_t>(j)] = centre + w[static_cast<size_t>(j)];
    }
    IVector x = low;
    do {
      m.rho[static_cast<size_t>(arraylocation(x))] = mean;
    } while (nextcoo(m.sdim, low, high, x, order));
  }
}

// No voxel of the 3 x 3 x ... box around x holds more than value.
bool localmaximum(const IVector& x, float value) {
  const QxModule& m = qx_module;
  IVector low(x.size()), high(x.size());
  for (size_t j = 0; j < x.size(); ++j) {
    low[j] = x[j] - 1;
    high[j] = x[j] + 1;
  }
  const IVector order = identityorder(static_cast<int>(x.size()));
  IVector y = low;
  do {
    if (m.rho[static_cast<size_t>(arraylocation(y))] > value) return false;
  } while (nextcoo(static_cast<int>(x.size()), low, high, y, order));
  return true;
}

// Distance in A from the grid point x to the nearest centering translation.
float centredistance(const IVector& x) {
  const QxModule& m = qx_module;
  float best = 100.0f;
  RVector d(static_cast<size_t>(m.sdim));
  for (int c = 0; c < m.ncenter; ++c) {
    for (int j = 0; j < m.sdim; ++j)
      d[static_cast<size_t>(j)] = static_cast<float>(x[static_cast<size_t>(j)]) / static_cast<float>(m.nvox[static_cast<size_t>(j)]) - m.center(j, c);
    d = from0to1vec(d);
    for (float& v : d)
      if (v > 0.5f) v -= 1.0f;
    best = std::min(best, std::sqrt(multsc(d, d, m.rdim, 0)));
  }
  return best;
}

RVector fractional(const IVector& x) {
  const QxModule& m = qx_module;
  RVector u(x.size());
  for (size_t j = 0; j < x.size(); ++j) u[j] = static_cast<float>(x[j]) / static_cast<float>(m.nvox[j]);
  return u;
}

}  // namespace

bool isharker(const std::vector<float>& v) {
  const QxModule& m = qx_module;
  const int n = m.sdim;
  for (int k = 0; k < m.nsym; ++k) {
    const SymOp& op = m.smop[static_cast<size_t>(k)];
    RVector r(static_cast<size_t>(n));
    for (float& x : r) x = my_rand();
    // (I - R) r - t - v: along the rows where I - R vanishes, v against -t
    RVector e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      float s = 0.0f;
      for (int j = 0; j < n; ++j) s += (static_cast<float>(i == j) - static_cast<float>(op.at(i, j))) * r[static_cast<size_t>(j)];
      e[static_cast<size_t>(i)] = s - op.t[static_cast<size_t>(i)] - v[static_cast<size_t>(i)];
    }
    e = from0to1vec(e);
    if (std::any_of(e.begin(), e.end(), [](float x) { return std::fabs(x) < 0.00001f; })) return true;
  }
  return false;
}

void suppatterson(int mode) {
  QxModule& m = qx_module;
  const int64_t n = m.nvoxtot;
  pattersonsynthesis({});
  if (mode == 1) {
    // the highest non-Harker peak of at most a fifth of the origin, away
    // from the centering translations
    const float origin = m.rho[0];
    float t = 0.0f;
    IVector best, x(static_cast<size_t>(m.sdim));
    for (int64_t i = 1; i < n; ++i) {
      const float value = m.rho[static_cast<size_t>(i)];
      if (value > 0.2f * origin || value <= t) continue;
      coordinates(static_cast<int>(i), x);
      if (!localmaximum(x, value)) continue;
      const float d = centredistance(x);
      if (!isharker(fractional(x)) && d > 2.5f) {
        best = x;
        t = value;
      }
    }
    if (!best.empty()) {
      const RVector u = fractional(best);
      m.modelrho.assign(m.rho.begin(), m.rho.begin() + n);
      pattersonsynthesis(u);
      for (int64_t k = 0; k < n; ++k)
        m.modelrho[static_cast<size_t>(k)] = std::min(m.modelrho[static_cast<size_t>(k)], m.rho[static_cast<size_t>(k)]);
      std::copy(m.modelrho.begin(), m.modelrho.begin() + n, m.rho.begin());
      return;
    }
    errormsg("Warning, no Patterson peak qualifies as the shift of the superposition minimum function;");
    errormsg("the flattened Patterson function is used as the start density.");
  }
  flattenorigins();
  m.modelrho.assign(m.rho.begin(), m.rho.begin() + n);
}

}  // namespace qx
