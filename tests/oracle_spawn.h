// Runs an oracle script of tests/oracles with Debian's python3 (QX_PYTHON),
// without a shell; returns the exit status, or -1 when it could not run.
#pragma once
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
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
