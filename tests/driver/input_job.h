// Runs the keyword reader on a job file written into the test's scratch
// folder (with the real keyword table) and keeps what it wrote on the
// screen and whether it stopped.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

namespace qxtest {

struct JobRun {
  bool stopped = false;
  std::string screen;
  bool says(const std::string& line) const { return screen.find(line + "\n") != std::string::npos; }
};

inline JobRun runjob(const std::string& text) {
  qx::resetrunstate();
  JobRun run;
  run.screen = runinput(scratchdir() / "job.inp", text, run.stopped);
  return run;
}

// A job that must stop, and the lines it must have written on the way.
struct StopCase {
  const char* what;
  std::string text;
  std::vector<std::string> screen;
};

inline void expectstops(const std::vector<StopCase>& cases) {
  for (const StopCase& c : cases) {
    JobRun run = runjob(c.text);
    EXPECT_TRUE(run.stopped) << c.what << '\n' << run.screen;
    for (const std::string& line : c.screen)
      EXPECT_TRUE(run.says(line)) << c.what << ": [" << line << "]\n" << run.screen;
  }
}

// An XPLOR grid of amplitudes along a, from the index first on (a negative
// value marks an absent reflection), written to file; its name.
inline std::string amplitudegrid(const std::filesystem::path& file, int first, const std::vector<float>& values) {
  const auto n = static_cast<int>(values.size());
  std::string text = " \n      1\namplitudes\n";
  text += qx::fortranformat("(9i8)", {n, first, first + n - 1, 1, 0, 0, 1, 0, 0}) + "\n";
  text += "     10.0000     10.0000     10.0000     90.0000     90.0000     90.0000\nZYX\n      0\n";
  std::vector<qx::FortranValue> v(values.begin(), values.end());
  text += qx::fortranformat("(6e12.5)", v) + "\n-9999\n";
  writefile(file, text);
  return file.string();
}

}  // namespace qxtest
