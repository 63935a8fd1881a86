// Stand-ins until these steps of the engine are built: each stops the job
// with a message naming what is missing.
#include "engine/engine_services.h"

#include "driver/messages.h"

namespace qx {

void runmem() { notavailable("the maximum-entropy refinement"); }
void densitycorrelationtable() { notavailable("the cluster analysis of the kept densities"); }

}  // namespace qx
