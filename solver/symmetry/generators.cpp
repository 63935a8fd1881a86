#include "symmetry/generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/matrices.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

// The first of positions 0 .. nsym-1 equal to (r, t), -1 when none.
int findop(const IVector& r, const RVector& t) {
  const auto& m = qx_module;
  for (int p = 0; p < m.nsym; ++p)
    if (equalop(r, t, m.smop[p].r, m.smop[p].t)) return p;
  return -1;
}

void mark(std::vector<int>& status, int p) {
  if (p >= 0 && status[p] == 0) status[p] = 1;
}

}  // namespace

RVector centervector(int k) { return qx_module.center.column(k); }

void findgenerators() {
  auto& m = qx_module;
  const int n = m.sdim;

  // Operations by the rank of R - I: the identity first, then mirrors and
  // glides, twofold axes, ... so that the simplest operations generate.
  std::vector<int> key(static_cast<size_t>(m.nsymprim));
  for (int g = 0; g < m.nsymprim; ++g) {
    RMatrix rmi = toreal(rotation(m.smop[g]));
    for (int i = 0; i < n; ++i) rmi(i, i) -= 1.0f;
    key[g] = getrank(rmi);
  }
  std::vector<int> order(static_cast<size_t>(m.nsymprim));
  for (int g = 0; g < m.nsymprim; ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] < key[b]; });

  // status 1: a product of earlier ones, 2: a generator
  std::vector<int> status(static_cast<size_t>(m.nsym), 0);
  IVector r;
  RVector t;
  for (size_t q = 1; q < order.size(); ++q) {
    const int u = order[q];
    if (status[u] == 0) status[u] = 2;
    for (int j = 1; j < m.nsym; ++j) {
      if (status[j] < 1) continue;
      prodop(m.smop[u].r, m.smop[u].t, m.smop[j].r, m.smop[j].t, r, t);
      mark(status, findop(r, t));
      prodop(m.smop[j].r, m.smop[j].t, m.smop[u].r, m.smop[u].t, r, t);
      mark(status, findop(r, t));
    }
  }
  m.generators.clear();
  for (int u : order)
    if (status[u] == 2) m.generators.push_back(u);
  m.ngen = static_cast<int>(m.generators.size());

  // Centering vectors: sums in place of products; the zero vector never
  // generates.
  m.gencenters.clear();
  if (m.ncenter <= 1) {
    m.gencenters.push_back(0);
  } else {
    std::vector<int> cstatus(static_cast<size_t>(m.ncenter), 0);
    // A sum of centering vectors is the translation of the product of two
    // pure translations.
    const IVector one = unitmat(n).a;
    IVector r1;
    RVector s;
    for (int c = 1; c < m.ncenter; ++c) {
      if (cstatus[c] == 0) cstatus[c] = 2;
      for (int d = 1; d < m.ncenter; ++d) {
        if (cstatus[d] < 1) continue;
        prodop(one, centervector(c), one, centervector(d), r1, s);
        for (int e = 0; e < m.ncenter; ++e)
          if (equalop(one, s, one, centervector(e))) {
            if (cstatus[e] == 0) cstatus[e] = 1;
            break;
          }
      }
    }
    for (int c = 0; c < m.ncenter; ++c)
      if (cstatus[c] == 2) m.gencenters.push_back(c);
  }
  m.ngcenter = static_cast<int>(m.gencenters.size());
}

void getautovoxels(std::vector<int>& nvox, float resolution, float shannonfactor) {
  const auto& m = qx_module;
  const int n = m.sdim;

  // Common denominator of the translations along each axis, so that every
  // operation maps grid points onto grid points.
  std::vector<int> den(static_cast<size_t>(n), 0);
  for (int c = 0; c < m.ncenter; ++c)
    for (int p = 0; p < m.nsym; ++p)
      for (int k = 0; k < n; ++k) {
        const float x = m.smop[p].t[k] + m.center(k, c);
        int d = 1;
        while (d < 1000 && std::fabs(d * x - std::nearbyint(d * x)) >= 0.001f) ++d;
        den[k] = std::max(den[k], d);
      }

  // Largest index along each axis among the reflections and their
  // equivalents, and those that the resolution and the limit of the missing
  // reflections ask for. Whole numbers kept as reals: a typed limit can ask
  // for more than an integer holds, which the division below refuses.
  std::vector<float> hmax(static_cast<size_t>(n), 0.0f);
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& h = m.refl[j].indices;
    for (int p = 0; p < m.nsym; ++p)
      for (int k = 0; k < n; ++k) {
        float g = 0.0f;
        for (int i = 0; i < n; ++i) g += static_cast<float>(h[i]) * static_cast<float>(m.smop[p].at(i, k));
        hmax[k] = std::max(hmax[k], std::fabs(std::round(g)));
      }
  }
  for (int k = 0; k < m.rdim; ++k) {
    if (resolution > 0.00001f) hmax[k] = std::max(hmax[k], std::trunc(m.cell[k] / (2.0f * resolution) - 1.0f));
    hmax[k] = std::max(hmax[k], std::trunc(2.0f * m.fillmissingsthl / m.rcell[k]) + 1.0f);
  }

  // Axes that a rotation mixes get one division (one pass in this order).
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      bool coupled = false;
      for (int p = 0; p < m.nsym && !coupled; ++p)
        coupled = m.smop[p].at(i, j) != 0 || m.smop[p].at(j, i) != 0;
      if (!coupled) continue;
      hmax[i] = hmax[j] = std::max(hmax[i], hmax[j]);
      den[i] = den[j] = lcm(IVector{den[i], den[j]});
    }

  // The smallest 2^a 3^b 5^c den above the target and at least 8, within
  // the exponent bounds of the target's logarithms.
  constexpr const char* toolarge = "Error, the automatic voxel division is too large for the grid addressing.";
  nvox.assign(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k) {
    const float t = 2.0f + hmax[k] * shannonfactor;
    if (!(t < 2147483648.0f)) stopprogram(toolarge);  // no division above it is a 32-bit number
    const auto target = static_cast<int64_t>(t);
    const float lt = std::log(static_cast<float>(target));
    const int amax = static_cast<int>(lt / 0.6931472f) + 1;
    const int bmax = static_cast<int>(lt / 1.0986123f) + 1;
    const int cmax = static_cast<int>(lt / 1.609438f) + 1;
    // Products beyond the 32-bit range cannot be a division: the loops stop
    // there, which also keeps the powers from overflowing.
    constexpr int64_t limit = INT32_MAX;
    int64_t best = 0;
    int64_t pa = den[k];
    for (int a = 0; a <= amax && pa <= limit; ++a, pa *= 2) {
      int64_t pb = pa;
      for (int b = 0; b <= bmax && pb <= limit; ++b, pb *= 3) {
        int64_t d = pb;
        for (int c = 0; c <= cmax && d <= limit; ++c, d *= 5)
          if (d > target && d >= 8 && (best == 0 || d < best)) best = d;
      }
    }
    if (best == 0) stopprogram(toolarge);
    nvox[k] = static_cast<int>(best);
  }
}

}  // namespace qx
