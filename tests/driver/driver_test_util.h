// Small helpers of the driver tests: a scratch folder per test, whole files
// as text, the screen output of a piece of code, and the example job.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/base/messages.h"
#include "driver/keyword_reader.h"

namespace qxtest {

// A fresh folder under the test temp dir, named after the running test.
inline std::filesystem::path scratchdir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                              (std::string("qx_") + info->test_suite_name() + "_" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The working folder set to dir while it lives, for jobs that write beside
// themselves (the viewer's files, fallback names).
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& dir) : home_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(home_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path home_;
};

inline std::string readfile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writefile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Writes the job file, runs step (input or a whole job) on it with the
// screen captured; the screen output, and whether the job stopped. The log
// is closed afterwards in either case.
template <typename Step>
std::string runcaptured(const std::filesystem::path& file, const std::string& text, bool& stopped, Step step) {
  writefile(file, text);
  ::testing::internal::CaptureStdout();
  stopped = false;
  try {
    step(std::vector<std::string>{file.string()});
  } catch (const qx::StopProgram&) {
    stopped = true;
  }
  qx::closelog();
  return ::testing::internal::GetCapturedStdout();
}

// Runs the keyword reader on a job file of the given text.
inline std::string runinput(const std::filesystem::path& file, const std::string& text, bool& stopped) {
  return runcaptured(file, text, stopped, qx::input);
}

// The text of the program's example job.
inline std::string exampletext() { return readfile(std::string(QX_TEST_DATA) + "/../../examples/example.inp"); }

// The example job of the program (a small P-1 structure that converges in a
// few dozen cycles), or the job text given, its output in the folder dir,
// with lines replaced.
inline std::string examplejob(const std::filesystem::path& dir,
                              const std::vector<std::pair<std::string, std::string>>& edits,
                              std::string job = exampletext()) {
  job.replace(job.find("outputfile example.xplor"), 24, "outputfile " + (dir / "example.xplor").string());
  for (const auto& [from, to] : edits) {
    const size_t at = job.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) job.replace(at, from.size(), to);
  }
  return job;
}

// The lines between fbegin and endf of the example, each reflection line
// as line makes it from the indices ("h k l") and the amplitude as typed;
// an empty line drops the reflection.
inline std::string examplereflections(const std::function<std::string(const std::string&, const std::string&)>& line) {
  const std::string job = exampletext();
  const size_t from = job.find("fbegin\n") + 7;
  std::istringstream block(job.substr(from, job.find("endf\n") - from));
  std::string text, typed;
  while (std::getline(block, typed)) {
    std::istringstream words(typed);
    int h = 0, k = 0, l = 0;
    std::string f;
    words >> h >> k >> l >> f;
    const std::string made = line(std::to_string(h) + ' ' + std::to_string(k) + ' ' + std::to_string(l), f);
    if (!made.empty()) text += made + '\n';
  }
  return text;
}

// The example job with its reflection lines replaced by block, then edited.
inline std::string examplewithblock(const std::filesystem::path& dir, const std::string& block,
                                    const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string job = exampletext();
  const size_t from = job.find("fbegin\n") + 7;
  job.replace(from, job.find("endf\n") - from, block);
  return examplejob(dir, edits, job);
}

}  // namespace qxtest

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace qxtest {

// Starts program (looked up on PATH when it has no '/') with the arguments,
// standard input from stdinfile and the screen output (with the error
// output) into stdoutfile, with the signals a test sends (SIGINT, SIGQUIT,
// SIGTERM, SIGHUP) taking their default action whatever the test program
// was started with (nohup, a background job of a script); its process id,
// -1 when it could not start.
inline pid_t startprogram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdinfile, const std::string& stdoutfile) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinfile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attr, &signals);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&signals, sig);
  posix_spawnattr_setsigdefault(&attr, &signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs program as startprogram starts it; the exit status, -1 when it could
// not run.
inline int spawn(const std::string& program, const std::vector<std::string>& args, const std::string& stdinfile,
                 const std::string& stdoutfile) {
  const pid_t pid = startprogram(program, args, stdinfile, stdoutfile);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs the built quenlorix; its screen output in screen.
inline int runquenlorix(const std::vector<std::string>& args, std::string& screen,
                        const std::string& stdinfile = "/dev/null") {
  // one file per process: ctest runs test programs side by side
  std::filesystem::path out =
      std::filesystem::path(::testing::TempDir()) / ("qx_screen_" + std::to_string(getpid()) + ".txt");
  int status = spawn(std::string(QX_BINARY_DIR) + "/solver/quenlorix", args, stdinfile, out.string());
  screen = readfile(out);
  return status;
}

}  // namespace qxtest
