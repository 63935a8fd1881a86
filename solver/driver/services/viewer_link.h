// The link to an outside molecular viewer that shows the density while the
// iteration runs. Fixed names in the working directory: the lock file
// "qxtmplock", the viewer's map ("tmpqx4viewer.ccp4" for Chimera,
// "tmpqx4viewer.xplor" for VESTA), written whole and renamed onto its name
// so that the viewer never reads half a map, and the monitor script
// "watchquenlorixtmp.py" that Chimera runs (the user's own
// "watchquenlorix.py" when there is one), which reloads the map while the
// lock file exists. One job at a time holds the link: the first job that
// shows its density takes the lock file and keeps it locked until it ends;
// a job that finds it locked by another says so and runs without the link,
// so that it neither writes the other's map nor removes its files. A lock
// file that no running job holds (left by a job that was killed) is taken
// over. Reads viewprogress and rho, writes viewerlinked, viewerlockfd and
// viewerpid of qx_module.
#pragma once
#include <string_view>

namespace qx {

inline constexpr std::string_view viewerlockfile = "qxtmplock";
inline constexpr std::string_view viewerscript = "watchquenlorixtmp.py";

// The viewer's map: a CCP4 map for viewprogress chimera, an XPLOR map for
// vesta.
std::string_view viewermap(bool chimera);

// At the first run: the link (the lock file); for Chimera the monitor
// script and Chimera itself, started in the background on the script.
// Nothing for viewprogress 0, nor when another job holds the link.
void runviewer();

// Writes the built-in monitor script "watchquenlorixtmp.py" anew.
void writechimerascript();

// The current density rho as the viewer's map, when the job holds the link
// (taken at the first call). A map that cannot be written is reported and
// the run goes on: it is a view of the run, not its result.
void writeforviewer();

// At the normal end of the job: removes the lock file and the monitor
// script that the job made, and lets the link go; the map stays for the
// user.
void removeforviewer();

// After a stop: removes the lock file of a link held by this job, so that
// a running monitor ends, and lets the link go.
void releaseviewerlock();

}  // namespace qx
