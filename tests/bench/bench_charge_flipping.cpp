// Cost of charge-flipping cycles against the two raw FFTW transforms of the
// same grid, timed in the same run. Not a test: build the target
// bench_charge_flipping and run it by hand.
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "data/fft_plans.h"
#include "data/grid_reflections.h"
#include "data/grids.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/run_state.h"
#include "engine/cycle_statistics.h"
#include "engine/gdm_cycle.h"
#include "engine/gdm_parameters.h"
#include "engine/run_state.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A cubic grid with every reflection up to two thirds of the index bound
// observed, and a density of random peaks.
void setupjob(int n, qx::RunState& s) {
  qx::resetrunstate();
  auto& m = qx::qx_module;
  m.sdim = 3;
  qx::setgdmpar("cf");
  qx::setvoxeldivision(std::vector<int>{n, n, n});
  // Two floats per coefficient, real then imaginary.
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  qx::setuprhoandfft();
  m.cell = {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f, 1000.0f};
  // Volume per voxel: the cell of 1000 cubic units over n^3 voxels, about 0.0038 for n = 64.
  m.capvx = 1000.0f / static_cast<float>(m.nvoxtot);
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // Each of 200 random voxels gains 50. Scaling by nvoxtot - 1 keeps the index below nvoxtot, and
  // a voxel drawn twice gains 100.
  for (int k = 0; k < 200; ++k) m.rho[static_cast<size_t>(u(gen) * static_cast<float>(m.nvoxtot - 1))] += 50.0f;
  qx::fft(m.rho2sf);
  m.memrefl.assign(1, qx::ReflectionEntry{});
  m.memrefl[0].indices.assign(3, 0);
  std::vector<int> h(3);
  // Indices up to bound on every axis are kept: 21 for n = 64 and 31 for n = 96.
  const int bound = (n - 1) / 3;
  for (int64_t c = 1; c < m.nvoxtotsf; ++c) {
    qx::centredindices(c, h);
    if (std::abs(h[0]) > bound || std::abs(h[1]) > bound || std::abs(h[2]) > bound) continue;
    qx::ReflectionEntry r;
    // Offset of the real part of coefficient c in sf.
    r.position = static_cast<int32_t>(2 * c);
    r.indices = h;
    r.obsamp = std::hypot(m.sf[static_cast<size_t>(2 * c)], m.sf[static_cast<size_t>(2 * c + 1)]);
    m.memrefl.push_back(r);
  }
  m.mstartf = 0;
  m.mtotalf = static_cast<int>(m.memrefl.size());
  m.mendf = m.mtotalf - 1;
  // The model is discarded once its amplitudes are taken, so the cycles start from uniform noise.
  for (auto& v : m.rho) v = u(gen);
  m.flipdelta = 0.5f / m.capvx;
  s.method = "cf";
  s.sumfobs = 1.0;
  qx::qx_convergence.convergencemode = "never";
  qx::markindependent(s);
}

}  // namespace

int main() {
  constexpr int cycles = 200;
  for (int n : {64, 96}) {
    qx::RunState s;
    setupjob(n, s);
    auto& m = qx::qx_module;
    auto t0 = clock_type::now();
    for (int c = 1; c <= cycles; ++c) {
      s.cycle = c;
      qx::gdmcycle(s);
      qx::rhoandsfstats(s);
    }
    const double cycle = std::chrono::duration<double>(clock_type::now() - t0).count() / cycles;

    auto* sf = reinterpret_cast<fftwf_complex*>(m.sf.data());
    // The grid is cubic, so the axis order of dims does not matter.
    const int dims[3] = {n, n, n};
    // FFTW_ESTIMATE plans without trial transforms, so rho and sf keep what the cycles left in
    // them.
    fftwf_plan fwd = fftwf_plan_dft_r2c(3, dims, m.rho.data(), sf, FFTW_ESTIMATE);
    fftwf_plan bwd = fftwf_plan_dft_c2r(3, dims, sf, m.rho.data(), FFTW_ESTIMATE);
    t0 = clock_type::now();
    for (int c = 0; c < cycles; ++c) {
      // Timing only: each unscaled round trip runs on what the previous one left, and the result
      // is never read.
      fftwf_execute(fwd);
      fftwf_execute(bwd);
    }
    const double raw = std::chrono::duration<double>(clock_type::now() - t0).count() / cycles;
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(bwd);
    // ratio is the time of one cycle over that of one forward plus one backward transform.
    std::printf("grid %d^3, %d reflections: cycle %.2f ms, two raw FFTs %.2f ms, ratio %.2f\n", n, m.mtotalf,
                1e3 * cycle, 1e3 * raw, cycle / raw);
  }
  return 0;
}
