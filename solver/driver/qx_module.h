// qx_module: the shared run state of a job (settings, dimensions, cell and
// metric, symmetry, reflections, grids, FFT plans, results). Every default is
// written once here as a member initialiser; resetrunstate() starts a job,
// or a test, from a clean state.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "symmetry/symop.h"

namespace qx {

struct QxModule {
  // Tolerances kept by the small linear-algebra routines: each keeps the
  // last value a caller passed, for later callers that pass none.
  float from0to1tol = 0.00001f;
  float unitmatrixtol = 0.00001f;
  float rdeterminanttol = 0.000001f;
  float ideterminanttol = 0.000001f;

  // log and screen: the log channel of the job, open from the end of the
  // first input pass to the end of the job; terminal echoes time stamps,
  // version line and progress on the screen; keepwindow waits for Enter at
  // the end of the program
  std::ofstream logunit;
  std::string logfile;
  int terminal = 1;
  int keepwindow = 0;
};

extern QxModule qx_module;

}  // namespace qx
