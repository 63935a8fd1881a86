// Stand-in until the derivation of the space group from the density is
// built.
#include "symsearch/symmetry_derivation.h"

#include "driver/messages.h"

namespace qx {

void derivesymmetry() { notavailable("the derivation of the space group from the density"); }

}  // namespace qx
