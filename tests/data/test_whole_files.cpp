// Every density and reflection file replaces the earlier one whole or not at
// all: a write that fails between its first and its last line (here a file
// size limit cuts it short) or that a signal ends leaves the earlier file
// byte for byte and no part file beside it; two writers of one name, in one
// job or in two, each write a part of their own; a new file keeps the
// earlier one's permissions. Two jobs in one folder share the outside
// viewer's files: one holds the link, and neither loses its run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../driver/driver_test_util.h"
#include "../time_limit.h"

#include "data/density_files.h"
#include "density_file_fixture.h"
#include "density_group_fixture.h"
#include "driver/base/messages.h"
#include "driver/services/reflection_reports.h"
#include "driver/services/viewer_link.h"

using qx::qx_module;
namespace fs = std::filesystem;

namespace {

// Writes beyond limit bytes of any file fail while it lives; SIGXFSZ is
// ignored, so that the write returns an error instead of ending the test.
class FileLimit {
 public:
  explicit FileLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldsignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old_;
    cut.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &cut);
  }
  ~FileLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldsignal_);
  }

 private:
  rlimit old_{};
  void (*oldsignal_)(int) = nullptr;
};

// The names of the files in dir.
std::set<std::string> filesin(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A job on a grid whose maps run to hundreds of kilobytes, in P-1, with a
// working list of a few hundred reflections.
void setjob() {
  densfix::setjob3d({24, 30, 36});
  densfix::setgrouphall("-P 1");
  auto& q = qx_module;
  q.memrefl = {densfix::entry({0, 0, 0}, 0, 100.0f, 100.0f, 0.0f)};
  for (int h = 1; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        const float a = 0.5f * static_cast<float>(h - k), b = 0.25f * static_cast<float>(l) + 1.0f;
        q.memrefl.push_back(densfix::entry({h, k, l}, 0, std::hypot(a, b), a, b));
      }
  q.mstartf = 0;
  q.mendf = static_cast<int>(q.memrefl.size()) - 1;
}

}  // namespace

TEST(WholeFiles, AWriteCutShortLeavesTheEarlierFileAndNoPart) {
  setjob();
  const fs::path dir = densfix::scratch();
  densfix::InScratch here(dir);
  auto& q = qx_module;
  // Each writer as the job calls it; true when it says it wrote the file.
  const auto density = [&](const char* format) {
    return [format, &q](const std::string& file) {
      std::string name = file;
      return qx::trywriterho(q.rho, name, format);
    };
  };
  const auto stopping = [](const std::function<void()>& write) {
    try {
      write();
      return true;
    } catch (const qx::StopProgram&) {
      return false;
    }
  };
  const struct {
    std::string file;
    std::function<bool(const std::string&)> write;
  } writers[] = {
      {"map.xplor", density("xplor")},
      {"map.ccp4", density("ccp4")},
      {"map.m81", density("zelk")},
      {"refl.m80", density("m80")},
      {"group.ins", density("shelxsym")},
      // the map after a run, which stops the job when it cannot be written
      {"run.xplor", [&](const std::string& file) {
         std::string name = file;
         return stopping([&] { qx::writerho(q.rho, name, "xplor"); });
       }},
      // the full list reports a failure in the log and goes on
      {"full.hkl", [](const std::string& file) {
         const size_t before = densfix::logtext().size();
         qx::writefullrefl(file);
         return densfix::logtext().find("has not been saved", before) == std::string::npos;
       }},
      // the viewer's map, a view of the run that the run can do without:
      // a failure is reported and the job goes on
      {"tmpqx4viewer.ccp4", [&](const std::string& file) {
         q.viewprogress = qx::ProgressViewer::chimera;
         const size_t before = densfix::logtext().size();
         qx::writeforviewer();
         qx::removeforviewer();
         return densfix::logtext().find("Error, can't write file \"" + file + "\".", before) == std::string::npos;
       }},
  };
  // the folder holds the log and the files written, nothing beside them
  std::set<std::string> files{"job.qxlog"};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.file);
    files.insert(w.file);
    ASSERT_TRUE(w.write(w.file));
    const std::string complete = densfix::readfile(w.file);
    ASSERT_GT(complete.size(), 40u);
    const std::string earlier = "the earlier " + w.file + "\n";
    densfix::writefile(w.file, earlier);
    bool written = true;
    {
      FileLimit limit(complete.size() / 2);
      written = w.write(w.file);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(densfix::readfile(w.file), earlier);
    EXPECT_EQ(filesin(dir), files);
    // and without the limit the new file replaces the earlier one
    ASSERT_TRUE(w.write(w.file));
    EXPECT_EQ(densfix::readfile(w.file), complete);
    EXPECT_EQ(filesin(dir), files);
  }
}

