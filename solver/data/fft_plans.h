// FFT plans of the density and structure-factor grids: the aligned arrays
// FFTW runs on, the plan record, its creation and execution, and the grid
// set-up before the first run (rho, the work densities and the standing
// plans rho2sf and sf2rho of qx_module).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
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

// Plan of rank n.size() between realarray (prod n reals) and complexarray
// (2 (n_1/2+1) n_2 ... reals); dir 1 forward, -1 backward; fastfft 1 plans by
// measuring. Planning leaves the contents of both arrays as they were.
// Stops the job on a wrong direction, arrays too small, or a failed plan.
FftPlanRec makefftplan(std::span<const int> n, FftArray& realarray,
                       FftArray& complexarray, int dir, int fastfft);

// Executes the plan on its own arrays. A backward plan divides its real
// array by norm, and leaves its complex input destroyed, marked by a NaN in
// its first value: the caller must refill the complex array before reading
// it again.
void fft(FftPlanRec& plan);

// Allocates rho (nvoxtot), rhoold and rho1 when the iteration scheme asks
// for them (words 7 and 8 of gdmpar), sumrho on nvoxfine when densities are
// summed, and makes rho2sf and sf2rho on nvox with rho and sf.
void setuprhoandfft();

}  // namespace qx
