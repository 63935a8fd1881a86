// Stand-ins until these steps are built.
#include "driver/driver_services.h"

#include "driver/messages.h"

namespace qx {

void testsystem() {}  // the solver runs no shell, so no command form is chosen
void removeforviewer() {}  // no viewer link can have been made yet
void writerefl() { notavailable("the structure-factor table of a run"); }
void writefullrefl(const std::string&) { notavailable("the full reflection list"); }

}  // namespace qx
