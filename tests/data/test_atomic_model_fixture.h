// A working list of every reflection of a box (first index 0 .. hmax_1, the
// others -hmax_i .. hmax_i) at its sf position, with amplitudes from f, and
// rho with the backward plan sf2rho on the current grid: enough for the
// structure-factor and Patterson steps without the reflection input.
#pragma once
#include <functional>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/state/qx_module.h"

inline void fullworkinglist(const std::vector<int>& hmax,
                            const std::function<float(const std::vector<int>&)>& f = nullptr) {
  auto& m = qx::qx_module;
  m.memrefl.clear();
  for (int h = 0; h <= hmax[0]; ++h)
    for (int k = -hmax[1]; k <= hmax[1]; ++k)
      for (int l = -hmax[2]; l <= hmax[2]; ++l) {
        qx::ReflectionEntry r;
        r.indices = {h, k, l};
        r.position = qx::arraylocationsf(r.indices).position;
        if (f) r.obsamp = f(r.indices);
        m.memrefl.push_back(r);
      }
  m.mstartf = 0;
  m.mendf = static_cast<int>(m.memrefl.size()) - 1;
  m.rho.assign(static_cast<size_t>(m.nvoxtot), 0.0f);
  m.sf2rho = qx::makefftplan(m.nvox, m.rho, m.sf, -1, 0);
}
