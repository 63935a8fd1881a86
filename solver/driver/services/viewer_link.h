// The link to an outside molecular viewer that shows the density while the
// iteration runs. Fixed names in the working directory: the lock file
// "qxtmplock" lives from the first run to the end of the job; the viewer's
// map ("tmpqx4viewer.ccp4" for Chimera, "tmpqx4viewer.xplor" for VESTA) is
// written under a second name and renamed over the first, so the viewer
// never reads half a map; Chimera runs the monitor script
// "watchquenlorixtmp.py" (the user's own "watchquenlorix.py" when there is
// one), which reloads the map while the lock file exists. Reads
// viewprogress and rho, writes viewerlinked and viewerpid of qx_module.
#pragma once
#include <string_view>

namespace qx {

inline constexpr std::string_view viewerlockfile = "qxtmplock";
inline constexpr std::string_view viewerscript = "watchquenlorixtmp.py";

// The viewer's map as it is written and the name it is renamed to, for
// viewprogress chimera (a CCP4 map) or vesta (an XPLOR map).
struct ViewerMap {
  std::string_view written;
  std::string_view shown;
};
ViewerMap viewermap(bool chimera);

// At the first run: the lock file; for Chimera the monitor script and
// Chimera itself, started in the background on the script. Nothing for
// viewprogress 0.
void runviewer();

// Writes the built-in monitor script "watchquenlorixtmp.py" anew.
void writechimerascript();

// The current density rho as the viewer's map, written under the second
// name and renamed over the first.
void writeforviewer();

// At the normal end of the job: removes the lock file and, for Chimera, the
// monitor script in use; the map stays for the user.
void removeforviewer();

// After a stop: removes the lock file of a link made by this job, so that
// a running monitor ends.
void releaseviewerlock();

}  // namespace qx
