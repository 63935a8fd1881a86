// The kept densities and the repetition of runs for the repeat mode
// "never": the density of the run is written under the output names and no
// further run follows. (The run set-up refuses the other modes for now.)
#include "driver/qx_module.h"
#include "engine/engine_services.h"

namespace qx {

bool rhoshouldbewritten() {
  auto& m = qx_module;
  m.currhofile = m.outrhofile;
  return true;
}

bool repeatcf() { return false; }

}  // namespace qx
