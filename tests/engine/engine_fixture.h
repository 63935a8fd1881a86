// A small job state for the engine: a voxel grid with its FFT plans and work
// densities, a cell, and a working reflection list of every grid position
// within the index bound (F(000) first), with amplitudes and codes that are
// the same for a reflection and its Friedel mate.
#pragma once
#include <cmath>
#include <vector>

#include "../data/grid_fixture.h"
#include "data/fft_plans.h"
#include "data/grid_reflections.h"
#include "data/grids.h"
#include "driver/state/qx_module.h"

namespace qxtest {

inline void enginegrid(const std::vector<int>& n, float volume = 300.0f) {
  auto& m = qx::qx_module;
  qx::resetrunstate();
  setgrid(n);
  const auto ntot = static_cast<size_t>(m.nvoxtot);
  m.rho.assign(ntot, 0.0f);
  m.rhoold.assign(ntot, 0.0f);
  m.rho1.assign(ntot, 0.0f);
  m.rho2sf = qx::makefftplan(n, m.rho, m.sf, 1, 0);
  m.sf2rho = qx::makefftplan(n, m.rho, m.sf, -1, 0);
  m.cell = {6.0f, 7.0f, 8.0f, 90.0f, 90.0f, 90.0f, volume};
  m.capvx = volume / static_cast<float>(m.nvoxtot);
}

// Amplitude and code of h, even in h so that mates agree: mostly observed,
// some weak (1) and some missing (3) when withcodes is set.
inline float testamplitude(const std::vector<int>& h) {
  return 5.0f + 3.0f * std::sin(1.3f * h[0] * h[0] + 0.7f * h[1] * h[1] + 0.3f * h[2] * h[2] + 0.4f * h[0] * h[1]);
}
inline qx::ReflectionCode testcode(const std::vector<int>& h) {
  const int k = (h[0] * h[0] + 2 * h[1] * h[1] + 3 * h[2] * h[2]) % 7;
  return k == 3 ? qx::ReflectionCode::weak : k == 5 ? qx::ReflectionCode::missing : qx::ReflectionCode::observed;
}

inline void enginereflections(bool withcodes) {
  auto& m = qx::qx_module;
  m.memrefl.clear();
  qx::ReflectionEntry f000;
  f000.indices.assign(3, 0);
  m.memrefl.push_back(f000);
  std::vector<int> h(3);
  for (int64_t c = 1; c < m.nvoxtotsf; ++c) {
    qx::centredindices(c, h);
    if (!qx::withinindexbound(h)) continue;
    qx::ReflectionEntry r;
    r.position = static_cast<int32_t>(2 * c);
    r.indices = h;
    r.obsamp = testamplitude(h);
    r.code = withcodes ? testcode(h) : qx::ReflectionCode::observed;
    m.memrefl.push_back(r);
  }
  m.mstartf = 0;
  m.mtotalf = static_cast<int>(m.memrefl.size());
  m.mendf = m.mtotalf - 1;
}

}  // namespace qxtest
