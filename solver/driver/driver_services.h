// Steps of the run driver that the main program calls and that this version
// does not have yet (settings echo, viewer link); each moves to the header
// of its own concern when it is built.
#pragma once
#include <string>

namespace qx {

// The settings echo in the log.
void inputlog();
// Removes the outside viewer's lock file and monitor script.
void removeforviewer();

}  // namespace qx
