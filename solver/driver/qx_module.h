// qx_module: the shared run state of a job (settings, dimensions, cell and
// metric, symmetry, reflections, grids, FFT plans, results). Every default is
// written once here as a member initialiser; resetrunstate() starts a job,
// or a test, from a clean state.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "symmetry/matrices.h"
#include "symmetry/symop.h"

namespace qx {

struct QxModule {
  // Tolerances kept by the small linear-algebra routines: each keeps the
  // last value a caller passed, for later callers that pass none.
  float from0to1tol = 0.00001f;
  float unitmatrixtol = 0.00001f;
  float rdeterminanttol = 0.000001f;
  float ideterminanttol = 0.000001f;

  // Least-squares work space of solvelinear, sized by a work-space query of
  // sgelsy whenever the shape of the system changes.
  std::vector<float> sgelsy_work;
  int sgelsy_lwork = 0;
  int sgelsy_lastrows = 0;
  int sgelsy_lastcolumns = 0;
  std::vector<int> sgelsy_zeroarr;

  // Random numbers: the job's one uniform generator, seeded by my_srand.
  // mt19937's sequence is fixed by the standard, so a seed repeats a run on
  // every machine.
  std::mt19937 randgen;

  // Dimensions, cell and metric read by the metric products (set by the cell
  // input): superspace and real-space dimension, direct and reciprocal
  // metric (rdim x rdim), q-vectors (rdim x (sdim - rdim), reciprocal units).
  int sdim = 3;
  int rdim = 3;
  RMatrix g;
  RMatrix gi;
  RMatrix qvec;
};

extern QxModule qx_module;

}  // namespace qx
