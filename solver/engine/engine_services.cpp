// Stand-ins until the charge-flipping engine is built: each stops the job
// with a message naming what is missing.
#include "engine/engine_services.h"

#include "driver/messages.h"

namespace qx {

namespace {
constexpr std::string_view engine = "the charge-flipping engine";
}

void chargeflipping() { notavailable(engine); }
bool rhoshouldbewritten() { notavailable(engine); }
bool repeatcf() { notavailable(engine); }
void runmem() { notavailable("the maximum-entropy refinement"); }
void densitycorrelationtable() { notavailable("the cluster analysis of the kept densities"); }

}  // namespace qx