// With rewriting off the output name is claimed by an empty file before the
// map is written: a write that fails frees the name again, and the next
// write takes it.
TEST(WholeFiles, AFailedWriteFreesTheNameItClaimed) {
  setjob();
  const fs::path dir = densfix::scratch();
  densfix::InScratch here(dir);
  auto& q = qx_module;
  q.rewriteoutput = 0;
  std::string name = "fresh.xplor";
  {
    FileLimit limit(4096);
    EXPECT_FALSE(qx::trywriterho(q.rho, name, "xplor"));
  }
  EXPECT_EQ(name, "fresh.xplor");
  EXPECT_EQ(filesin(dir), std::set<std::string>{"job.qxlog"});
  EXPECT_TRUE(qx::trywriterho(q.rho, name, "xplor"));
  EXPECT_EQ(name, "fresh.xplor");
  EXPECT_GT(fs::file_size("fresh.xplor"), 4096u);
}

// A map that replaces an earlier file keeps the permissions the user gave
// that file; a new map gets those of the user's umask.
TEST(WholeFiles, AMapKeepsThePermissionsOfTheEarlierFile) {
  setjob();
  const fs::path dir = densfix::scratch();
  densfix::InScratch here(dir);
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
    densfix::writefile("map.xplor", "the earlier map\n");
    fs::permissions("map.xplor", mode);
    std::string name = "map.xplor";
    ASSERT_TRUE(qx::trywriterho(qx_module.rho, name, "xplor"));
    EXPECT_GT(fs::file_size("map.xplor"), 100000u);
    EXPECT_EQ(fs::status("map.xplor").permissions(), mode) << std::oct << static_cast<int>(mode);
  }
  const mode_t usermask = umask(027);
  std::string name = "new.ccp4";
  EXPECT_TRUE(qx::trywriterho(qx_module.rho, name, "ccp4"));
  umask(usermask);
  EXPECT_EQ(fs::status("new.ccp4").permissions(), fs::perms(0640));
}

// Two writers of one name at once, their opens and writes interleaved:
// each writes a part of its own, both end complete, and the name holds the
// whole file of the one that finished last.
TEST(WholeFiles, TwoWritersOfOneNameBothEndComplete) {
  setjob();
  const fs::path dir = densfix::scratch();
  densfix::InScratch here(dir);
  std::string texta, textb;
  for (int k = 0; k < 20000; ++k) {
    texta += "line " + std::to_string(k) + " of the first writer\n";
    textb += "line " + std::to_string(k) + " of the second writer\n";
  }
  qx::WholeFile a("map.txt");
  qx::WholeFile b("map.txt");
  ASSERT_TRUE(a.is_open());
  ASSERT_TRUE(b.is_open());
  a << texta.substr(0, texta.size() / 2);
  b << textb.substr(0, textb.size() / 2);
  a << texta.substr(texta.size() / 2);
  b << textb.substr(textb.size() / 2);
  EXPECT_EQ(a.finish(), qx::FileEnd::complete);
  EXPECT_EQ(densfix::readfile("map.txt"), texta);
  EXPECT_EQ(b.finish(), qx::FileEnd::complete);
  EXPECT_EQ(densfix::readfile("map.txt"), textb);
  EXPECT_EQ(filesin(dir), (std::set<std::string>{"job.qxlog", "map.txt"}));
}

// A finished file that cannot take its name says that the earlier file is
// kept only when there is one: here the name became a folder while the file
// was written, and then the part was taken away under a map.
TEST(WholeFiles, AFailedRenameTellsWhetherAnEarlierFileIsKept) {
  setjob();
  const fs::path dir = densfix::scratch();
  densfix::InScratch here(dir);
  const auto failure = [](qx::WholeFile& out) {
    try {
      qx::closedensityfile(out, "Routine Test:", "File name: x");
    } catch (const qx::WriteFailure& f) {
      return f.lines.at(1) + " " + f.note;
    }
    return std::string("no failure");
  };
  {
    qx::WholeFile out("new.xplor");
    out << "a new map\n";
    fs::create_directories("new.xplor/inside");
    EXPECT_EQ(failure(out), "Error! Cannot give the new file its name. Nothing has been saved.");
  }
  densfix::writefile("map.xplor", "the earlier map\n");
  {
    qx::WholeFile out("map.xplor");
    out << "a new map\n";
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".qxpart") fs::remove(e.path());
    EXPECT_EQ(failure(out), "Error! Cannot put the new file in place of the earlier one. The earlier file is kept.");
  }
  EXPECT_EQ(densfix::readfile("map.xplor"), "the earlier map\n");
  EXPECT_EQ(filesin(dir), (std::set<std::string>{"job.qxlog", "map.xplor", "new.xplor"}));
}

