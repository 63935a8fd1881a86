// Runs an oracle script of tests/oracles with Debian's python (QX_PYTHON),
// feeding it a text on standard input and returning what it writes; an
// empty optional when python or the script's library is not there (the
// scripts exit with 77 then). Any other failure of the script throws.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

extern char** environ;

namespace qxtest {

inline std::optional<std::string> runoracle(const std::string& script, const std::string& input) {
  const char* py = std::getenv("QX_PYTHON");
  std::string python = py ? py : "/usr/bin/python3";
  if (!std::filesystem::exists(python)) return std::nullopt;
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  std::string tag = std::to_string(getpid()) + "_" + script;
  std::filesystem::path in = dir / ("qxoracle_in_" + tag), out = dir / ("qxoracle_out_" + tag);
  std::ofstream(in) << input;
  std::string path = std::string(QX_TEST_ORACLES) + "/" + script;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {python.data(), path.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  std::ifstream result(out);
  std::stringstream text;
  text << result.rdbuf();
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  if (rc != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 77)) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("oracle " + script + " failed");
  return text.str();
}

}  // namespace qxtest
