// Cost of the numerical core of the symmetry search on a model in
// P 21 21 21 (48^3 grid, about 17000 reflections): one evaluation of the
// coincidence agreement per compared reflection (both formulas), the
// gathering of its terms, a full shift refinement, and a correlation map.
// Not a test: run by hand,
//   build/tests/bench_symsearch --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <vector>

#include "../symsearch/symsearch_fixture.h"
#include "driver/state/run_state.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/shift_refinement.h"

namespace {

void setupmodel() {
  qx::resetrunstate();
  qxtest::setgroup("P 2ac 2ab");
  qxtest::setreflections({48, 48, 48}, 20);
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0.13, 0.27, 0.41});
}

void AgreementEvaluation(benchmark::State& state) {
  setupmodel();
  qx::qx_module.coinccode = static_cast<int>(state.range(0));
  const qx::CoincidenceTerms terms(qx::allprimitive);
  std::vector<double> x{-0.13, -0.27, -0.41};
  for (auto _ : state) {
    x[0] += 1e-9;
    benchmark::DoNotOptimize(terms.value(x));
  }
  state.SetItemsProcessed(state.iterations() * terms.size());
  state.counters["terms"] = terms.size();
}
BENCHMARK(AgreementEvaluation)->Arg(1)->Arg(2);

void AgreementTerms(benchmark::State& state) {
  setupmodel();
  int n = 0;
  for (auto _ : state) {
    const qx::CoincidenceTerms terms(qx::allprimitive);
    n = terms.size();
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(AgreementTerms);

void ShiftRefinement(benchmark::State& state) {
  setupmodel();
  for (auto _ : state) {
    qx::RVector x{-0.13f + 0.3f / 48, -0.27f - 0.3f / 48, -0.41f + 0.3f / 48};
    benchmark::DoNotOptimize(qx::refineorigpos(x, {0, 1, 2}, qx::allprimitive));
  }
}
BENCHMARK(ShiftRefinement)->Unit(benchmark::kMillisecond);

void CorrelationMap(benchmark::State& state) {
  setupmodel();
  for (auto _ : state) {
    qx::memrefl2sf();
    qx::genpatterson(2);
  }
}
BENCHMARK(CorrelationMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
