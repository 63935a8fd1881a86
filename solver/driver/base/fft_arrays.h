// The arrays FFTW runs on and the record of one FFTW plan: a density or a
// half-complex structure-factor grid allocated aligned by FFTW's own
// allocator, and the plan with its direction and norm. Making and executing
// plans is in data/fft_plans.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct fftwf_plan_s;  // FFTW's opaque plan

namespace qx {

// FFTW's own allocator: arrays aligned for its vector code.
void* fftalloc(std::size_t bytes);
void fftfree(void* p) noexcept;

template <class T>
struct FftwAllocator {
  using value_type = T;
  FftwAllocator() = default;
  template <class U>
  FftwAllocator(const FftwAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(fftalloc(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { fftfree(p); }
  template <class U>
  bool operator==(const FftwAllocator<U>&) const noexcept { return true; }
};

// A density or a half-complex structure-factor grid (pairs of real and
// imaginary parts), allocated aligned.
using FftArray = std::vector<float, FftwAllocator<float>>;

struct FftPlanDestroy {
  void operator()(fftwf_plan_s* p) const noexcept;
};

// One FFTW plan, bound to the two arrays it was made with.
struct FftPlanRec {
  std::unique_ptr<fftwf_plan_s, FftPlanDestroy> plan;
  int32_t dir = 0;     // 1 density -> structure factors, -1 back
  float norm = 1.0f;   // divisor of the backward result: the number of grid points
  float* realarray = nullptr;
  std::size_t nreal = 0;
  float* complexarray = nullptr;
  std::size_t ncomplex = 0;  // reals, twice the number of complex values
};

}  // namespace qx