// A map named by a symbolic link replaces the file the link names; the link
// stays a link.
TEST(WholeFiles, ALinkIsFollowedToItsFile) {
  setjob();
  const fs::path dir = densfix::scratch();
  densfix::InScratch here(dir);
  fs::create_directory("maps");
  densfix::writefile("maps/real.ccp4", "earlier");
  fs::create_symlink("maps/real.ccp4", "link.ccp4");
  std::string name = "link.ccp4";
  EXPECT_TRUE(qx::trywriterho(qx_module.rho, name, "ccp4"));
  EXPECT_TRUE(fs::is_symlink("link.ccp4"));
  EXPECT_EQ(fs::file_size("maps/real.ccp4"), 1032u * (1u + (24u * 30u * 36u + 257u) / 258u));
  EXPECT_EQ(filesin(dir), (std::set<std::string>{"job.qxlog", "link.ccp4", "maps"}));
  EXPECT_EQ(filesin(dir / "maps"), std::set<std::string>{"real.ccp4"});
}

namespace {

// A job started in the background; killed at the end of the test when it
// has not ended by then.
class BackgroundJob {
 public:
  BackgroundJob(const fs::path& input, const fs::path& screen)
      : pid_(qxtest::startprogram(std::string(QX_BINARY_DIR) + "/solver/quenlorix", {input.string()}, "/dev/null",
                                  screen.string())) {}
  ~BackgroundJob() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    end();
  }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool running() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // Stops the job where it is (SIGSTOP); false when it ended first.
  bool pause() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGSTOP);
    if (waitpid(pid_, &status_, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status_)) return true;
    pid_ = -1;
    return false;
  }
  void resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }
  // Waits for the end; the wait status.
  int end() {
    while (pid_ > 0 && waitpid(pid_, &status_, 0) == pid_)
      if (!WIFSTOPPED(status_)) pid_ = -1;
    return status_;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
  int status_ = 0;
};

// The example job with its map in dir, from the random start of seed, on
// an n x n x n grid, for two cycles without polishing: a large map quickly.
std::string mapjob(const fs::path& dir, const std::string& seed, int n) {
  const std::string grid = std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(n);
  return qxtest::examplejob(dir, {{"randomseed 3", "randomseed " + seed},
                                  {"maxcycles  300", "maxcycles  2\npolish no"},
                                  {"voxel      16 18 20", "voxel      " + grid},
                                  {"finevoxel  16 18 20", "finevoxel  " + grid}});
}

// Whether the process holds sig back (its signal mask, from /proc).
bool heldback(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigBlk:", 0) == 0) return ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1u) != 0;
  return false;
}

// Stops the job in the middle of its map: at a write into a part file in
// the folder that inotify watches, with the part still there and sig not
// held back, so that sig would reach the writer there. false when the job
// ended before it could be caught so.
bool pausewhilewriting(BackgroundJob& job, int inotify, const fs::path& dir, int sig) {
  const auto deadline = std::chrono::steady_clock::now() + timelimit(std::chrono::seconds(60));
  alignas(inotify_event) char buffer[8192];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{inotify, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      if (!job.running()) return false;
      continue;
    }
    const ssize_t n = read(inotify, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      const std::string name = e->len > 0 ? e->name : "";
      if (!name.ends_with(".qxpart")) continue;
      if (!job.pause()) return false;
      if (fs::exists(dir / name) && !heldback(job.pid(), sig)) return true;
      job.resume();
    }
  }
  return false;
}

}  // namespace

// Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), a kill (SIGTERM) or a closed terminal
// (SIGHUP) while the job writes its map: the job ends by the signal, the
// map of the job before stays byte for byte, and no part file is left. The
// job is caught in the middle of its map: the test watches the folder and
// stops the job at a write into its part, then sends the signal and lets it
// go on.
TEST(WholeFiles, AJobStoppedWhileWritingItsMapKeepsTheEarlierMap) {
  const fs::path dir = qxtest::scratchdir();
  const fs::path map = dir / "example.xplor";
  // a map of 1.3 MB, written in some hundred pieces
  const auto job = [&](const std::string& seed) { return mapjob(dir, seed, 48); };
  qxtest::writefile(dir / "example.inp", job("3"));
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "example.inp").string()}, screen), 0) << screen;
  const std::string earlier = qxtest::readfile(map);
  ASSERT_GT(earlier.size(), 1000000u);

  // the job stopped is another one, whose map differs from the earlier
  qxtest::writefile(dir / "example.inp", job("4"));
  // Ctrl-\ dumps no core here
  rlimit nocore{0, 0}, core{};
  getrlimit(RLIMIT_CORE, &core);
  nocore.rlim_max = core.rlim_max;
  setrlimit(RLIMIT_CORE, &nocore);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(inotify_add_watch(inotify, dir.c_str(), IN_MODIFY), 0);
    bool caught = false;
    // a job that writes its map before it is caught is run again
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      qxtest::writefile(map, earlier);
      BackgroundJob run(dir / "example.inp", dir / "screen.txt");
      ASSERT_GT(run.pid(), 0);
      caught = pausewhilewriting(run, inotify, dir, sig);
      if (!caught) continue;
      kill(run.pid(), sig);
      run.resume();
      const int status = run.end();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    }
    close(inotify);
    ASSERT_TRUE(caught) << "the job was never caught while it wrote its map";
    EXPECT_EQ(qxtest::readfile(map), earlier);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".qxpart") << e.path();
  }
  setrlimit(RLIMIT_CORE, &core);
  // run to its end, the other job replaces the map
  ASSERT_EQ(qxtest::runquenlorix({(dir / "example.inp").string()}, screen), 0) << screen;
  EXPECT_NE(qxtest::readfile(map), earlier);
  EXPECT_EQ(qxtest::readfile(map).substr(0, 4), " \n  ");
}

// Two jobs in one folder that write one map name, started together: both
// end 0, and the map is one complete map, that of one of the two jobs.
TEST(WholeFiles, TwoJobsWritingOneMapBothSucceed) {
  const fs::path dir = qxtest::scratchdir();
  const fs::path map = dir / "example.xplor";
  const auto job = [&](const std::string& seed) { return mapjob(dir, seed, 64); };
  qxtest::writefile(dir / "jobA.inp", job("3"));
  qxtest::writefile(dir / "jobB.inp", job("4"));
  // each job's map, written alone
  std::string screen;
  std::set<std::string> maps;
  for (const char* input : {"jobA.inp", "jobB.inp"}) {
    ASSERT_EQ(qxtest::runquenlorix({(dir / input).string()}, screen), 0) << screen;
    maps.insert(qxtest::readfile(map));
  }
  ASSERT_EQ(maps.size(), 2u);
  for (int pair = 0; pair < 3; ++pair) {
    SCOPED_TRACE(pair);
    fs::remove(map);
    BackgroundJob a(dir / "jobA.inp", dir / "screenA.txt");
    BackgroundJob b(dir / "jobB.inp", dir / "screenB.txt");
    const int enda = a.end(), endb = b.end();
    EXPECT_TRUE(WIFEXITED(enda) && WEXITSTATUS(enda) == 0) << qxtest::readfile(dir / "screenA.txt");
    EXPECT_TRUE(WIFEXITED(endb) && WEXITSTATUS(endb) == 0) << qxtest::readfile(dir / "screenB.txt");
    EXPECT_EQ(maps.count(qxtest::readfile(map)), 1u) << "the map is neither job's whole map";
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".qxpart") << e.path();
  }
}

namespace {

// The example job with its map in dir, from the random start of seed,
// showing every cycle to the viewer (vesta or chimera) for cycles cycles.
std::string viewerjob(const fs::path& dir, const std::string& seed, const std::string& viewer, int cycles) {
  return qxtest::examplejob(dir, {{"randomseed 3", "randomseed " + seed + "\nviewprogress " + viewer + " 1"},
                                  {"maxcycles  300", "maxcycles  " + std::to_string(cycles)},
                                  {"convergencemode rvalue 20", "convergencemode never"}});
}

// PATH set to a folder without programs while it lives: Chimera is not
// started, which the link reports and the job goes on.
class NoPrograms {
 public:
  explicit NoPrograms(const fs::path& empty) {
    const char* p = std::getenv("PATH");
    path_ = p != nullptr ? p : "";
    fs::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);
  }
  ~NoPrograms() { setenv("PATH", path_.c_str(), 1); }
  NoPrograms(const NoPrograms&) = delete;
  NoPrograms& operator=(const NoPrograms&) = delete;

