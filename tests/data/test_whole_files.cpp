// Every density and reflection file replaces the earlier one whole or not at
// all: a write that fails between its first and its last line (here a file
// size limit cuts it short) leaves the earlier file byte for byte and no
// part file beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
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
      // the viewer's map
      {"tmpqx4viewer.ccp4", [&](const std::string&) {
         q.viewprogress = qx::ProgressViewer::chimera;
         return stopping([] { qx::writeforviewer(); });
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
    if (!running()) return;
    kill(pid_, SIGKILL);
    end();
  }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool running() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // Waits for the end; the wait status.
  int end() {
    if (pid_ > 0 && waitpid(pid_, &status_, 0) == pid_) pid_ = -1;
    return status_;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
  int status_ = 0;
};

}  // namespace

// Ctrl-C (SIGINT) or a kill (SIGTERM) while the job writes its map: the job
// ends by the signal, the map of the job before it stays byte for byte, and
// no part file is left. The part's name is made a pipe beforehand: the
// writer sends its first lines to the test, which then stops reading, so
// that the writer waits on the full pipe in the middle of the map, and the
// signal comes at that moment every time.
TEST(WholeFiles, AJobStoppedWhileWritingItsMapKeepsTheEarlierMap) {
  const fs::path dir = qxtest::scratchdir();
  const fs::path map = dir / "example.xplor";
  // a map of 1.3 MB, far more than a pipe holds
  const auto job = [&](const std::string& seed) {
    return qxtest::examplejob(dir, {{"randomseed 3", "randomseed " + seed},
                                    {"maxcycles  300", "maxcycles  2\npolish no"},
                                    {"voxel      16 18 20", "voxel      48 48 48"},
                                    {"finevoxel  16 18 20", "finevoxel  48 48 48"}});
  };
  qxtest::writefile(dir / "example.inp", job("3"));
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "example.inp").string()}, screen), 0) << screen;
  const std::string earlier = qxtest::readfile(map);
  ASSERT_GT(earlier.size(), 1000000u);

  // the job stopped is another one, whose map differs from the earlier
  qxtest::writefile(dir / "example.inp", job("4"));
  const fs::path part = dir / "example.xplor.qxpart";
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    ASSERT_EQ(mkfifo(part.c_str(), 0600), 0);
    const int pipe = open(part.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    BackgroundJob job(dir / "example.inp", dir / "screen.txt");
    ASSERT_GT(job.pid(), 0);
    // the header and the first sections of the new map
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + timelimit(std::chrono::seconds(60));
    char buffer[4096];
    while (head.size() < 8192 && job.running() && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = read(pipe, buffer, sizeof buffer);
      if (n > 0)
        head.append(buffer, static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(job.running()) << "the job ended without writing its map through " << part << ":\n"
                               << qxtest::readfile(dir / "screen.txt");
    ASSERT_GE(head.size(), 8192u);
    EXPECT_EQ(head.substr(0, 4), " \n  ");
    kill(job.pid(), sig);
    const int status = job.end();
    close(pipe);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(qxtest::readfile(map), earlier);
    EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".qxpart") << e.path();
  }
  // run to its end, the other job replaces the map
  ASSERT_EQ(qxtest::runquenlorix({(dir / "example.inp").string()}, screen), 0) << screen;
  EXPECT_NE(qxtest::readfile(map), earlier);
  EXPECT_EQ(qxtest::readfile(map).substr(0, 4), " \n  ");
}
