// Runs an oracle script of tests/oracles with Debian's python (QX_PYTHON)
// and collects its standard output and exit status.
#pragma once
#include <string>
#include <vector>

#include "../oracle_spawn.h"

namespace dvztest {

struct OracleResult {
  int status = -1;  // exit status, -1 when it could not run
  std::string output;
};

inline OracleResult runoracle(const std::string& script, std::vector<std::string> args) {
  OracleResult result;
  result.status = spawnoracle(script, args, &result.output);
  return result;
}

}  // namespace dvztest
