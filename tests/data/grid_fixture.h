// Puts a voxel division into the run state the way the run set-up does:
// the descriptors and an empty sf.
#pragma once
#include <vector>

#include "data/grids.h"
#include "driver/state/run_state.h"

inline void setgrid(const std::vector<int>& n) {
  auto& m = qx::qx_module;
  m.sdim = static_cast<int>(n.size());
  qx::setvoxeldivision(n);
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
}

inline qx::ReflectionEntry reflection(std::vector<int> h, float a = 0.0f, float b = 0.0f) {
  qx::ReflectionEntry r;
  r.indices = std::move(h);
  r.curra = a;
  r.currb = b;
  return r;
}
