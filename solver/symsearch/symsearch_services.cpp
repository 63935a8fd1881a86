// Stand-in until the symmetry analysis of the density is built.
#include "symsearch/symsearch_services.h"

#include "driver/messages.h"

namespace qx {

void handlesymmetry() { notavailable("the symmetry analysis of the density"); }

}  // namespace qx
