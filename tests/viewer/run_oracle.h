// Runs an oracle script of tests/oracles with Debian's python (QX_PYTHON)
// through posix_spawn and collects its standard output and exit status.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace dvztest {

struct OracleResult {
  int status = -1;  // exit status, -1 when it could not run
  std::string output;
};

inline OracleResult runoracle(const std::string& script, std::vector<std::string> args) {
  const char* python = std::getenv("QX_PYTHON");
  std::vector<std::string> argv = {python ? python : "/usr/bin/python3",
                                   std::string(QX_TEST_ORACLES) + "/" + script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  OracleResult result;
  int pipefd[2];
  if (pipe(pipefd) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  }
  close(pipefd[0]);
  return result;
}

}  // namespace dvztest
