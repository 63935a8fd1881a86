#include "driver/services/viewer_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/ccp4_map.h"
#include "data/xplor_map.h"
#include "driver/base/messages.h"
#include "driver/base/whole_file.h"
#include "driver/state/qx_module.h"

extern char** environ;

namespace qx {

namespace {

namespace fs = std::filesystem;

constexpr const char* lockfile = viewerlockfile.data();
constexpr const char* userscript = "watchquenlorix.py";
constexpr const char* scriptinuse = viewerscript.data();

bool shows(const QxModule& m) {
  return m.viewprogress == ProgressViewer::chimera || m.viewprogress == ProgressViewer::vesta;
}

void runwithout(const std::string& reason) {
  errormsg(reason + " This job runs without the viewer link.");
  qx_module.viewerlinked = -1;
}

// Takes the link: the lock file, made when it is missing, locked for as
// long as the job runs. The lock ends with the job that holds it, however
// that job ends, so a lock file left by a killed job is free to take.
void takelink() {
  QxModule& m = qx_module;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // not handed on to Chimera, which would keep the lock after the job
    const int fd = ::open(lockfile, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      runwithout("Cannot take the lock file " + std::string(lockfile) + " for the viewer: " +
                 std::strerror(errno) + ".");
      return;
    }
    // a file system that locks no files keeps the link without this guard
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      runwithout("Another job shows its density in the viewer (the lock file " + std::string(lockfile) +
                 " is in use).");
      return;
    }
    // the job that held the lock may have removed the file between the open
    // and the lock: a lock on a removed file guards nothing, so try again
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && ::stat(lockfile, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      m.viewerlockfd = fd;
      m.viewerlinked = 1;
      return;
    }
    ::close(fd);
  }
  runwithout("The lock file " + std::string(lockfile) + " for the viewer keeps changing.");
}

// Whether the job holds the link, taken at the first asking.
bool holdslink() {
  if (qx_module.viewerlinked == 0) takelink();
  return qx_module.viewerlinked > 0;
}

// Lets the link go, once its files are removed: until then the lock keeps
// a job that starts meanwhile from taking a link about to end.
void droplink() {
  QxModule& m = qx_module;
  if (m.viewerlockfd >= 0) ::close(m.viewerlockfd);
  m.viewerlockfd = -1;
  m.viewerlinked = 0;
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
  if (!shows(m) || !holdslink()) return;
  if (m.viewprogress == ProgressViewer::vesta) return;  // the user opens the XPLOR map in VESTA
  std::error_code ec;
  if (fs::exists(userscript, ec)) {
    fs::copy_file(userscript, scriptinuse, fs::copy_options::overwrite_existing, ec);
    if (ec) errormsg("Cannot copy " + std::string(userscript) + " to " + scriptinuse + ": " + ec.message() + ".");
  } else {
    writechimerascript();
  }
  m.viewerlinked = 2;
  startchimera();
}

void writechimerascript() {
  WholeFile out{std::string(scriptinuse)};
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
      << "monitor_volume('" << viewermap(true) << "', '" << lockfile << "')\n";
  if (out.finish() != FileEnd::complete) errormsg("Cannot write the monitor script " + std::string(scriptinuse) + ".");
}

void writeforviewer() {
  QxModule& m = qx_module;
  reapviewer();
  if (!shows(m) || !holdslink()) return;
  const bool chimera = m.viewprogress == ProgressViewer::chimera;
  const std::string map(viewermap(chimera));
  // the whole-file writer renames the complete map onto its name: the
  // viewer reads either the old map or the new one, never half of one
  try {
    if (chimera)
      writeccp4(m.rho, map, OnFailure::raise);
    else
      writexplor(m.rho, map, OnFailure::raise);
  } catch (const WriteFailure& f) {
    reportwrite(f);
    cannotsave("write", map, "The viewer shows an earlier density; the run goes on.");
  }
}

std::string_view viewermap(bool chimera) { return chimera ? "tmpqx4viewer.ccp4" : "tmpqx4viewer.xplor"; }

void removeforviewer() {
  QxModule& m = qx_module;
  if (m.viewerlinked == 2) removequietly(scriptinuse);
  if (m.viewerlinked > 0) removequietly(lockfile);
  droplink();
  reapviewer();
}

void releaseviewerlock() {
  std::error_code ec;
  if (qx_module.viewerlinked > 0) fs::remove(lockfile, ec);
  droplink();
}

}  // namespace qx
