#include "data/fft_plans.h"

#include <fftw3.h>

#include <algorithm>
#include <limits>
#include <new>

#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

FftPlanRec makefftplan(std::span<const int> n, FftArray& realarray, FftArray& complexarray,
                       int dir, int fastfft) {
  if (dir != 1 && dir != -1)
    stopprogram("Error, Wrong FFT direction. Internal error of the program, please contact author.");
  const GridLayout g = nvoxrelatedarrays(n);
  if (static_cast<int64_t>(realarray.size()) < g.ntot ||
      static_cast<int64_t>(complexarray.size()) < 2 * g.ntotsf)
    stopprogram("Error, the arrays of the FFT are smaller than its grid. Internal error of the program, please contact author.");

  // FFTW's last dimension is the fastest and the halved one; ours is the
  // first, so the division goes in reversed.
  std::vector<int> dims(n.rbegin(), n.rend());
  const unsigned flags = fastfft != 0 ? FFTW_MEASURE : FFTW_ESTIMATE;

  // Measuring runs transforms on the arrays it plans on: keep their values.
  FftArray keepreal, keepcomplex;
  if (fastfft != 0) {
    keepreal.assign(realarray.begin(), realarray.begin() + g.ntot);
    keepcomplex.assign(complexarray.begin(), complexarray.begin() + 2 * g.ntotsf);
  }

  FftPlanRec p;
  p.dir = dir;
  p.realarray = realarray.data();
  p.nreal = static_cast<std::size_t>(g.ntot);
  p.complexarray = complexarray.data();
  p.ncomplex = static_cast<std::size_t>(2 * g.ntotsf);
  auto* cplx = reinterpret_cast<fftwf_complex*>(complexarray.data());
  const int rank = static_cast<int>(dims.size());
  if (dir == 1) {
    p.plan.reset(fftwf_plan_dft_r2c(rank, dims.data(), realarray.data(), cplx, flags));
    p.norm = 1.0f;
  } else {
    p.plan.reset(fftwf_plan_dft_c2r(rank, dims.data(), cplx, realarray.data(), flags));
    p.norm = static_cast<float>(g.ntot);
  }
  if (!p.plan)
    stopprogram("Error, cannot initiate the FFT routine. The communication with FFTW3 does not work. Sorry.");

  if (fastfft != 0) {
    std::copy(keepreal.begin(), keepreal.end(), realarray.begin());
    std::copy(keepcomplex.begin(), keepcomplex.end(), complexarray.begin());
  }
  return p;
}

void fft(FftPlanRec& plan) {
  fftwf_execute(plan.plan.get());
  if (plan.dir != -1) return;
  // One pass over the density, in blocks of fixed length that the compiler
  // turns into vector code; the product with 1/norm differs from the
  // quotient by at most one unit in the last place.
  const float scale = 1.0f / plan.norm;
  float* r = plan.realarray;
  constexpr std::size_t block = 16;
  const std::size_t nblocked = plan.nreal - plan.nreal % block;
  for (std::size_t i = 0; i < nblocked; i += block)
    for (std::size_t j = 0; j < block; ++j) r[i + j] *= scale;
  for (std::size_t i = nblocked; i < plan.nreal; ++i) r[i] *= scale;
  // FFTW's complex-to-real transform overwrites its input. Say so in the
  // array itself: F(000) becomes NaN, so a reader that did not refill the
  // grid sees it at once instead of reading plausible garbage.
  plan.complexarray[0] = std::numeric_limits<float>::quiet_NaN();
}

void setuprhoandfft() {
  auto& m = qx_module;
  const auto ntot = static_cast<std::size_t>(m.nvoxtot);
  try {
    m.rho.assign(ntot, 0.0f);
    if (m.gdmpar[6] != 0.0f) m.rhoold.assign(ntot, 0.0f);
    if (m.gdmpar[7] != 0.0f) m.rho1.assign(ntot, 0.0f);
  } catch (const std::bad_alloc&) {
    stopprogram("Error allocating arrays rho, rhoold or rho1! Too little memory?");
  }
  m.rho2sf = makefftplan(m.nvox, m.rho, m.sf, 1, m.fastfft);
  m.sf2rho = makefftplan(m.nvox, m.rho, m.sf, -1, m.fastfft);
  if (m.wantsumrho != SumMode::none) {
    const GridLayout fine = nvoxrelatedarrays(m.nvoxfine);
    try {
      m.sumrho.assign(static_cast<std::size_t>(fine.ntot), 0.0f);
    } catch (const std::bad_alloc&) {
      stopprogram("Error allocating array sumrho! Too little memory?");
    }
  }
}

}  // namespace qx
