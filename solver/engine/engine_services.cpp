// Stand-ins until the charge-flipping engine is built: each stops the job
// with a message naming what is missing. A single run (repeatmode "never",
// densities not summed), as a Fourier synthesis makes it, needs no ranking
// of densities: its density goes under the output names and no run follows.
#include "engine/engine_services.h"

#include "driver/messages.h"
#include "driver/qx_module.h"

namespace qx {

namespace {
constexpr std::string_view engine = "the charge-flipping engine";

bool singlerun() { return qx_module.repeatmode == "never" && qx_module.wantsumrho == 0; }
}  // namespace

void chargeflipping() { notavailable(engine); }
bool rhoshouldbewritten() {
  if (!singlerun()) notavailable(engine);
  qx_module.currhofile = qx_module.outrhofile;
  return true;
}
bool repeatcf() {
  if (!singlerun()) notavailable(engine);
  return false;
}
void runmem() { notavailable("the maximum-entropy refinement"); }
void densitycorrelationtable() { notavailable("the cluster analysis of the kept densities"); }

}  // namespace qx
