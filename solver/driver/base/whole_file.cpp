#include "driver/base/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qx {

namespace {

namespace fs = std::filesystem;

// The signals that end a job while it may be writing: the user's Ctrl-C,
// a kill, a closed terminal, a file grown over the size limit.
constexpr std::array stopsignals{SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// The files that a stop by signal removes: the parts being written and
// the empty claims of output names. The handler reads them from fixed
// buffers, since it may neither allocate nor lock; the table changes only
// while the stop signals are held back, so the handler always finds it
// whole.
constexpr int maxremovals = 8;
constexpr size_t maxname = 4096;
char removals[maxremovals][maxname];
volatile sig_atomic_t inuse[maxremovals];

extern "C" void removeandstop(int sig) {
  for (int k = 0; k < maxremovals; ++k)
    if (inuse[k] != 0) ::unlink(removals[k]);
  // The signal's own ending: its default action, taken once the handler
  // returns and the signal is no longer held back.
  struct sigaction ending{};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(sig, &ending, nullptr);
  raise(sig);
}

sigset_t stopset() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : stopsignals) sigaddset(&set, sig);
  return set;
}

// Installed with the first file to remove, for the signals that would end
// the job as they stand; a signal that the job was started to ignore stays
// ignored.
void installhandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction handler{};
  handler.sa_handler = removeandstop;
  handler.sa_mask = stopset();
  for (int sig : stopsignals) {
    struct sigaction old{};
    if (sigaction(sig, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL)
      sigaction(sig, &handler, nullptr);
  }
}

// Holds the stop signals back while it lives.
class StopsHeld {
 public:
  StopsHeld() {
    const sigset_t set = stopset();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~StopsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t old_;
};

// The name as the handler unlinks it, whatever the working folder is then.
std::string absolutename(const fs::path& name) {
  std::error_code ec;
  const fs::path full = fs::absolute(name, ec);
  return (ec ? name : full).lexically_normal().string();
}

// With the stop signals held back: the slot of the name, -1 when the name
// is too long or the table full (the file is then written all the same).
int addremoval(const std::string& name) {
  installhandler();
  if (name.size() >= maxname) return -1;
  for (int k = 0; k < maxremovals; ++k) {
    if (inuse[k] != 0) continue;
    std::memcpy(removals[k], name.c_str(), name.size() + 1);
    inuse[k] = 1;
    return k;
  }
  return -1;
}

int findremoval(const std::string& name) {
  for (int k = 0; k < maxremovals; ++k)
    if (inuse[k] != 0 && name == removals[k]) return k;
  return -1;
}

void dropremoval(int& slot) {
  if (slot >= 0) inuse[slot] = 0;
  slot = -1;
}

}  // namespace

WholeFile::WholeFile(const std::string& target, std::ios::openmode mode) {
  mode |= std::ios::out | std::ios::trunc;
  std::error_code ec;
  fs::path file = target;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    file = fs::canonical(file, ec);
    if (ec) file.clear();  // a link to nothing: written in place
  }
  const fs::file_status status = file.empty() ? fs::file_status() : fs::status(file, ec);
  if (file.empty() || (fs::exists(status) && !fs::is_regular_file(status))) {
    open(target, mode);
    return;
  }
  target_ = absolutename(file);
  part_ = target_ + ".qxpart";
  {
    StopsHeld held;
    slot_ = addremoval(part_);
  }
  open(part_, mode);
  if (!is_open()) discard();
}

WholeFile::~WholeFile() {
  if (!part_.empty()) discard();
}

FileEnd WholeFile::finish() {
  // buffered output fails at the latest when it is flushed
  flush();
  const bool written = good();
  close();
  const FileEnd end = !written ? FileEnd::writefailed : fail() ? FileEnd::closefailed : FileEnd::complete;
  if (part_.empty()) return end;
  if (end != FileEnd::complete) {
    discard();
    return end;
  }
  StopsHeld held;
  std::error_code ec;
  fs::rename(part_, target_, ec);
  if (ec) {
    discard();
    return FileEnd::renamefailed;
  }
  // the target now holds the complete file, which a stop keeps, also where
  // it was an empty claim
  dropremoval(slot_);
  int claim = findremoval(target_);
  dropremoval(claim);
  part_.clear();
  return FileEnd::complete;
}

void WholeFile::discard() {
  if (is_open()) close();
  StopsHeld held;
  ::unlink(part_.c_str());
  dropremoval(slot_);
  part_.clear();
}

int claimfile(const std::string& name) {
  StopsHeld held;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  addremoval(absolutename(name));
  return 0;
}

void dropclaim(const std::string& name) {
  StopsHeld held;
  int claim = findremoval(absolutename(name));
  if (claim < 0) return;
  ::unlink(removals[claim]);
  dropremoval(claim);
}

}  // namespace qx
