#include "data/fourier_mode.h"

#include <algorithm>
#include <cmath>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

void fourier(int direction) {
  auto& m = qx_module;
  if (direction == -1) {
    // The input B is stored negated, so sf receives conj F with the observed
    // amplitude and the input phase; missing reflections add nothing.
    std::fill(m.sf.begin(), m.sf.end(), 0.0f);
    for (int j = m.mstartf; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[static_cast<size_t>(j)];
      const float phi = phase(r.inputa, r.inputb);
      m.sf[static_cast<size_t>(r.position)] = r.obsamp * std::cos(phi);
      m.sf[static_cast<size_t>(r.position) + 1] = r.obsamp * std::sin(phi);
    }
    sf2memrefl();
    sf2refl();
    fft(m.sf2rho);
    checkfinitedensity(m.rho, "the density of the Fourier synthesis");
  } else {
    fft(m.rho2sf);
    sf2memrefl();
    sf2refl();
    if (m.inperform == perform::symmetry)
      for (int j = m.mstartf; j <= m.mendf; ++j) {
        auto& r = m.memrefl[static_cast<size_t>(j)];
        r.obsamp = r.curramp;
      }
  }
}

}  // namespace qx
