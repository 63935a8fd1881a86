#include "data/weak_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

constexpr int maxorder = 15;

// The threshold of order j, the last one for an order beyond the arrays.
float threshold(const std::vector<float>& weak, int j) {
  if (weak.empty()) return 0.0f;
  return weak[static_cast<size_t>(std::min(j, static_cast<int>(weak.size()) - 1))];
}

}  // namespace

int satelliteorder(std::span<const int> h) {
  const int rdim = qx_module.rdim;
  int order = 0;
  for (size_t i = static_cast<size_t>(rdim); i < h.size(); ++i) order = std::max(order, std::abs(h[i]));
  return order;
}

void getweakrefl() {
  auto& m = qx_module;
  int orders = 0;
  if (m.rdim < m.sdim)
    for (int e = 0; e < m.mtotalf; ++e)
      orders = std::max(orders, satelliteorder(m.memrefl[static_cast<size_t>(e)].indices));
  if (orders > maxorder) stopprogram("Problem in GetWeakRefl - too many orders of satellites.");
  const auto size = static_cast<size_t>(orders + 1);
  if (m.weakrefl.size() < size) m.weakrefl.resize(size, 0.0f);
  m.saveweakrefl.assign(std::max(size, m.weakrefl.size()), 0.0f);
  if (m.weakratio < 0.00001f) {
    // No weak-reflection treatment: the working thresholds are cleared as
    // well, so that a ratio given to a running job switches it off at once.
    m.weakrefl = m.saveweakrefl;
    return;
  }

  std::vector<float> amp;
  for (int j = 0; j <= orders; ++j) {
    amp.clear();
    for (int e = 0; e < m.mtotalf; ++e) {
      const auto& r = m.memrefl[static_cast<size_t>(e)];
      if (satelliteorder(r.indices) == j) amp.push_back(r.obsamp);
    }
    const int c = static_cast<int>(amp.size());
    float& t = m.saveweakrefl[static_cast<size_t>(j)];
    if (m.weakreflmode != WeakMode::absolute) {
      // A ratio above 1 takes the largest amplitude of the order, however
      // far the product lies beyond the count.
      const float product = static_cast<float>(c) * m.weakratio;
      const int k = product >= static_cast<float>(c) ? c : static_cast<int>(std::lround(product));
      t = k == 0 ? 0.0f : select(k, c, amp);
    } else {
      t = m.weakratio;
      if (m.expandedlog != 0) {
        const auto below = std::count_if(amp.begin(), amp.end(), [&](float f) { return f < t; });
        const float fraction = c > 0 ? static_cast<float>(below) / static_cast<float>(c) : 0.0f;
        logline(fortranformat("(a,f10.4)", {"Fraction of reflections treated as weak:", fraction}));
      }
    }
  }
  m.weakrefl = m.saveweakrefl;
}

void setweakcodes() {
  auto& m = qx_module;
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    const float t = threshold(m.weakrefl, satelliteorder(r.indices));
    if (r.code == ReflectionCode::observed && r.obsamp <= t)
      r.code = ReflectionCode::weak;
    else if (r.code == ReflectionCode::weak && r.obsamp > t)
      r.code = ReflectionCode::observed;
  }
}

}  // namespace qx
