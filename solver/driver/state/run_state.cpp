#include "driver/state/run_state.h"

#include "driver/base/messages.h"

namespace qx {

QxModule qx_module;
InputModule input_module;
QxConvergence qx_convergence;
QxComposition qx_composition;

namespace {

// The messages follow the job's terminal and keepwindow settings from the
// start of the program; qx_module never moves, so this holds for every job.
[[maybe_unused]] const bool settingshandeddown =
    (messagesettings(&qx_module.terminal, &qx_module.keepwindow), true);

uint64_t resets = 0;

}  // namespace

void resetrunstate() {
  qx_module = QxModule{};
  input_module = InputModule{};
  qx_convergence = QxConvergence{};
  qx_composition = QxComposition{};
  qx_symsearch = QxSymSearch{};
  resetlog();
  ++resets;
}

uint64_t runstateresets() { return resets; }

}  // namespace qx
