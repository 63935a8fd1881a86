/*
 * Puts FFTW's single-precision allocator and plan destructor behind plain functions, for
 * FftwAllocator and the unique_ptr in FftPlanRec.
 */
#include "driver/base/fft_arrays.h"

#include <fftw3.h>

#include <new>

namespace qx {

void* fftalloc(std::size_t bytes) {
  void* p = fftwf_malloc(bytes);
  // A null result for a nonzero request becomes std::bad_alloc, as an allocator must report
  // failure; a zero-byte request may return null without throwing.
  if (p == nullptr && bytes > 0) throw std::bad_alloc();
  return p;
}

void fftfree(void* p) noexcept { fftwf_free(p); }

void FftPlanDestroy::operator()(fftwf_plan_s* p) const noexcept { fftwf_destroy_plan(p); }

}  // namespace qx
