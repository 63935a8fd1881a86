// The kept densities and the repetition of runs for the repeat mode
// "never": the density of the run is written under the output names and no
// further run follows. (The run set-up refuses the other modes for now.)
#include "driver/messages.h"
#include "driver/qx_module.h"
#include "engine/engine_services.h"

namespace qx {

bool rhoshouldbewritten() {
  auto& m = qx_module;
  if (m.repeatmode != "never") notavailable("the repetition of runs");
  m.currhofile = m.outrhofile;
  return true;
}

bool repeatcf() {
  if (qx_module.repeatmode != "never") notavailable("the repetition of runs");
  return false;
}

}  // namespace qx
