// A structure that no code of the product made, solved end to end: the
// oracle script builds a P1 structure of ten light atoms, computes its
// amplitudes, runs quenlorix and compares the map with the true density.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../oracle_spawn.h"

namespace {

std::string workdir(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("qx_solve_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(SolveP1, ThreeHundredCyclesFindTheStructureAndOneCycleDoesNot) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  // solved: correlation >= 0.75 over all shifts and the inverse, every atom
  // within 0.5 A of one of the highest peaks
  EXPECT_EQ(runoracle("solve_p1.py", {exe, workdir("solved"), "300", "0.75", "1.0", "1"}), 0);
  // one cycle from random phases stays below 0.5, so the check discriminates
  EXPECT_EQ(runoracle("solve_p1.py", {exe, workdir("start"), "1", "-1.0", "0.5", "0"}), 0);
  std::filesystem::remove_all(workdir("solved"));
  std::filesystem::remove_all(workdir("start"));
}

}  // namespace
