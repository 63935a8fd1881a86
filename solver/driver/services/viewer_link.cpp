#include "driver/services/viewer_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "data/ccp4_map.h"
#include "data/xplor_map.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

extern char** environ;

namespace qx {

namespace {

namespace fs = std::filesystem;

constexpr const char* lockfile = viewerlockfile.data();
constexpr const char* userscript = "watchquenlorix.py";
constexpr const char* scriptinuse = viewerscript.data();

// Like touch: makes the file when it is missing, keeps it when it exists.
bool touch(const char* name) {
  std::ofstream f(name, std::ios::out | std::ios::app);
  return f.is_open();
}

// Chimera on the monitor script, in the background: its input is not the
// job's keyboard (as for a background command of a shell), and nobody
// waits for it; reapviewer collects it once it has ended.
void startchimera() {
  QxModule& m = qx_module;
  char program[] = "chimera";
  std::string script(scriptinuse);
  char* argv[] = {program, script.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errormsg("Cannot start chimera: " + std::string(std::strerror(rc)) + ".");
    return;
  }
  m.viewerpid = static_cast<int>(pid);
}

// Collects the viewer once it has ended, so that it leaves no zombie.
void reapviewer() {
  QxModule& m = qx_module;
  if (m.viewerpid <= 0) return;
  int status = 0;
  if (waitpid(static_cast<pid_t>(m.viewerpid), &status, WNOHANG) != 0) m.viewerpid = 0;
}

// Deletes a file like rm -f: a missing file is no fault.
void removequietly(const char* name) {
  std::error_code ec;
  fs::remove(name, ec);
  if (ec) errormsg("Cannot delete file " + std::string(name) + ": " + ec.message() + ".");
}

}  // namespace

void runviewer() {
  QxModule& m = qx_module;
  if (m.viewprogress != ProgressViewer::chimera && m.viewprogress != ProgressViewer::vesta) return;
  if (!touch(lockfile)) errormsg("Cannot create the lock file " + std::string(lockfile) + " for the viewer.");
  m.viewerlinked = 1;
  if (m.viewprogress == ProgressViewer::vesta) return;  // the user opens the XPLOR map in VESTA
  std::error_code ec;
  if (fs::exists(userscript, ec)) {
    fs::copy_file(userscript, scriptinuse, fs::copy_options::overwrite_existing, ec);
    if (ec) errormsg("Cannot copy " + std::string(userscript) + " to " + scriptinuse + ": " + ec.message() + ".");
  } else {
    writechimerascript();
  }
  startchimera();
}

void writechimerascript() {
  std::ofstream out(scriptinuse, std::ios::out | std::ios::trunc);
  out << "# Shows the density of a running quenlorix job in Chimera and reads the\n"
         "# map again every delay milliseconds while the job's lock file exists.\n"
         "import os\n"
         "import chimera\n"
         "from chimera import tkgui\n"
         "class monitor_volume:\n"
         "    def __init__(self, mapfile, lockfile, delay=100):\n"
         "        self.lockfile, self.delay = lockfile, delay\n"
         "        self.volume = chimera.openModels.open(mapfile)[0]\n"
         "        self.volume.show()\n"
         "        self.refresh()\n"
         "    def refresh(self):\n"
         "        self.volume.data.values_changed()\n"
         "        self.volume.show()\n"
         "        if not os.path.exists(self.lockfile):\n"
         "            self.volume.data.values_changed()\n"
         "            self.volume.show()\n"
         "            return\n"
         "        tkgui.app.after(self.delay, self.refresh)\n"
      << "monitor_volume('" << viewermap(true).shown << "', '" << lockfile << "')\n";
  out.close();
  if (out.fail()) errormsg("Cannot write the monitor script " + std::string(scriptinuse) + ".");
}

void writeforviewer() {
  QxModule& m = qx_module;
  reapviewer();
  if (m.viewprogress != ProgressViewer::chimera && m.viewprogress != ProgressViewer::vesta) return;
  const bool chimera = m.viewprogress == ProgressViewer::chimera;
  const std::string written(viewermap(chimera).written), shown(viewermap(chimera).shown);
  if (chimera)
    writeccp4(m.rho, written);
  else
    writexplor(m.rho, written);
  // a rename within a folder replaces the old map in one step: the viewer
  // reads either the old map or the new one, never half of one
  std::error_code ec;
  fs::rename(written, shown, ec);
  if (ec) errormsg("Cannot rename " + written + " to " + shown + ": " + ec.message() + ".");
}

ViewerMap viewermap(bool chimera) {
  if (chimera) return {"tmpqx4viewer2.ccp4", "tmpqx4viewer.ccp4"};
  return {"tmpqx4viewer2.xplor", "tmpqx4viewer.xplor"};
}

void removeforviewer() {
  QxModule& m = qx_module;
  removequietly(lockfile);
  if (m.viewprogress == ProgressViewer::chimera) removequietly(scriptinuse);
  m.viewerlinked = 0;
  reapviewer();
}

void releaseviewerlock() {
  QxModule& m = qx_module;
  if (m.viewerlinked == 0) return;
  std::error_code ec;
  fs::remove(lockfile, ec);
  m.viewerlinked = 0;
}

}  // namespace qx
