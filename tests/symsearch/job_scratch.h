// Whole-job tests: the solver program and the scratch folder of one case,
// named after the test process so that parallel runs keep apart.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qxtest {

inline std::string solverprogram() { return std::string(QX_BINARY_DIR) + "/solver/quenlorix"; }

// The folder "qx_<kind>_<pid>_<name>" under the test's scratch folder.
inline std::string jobdir(const std::string& kind, const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) /
          ("qx_" + kind + "_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

}  // namespace qxtest