 private:
  std::string path_;
};

// Whether the process ended by itself with status 0.
bool endedwell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace

// Two jobs that show their density to the viewer in one folder, started
// together: both end 0, the viewer's map is one whole map, and the link's
// files are gone with the jobs.
TEST(WholeFiles, TwoViewerLinkedJobsBothSucceed) {
  const fs::path dir = qxtest::scratchdir();
  const qxtest::InFolder here(dir);
  const NoPrograms noprograms(dir / "bin");
  for (const std::string viewer : {"vesta", "chimera"}) {
    SCOPED_TRACE(viewer);
    const std::string map(qx::viewermap(viewer == "chimera"));
    // the size of the viewer's map of one job alone
    qxtest::writefile(dir / "jobA.inp", viewerjob(dir, "3", viewer, 2));
    std::string screen;
    ASSERT_EQ(qxtest::runquenlorix({(dir / "jobA.inp").string()}, screen), 0) << screen;
    const uintmax_t whole = fs::file_size(dir / map);
    fs::remove(dir / map);

    qxtest::writefile(dir / "jobA.inp", viewerjob(dir, "3", viewer, 150));
    qxtest::writefile(dir / "jobB.inp", viewerjob(dir, "4", viewer, 150));
    BackgroundJob a(dir / "jobA.inp", dir / "screenA.txt");
    BackgroundJob b(dir / "jobB.inp", dir / "screenB.txt");
    const int enda = a.end(), endb = b.end();
    EXPECT_TRUE(endedwell(enda)) << qxtest::readfile(dir / "screenA.txt");
    EXPECT_TRUE(endedwell(endb)) << qxtest::readfile(dir / "screenB.txt");
    EXPECT_EQ(fs::file_size(dir / map), whole);
    for (const char* gone : {"qxtmplock", "watchquenlorixtmp.py"}) EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".qxpart") << e.path();
  }
}

// A job that finds the viewer link held by another says so and runs without
// it: it writes none of the other's map and removes none of its files, even
// when it ends first. A lock file that an earlier, killed job left is taken
// over and removed at the end.
TEST(WholeFiles, AJobLeavesTheViewerLinkOfAnotherAlone) {
  const fs::path dir = qxtest::scratchdir();
  const qxtest::InFolder here(dir);
  const NoPrograms noprograms(dir / "bin");
  qxtest::writefile(dir / "qxtmplock", "");
  qxtest::writefile(dir / "holder.inp", viewerjob(dir, "3", "chimera", 300));
  qxtest::writefile(dir / "second.inp", viewerjob(dir, "4", "chimera", 20));
  BackgroundJob holder(dir / "holder.inp", dir / "screenA.txt");
  // the holder is caught once its link is made: lock, script and map
  const auto deadline = std::chrono::steady_clock::now() + timelimit(std::chrono::seconds(30));
  while (!fs::exists(dir / "watchquenlorixtmp.py") && holder.running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(holder.pause()) << qxtest::readfile(dir / "screenA.txt");
  ASSERT_TRUE(fs::exists(dir / "watchquenlorixtmp.py"));
  const std::string shown = qxtest::readfile(dir / "tmpqx4viewer.ccp4");
  ASSERT_FALSE(shown.empty());

  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({(dir / "second.inp").string()}, screen), 0) << screen;
  EXPECT_NE(screen.find("Another job shows its density in the viewer (the lock file qxtmplock is in use). This job "
                        "runs without the viewer link.\n"),
            std::string::npos)
      << screen;
  EXPECT_TRUE(qxtest::readfile(dir / "tmpqx4viewer.ccp4") == shown) << "the holder's map was written over";
  EXPECT_TRUE(fs::exists(dir / "qxtmplock"));
  EXPECT_TRUE(fs::exists(dir / "watchquenlorixtmp.py"));

  holder.resume();
  EXPECT_TRUE(endedwell(holder.end())) << qxtest::readfile(dir / "screenA.txt");
  EXPECT_FALSE(fs::exists(dir / "qxtmplock"));
  EXPECT_FALSE(fs::exists(dir / "watchquenlorixtmp.py"));
}
