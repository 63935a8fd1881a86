/*
 * Defines the single instance of each shared run-state record; a reset assigns each, and the
 * symmetry-search record too, a default-built value, then counts the call.
 */
#include "driver/run_state.h"

#include "symsearch/qx_symsearch.h"

namespace qx {

QxModule qx_module;
InputModule input_module;
QxConvergence qx_convergence;
QxComposition qx_composition;

namespace {

uint64_t resets = 0;

}  // namespace

void resetrunstate() {
  qx_module = QxModule{};
  input_module = InputModule{};
  qx_convergence = QxConvergence{};
  qx_composition = QxComposition{};
  qx_symsearch = QxSymSearch{};
  // The count only grows, so a saved value that differs means a reset came since.
  ++resets;
}

uint64_t runstateresets() { return resets; }

}  // namespace qx
