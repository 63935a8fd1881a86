// Stand-in until the symmetry analysis of the density is built: the step
// after a run only transforms the final structure factors back into rho,
// and a job that asks for an analysis is told in its log that there is none.
#include "symsearch/symsearch_services.h"

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/messages.h"
#include "driver/qx_module.h"

namespace qx {

void handlesymmetry() {
  auto& m = qx_module;
  if (m.searchsym != 0 || m.averagesym != 0 || m.derivesym != "no" || m.refrhotype != "none")
    logline("The symmetry analysis of the density is not available in this build; the density is not "
            "shifted, averaged or compared.");
  memrefl2sf();
  fft(m.sf2rho);
}

}  // namespace qx
