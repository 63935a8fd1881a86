// Runs the keyword reader on a job file written into the test's scratch
// folder (with the real keyword table) and keeps what it wrote on the
// screen and whether it stopped.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "driver/keyword_reader.h"
#include "driver/messages.h"
#include "driver/run_state.h"
#include "driver_test_util.h"

namespace qxtest {

struct JobRun {
  bool stopped = false;
  std::string screen;
  bool says(const std::string& line) const { return screen.find(line + "\n") != std::string::npos; }
};

inline JobRun runjob(const std::string& text) {
  qx::resetrunstate();
  auto file = scratchdir() / "job.inp";
  writefile(file, text);
  JobRun run;
  testing::internal::CaptureStdout();
  try {
    qx::input({file.string()});
  } catch (const qx::StopProgram&) {
    run.stopped = true;
  }
  qx::closelog();
  run.screen = testing::internal::GetCapturedStdout();
  return run;
}

}  // namespace qxtest
