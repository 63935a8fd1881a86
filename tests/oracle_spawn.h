// Runs an oracle script of tests/oracles with Debian's python3 (QX_PYTHON),
// without a shell: with arguments, giving its exit status (-1 when it could
// not run), or on an input text, giving its output text.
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

inline int runoracle(const std::string& script, const std::vector<std::string>& args) {
  const char* py = std::getenv("QX_PYTHON");
  std::string python = py != nullptr ? py : "/usr/bin/python3";
  std::vector<std::string> all{python, std::string(QX_TEST_ORACLES) + "/" + script};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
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
