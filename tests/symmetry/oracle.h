// Runs an oracle script of tests/oracles with the Python that has the
// reference libraries (QX_PYTHON) and returns what it printed (nothing when
// it failed).
#pragma once
#include <string>

#include "../oracle_spawn.h"

namespace qxtest {

inline std::string runoracle(const std::string& script) {
  std::string out;
  if (spawnoracle(script, {}, &out) != 0) out.clear();
  return out;
}

}  // namespace qxtest
