// Stand-ins until these steps are built.
#include "driver/driver_services.h"

#include "driver/messages.h"

namespace qx {

void inputlog() { framedlabel(1, "Following data were read from the input file or set as default:"); }

}  // namespace qx
