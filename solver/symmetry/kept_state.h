// State that a file of the symmetry library keeps from one call to the next
// within a job: the kept tolerances, the least-squares work space, the
// random generator, the fingerprint error code. No other folder reads it
// directly; it starts anew with every job or test. Reads the reset count of
// the run state.
#pragma once
#include <cstdint>

#include "driver/state/run_state.h"

namespace qx {

// The job's record T of the calling file (a type of that file alone), back
// at its defaults at the first use after each reset of the run state.
template <class T>
T& keptstate() {
  static T record{};
  static uint64_t seen = 0;
  if (seen != runstateresets()) {
    record = T{};
    seen = runstateresets();
  }
  return record;
}

}  // namespace qx
