// Cost of the solver's transforms of the density grid against raw FFTW
// calls on the same arrays (same planning mode). Not a test: run by hand,
//   build/tests/bench_fft --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/state/run_state.h"

namespace {

void setupgrid(int n) {
  qx::resetrunstate();
  auto& m = qx::qx_module;
  qx::setvoxeldivision(std::vector<int>{n, n, n});
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  qx::setuprhoandfft();
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (auto& v : m.rho) v = u(gen);
}

fftwf_plan rawplan(int dir) {
  auto& m = qx::qx_module;
  const int n[3] = {m.nvox[2], m.nvox[1], m.nvox[0]};
  auto* c = reinterpret_cast<fftwf_complex*>(m.sf.data());
  return dir == 1 ? fftwf_plan_dft_r2c(3, n, m.rho.data(), c, FFTW_ESTIMATE)
                  : fftwf_plan_dft_c2r(3, n, c, m.rho.data(), FFTW_ESTIMATE);
}

void ProjectForward(benchmark::State& state) {
  setupgrid(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    qx::fft(qx::qx_module.rho2sf);
    benchmark::DoNotOptimize(qx::qx_module.sf.data());
  }
}

void RawForward(benchmark::State& state) {
  setupgrid(static_cast<int>(state.range(0)));
  fftwf_plan p = rawplan(1);
  for (auto _ : state) {
    fftwf_execute(p);
    benchmark::DoNotOptimize(qx::qx_module.sf.data());
  }
  fftwf_destroy_plan(p);
}

// The backward transform destroys its input: both variants refill sf from
// the same structure factors outside the timed region.
template <bool project>
void Backward(benchmark::State& state) {
  setupgrid(static_cast<int>(state.range(0)));
  auto& m = qx::qx_module;
  qx::fft(m.rho2sf);
  const qx::FftArray keep = m.sf;
  fftwf_plan p = project ? nullptr : rawplan(-1);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(keep.begin(), keep.end(), m.sf.begin());
    state.ResumeTiming();
    if (project)
      qx::fft(m.sf2rho);
    else
      fftwf_execute(p);
    benchmark::DoNotOptimize(m.rho.data());
  }
  if (p != nullptr) fftwf_destroy_plan(p);
}

void ProjectBackward(benchmark::State& state) { Backward<true>(state); }
void RawBackward(benchmark::State& state) { Backward<false>(state); }

// Both calls in every iteration, in alternating order, so that the load of a
// shared machine falls on both alike; the counter "ratio" is the project's
// time over the raw time.
template <int dir>
void Paired(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  setupgrid(static_cast<int>(state.range(0)));
  auto& m = qx::qx_module;
  qx::fft(m.rho2sf);
  const qx::FftArray keep = m.sf;
  fftwf_plan p = rawplan(dir);
  qx::FftPlanRec& ours = dir == 1 ? m.rho2sf : m.sf2rho;
  double tours = 0.0, traw = 0.0;
  bool oursfirst = true;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      const bool runours = (pass == 0) == oursfirst;
      if (dir == -1) std::copy(keep.begin(), keep.end(), m.sf.begin());
      const auto t0 = clock::now();
      if (runours)
        qx::fft(ours);
      else
        fftwf_execute(p);
      const double t = std::chrono::duration<double>(clock::now() - t0).count();
      (runours ? tours : traw) += t;
      if (runours) state.SetIterationTime(t);
    }
    oursfirst = !oursfirst;
  }
  state.counters["ratio"] = tours / traw;
  state.counters["project_ms"] = 1e3 * tours / static_cast<double>(state.iterations());
  state.counters["raw_ms"] = 1e3 * traw / static_cast<double>(state.iterations());
  fftwf_destroy_plan(p);
}

void ForwardPair(benchmark::State& state) { Paired<1>(state); }
void BackwardPair(benchmark::State& state) { Paired<-1>(state); }

}  // namespace

BENCHMARK(ProjectForward)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(RawForward)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(ProjectBackward)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(RawBackward)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->Unit(benchmark::kMillisecond);

BENCHMARK(ForwardPair)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BackwardPair)->Arg(48)->Arg(64)->Arg(96)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
