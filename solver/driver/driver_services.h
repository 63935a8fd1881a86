// Steps of the run driver that the main program calls and that this version
// does not have yet (settings echo); each moves to the header
// of its own concern when it is built.
#pragma once
#include <string>

namespace qx {

// The settings echo in the log.
void inputlog();

}  // namespace qx
