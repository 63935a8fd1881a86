#include "driver/base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qx {

namespace {

namespace fs = std::filesystem;

// The signals that end a job while it may be writing: the user's Ctrl-C and
// Ctrl-\, a kill, a closed terminal, a file grown over the size limit.
constexpr std::array stopsignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ};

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

// The file that a write of name replaces: the name itself, or the file that
// a symbolic link names; empty for a link to nothing, which is written in
// place.
fs::path replacedfile(const std::string& name) {
  std::error_code ec;
  fs::path file = name;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    file = fs::canonical(file, ec);
    if (ec) file.clear();
  }
  return file;
}

// Access for the user the job runs as, as the open will test it.
bool allowed(const fs::path& name, int how) { return faccessat(AT_FDCWD, name.c_str(), how, AT_EACCESS) == 0; }

// Whether a file may be renamed over: in a sticky folder (a shared one
// like /tmp) only the owner of the file or of the folder may replace a
// file, however open its permissions; root may replace any.
bool mayreplace(const fs::path& file, const std::string& folder) {
  struct stat f {}, d {};
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  if (::stat(file.c_str(), &f) != 0 || ::stat(dir.c_str(), &d) != 0) return true;
  if ((d.st_mode & S_ISVTX) == 0) return true;
  const uid_t user = geteuid();
  return user == 0 || f.st_uid == user || d.st_uid == user;
}

// The writes of this process, which number their parts.
unsigned writes = 0;

// The part of a write of target: beside it, named after it, the process and
// the write, shortened where needed to the room of a file name.
std::string partname(const std::string& target) {
  const std::string tail = "." + std::to_string(getpid()) + "." + std::to_string(++writes) + ".qxpart";
  const fs::path file(target);
  std::string name = file.filename().string();
  if (name.size() + tail.size() > NAME_MAX) name.resize(NAME_MAX - tail.size());
  return (file.parent_path() / (name + tail)).string();
}

}  // namespace

WholeFile::WholeFile(const std::string& target, std::ios::openmode mode) {
  mode |= std::ios::out | std::ios::trunc;
  std::error_code ec;
  const fs::path file = replacedfile(target);
  const fs::file_status status = file.empty() ? fs::file_status() : fs::status(file, ec);
  if (file.empty() || (fs::exists(status) && !fs::is_regular_file(status))) {
    open(target, mode);
    return;
  }
  // a file the user protected stays, as the open of a write into it fails
  if (fs::exists(status) && !allowed(file, W_OK)) {
    setstate(std::ios::failbit);
    return;
  }
  target_ = absolutename(file);
  if (!createpart()) {
    setstate(std::ios::failbit);
    return;
  }
  open(part_, mode);
  if (!is_open()) discard();
}

// Creates a part of this write's own; a name that exists (left by a job
// that was killed, or a file of the user's) is passed over.
bool WholeFile::createpart() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = partname(target_);
    StopsHeld held;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::close(fd);
    part_ = name;
    slot_ = addremoval(part_);
    return true;
  }
  return false;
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
  // the new file has the permissions that the user gave the earlier one
  struct stat earlier {};
  if (::stat(target_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
    ::chmod(part_.c_str(), earlier.st_mode & 0777);
  StopsHeld held;
  std::error_code ec;
  fs::rename(part_, target_, ec);
  if (ec) {
    earlierkept_ = fs::is_regular_file(target_, ec);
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

std::string_view writeproblem(const std::string& name) {
  const fs::path file = replacedfile(name);
  if (file.empty()) return {};  // a link to nothing: its write reports what stands in the way
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (fs::is_directory(status)) return "it is a folder";
  // a folder that may not be searched hides what it holds
  if (ec && status.type() != fs::file_type::not_found) return "the folder is not writable";
  if (fs::exists(status)) {
    if (!allowed(file, W_OK)) return "the file is write-protected";
    if (!fs::is_regular_file(status)) return {};
  }
  const std::string folder = file.parent_path().string();
  const std::string_view problem = folderproblem(folder);
  if (problem.empty() && fs::exists(status) && !mayreplace(file, folder))
    return "the file belongs to another user in a sticky folder";
  return problem;
}

std::string_view folderproblem(const std::string& folder) {
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return "no such folder";
  // a part is made in the folder and renamed there
  if (!allowed(dir, W_OK | X_OK)) return "the folder is not writable";
  return {};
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
