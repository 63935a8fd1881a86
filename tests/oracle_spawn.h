// Runs an oracle script of tests/oracles with Debian's python3 (QX_PYTHON),
// without a shell: with arguments, giving its exit status (-1 when it could
// not run) and, when asked, what it printed; or on an input text, giving its
// output text.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// The one spawn of an oracle: script with its arguments; its standard
// output goes into output when one is given. The exit status, -1 when it
// could not run.
inline int spawnoracle(const std::string& script, const std::vector<std::string>& args, std::string* output) {
  const char* py = std::getenv("QX_PYTHON");
  std::string python = py != nullptr ? py : "/usr/bin/python3";
  std::vector<std::string> all{python, std::string(QX_TEST_ORACLES) + "/" + script};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (output != nullptr && pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    close(fds[1]);
    char buffer[4096];
    ssize_t got = 0;
    while (rc == 0 && (got = read(fds[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<size_t>(got));
    close(fds[0]);
  }
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int runoracle(const std::string& script, const std::vector<std::string>& args) {
  return spawnoracle(script, args, nullptr);
}

// Runs script with two arguments, an input file holding input and the
// output file it writes; returns that output, or nothing when the script
// could not run or ended with 77 (its library missing).
inline std::optional<std::string> runoracletext(const std::string& script, const std::string& input) {
  namespace fs = std::filesystem;
  const std::string tag = std::to_string(::getpid()) + "_" + script;
  const fs::path in = fs::temp_directory_path() / ("qx_oracle_in_" + tag);
  const fs::path out = fs::temp_directory_path() / ("qx_oracle_out_" + tag);
  std::ofstream(in) << input;
  const int status = runoracle(script, {in.string(), out.string()});
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  fs::remove(in);
  fs::remove(out);
  if (status != 0) return std::nullopt;
  return text.str();
}
