// Messages of the solver: non-fatal reports, the fatal stop, log headings,
// time stamps and the version banner. Writes the log channel of qx_module.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace qx {

// Thrown by stopprogram (and by the plain stops) once the message has been
// written; only main catches it and turns it into the exit status.
struct StopProgram : std::runtime_error {
  explicit StopProgram(const std::string& msg) : std::runtime_error(msg) {}
};

void errormsg(std::string_view message);
[[noreturn]] void stopprogram(std::string_view message);

}  // namespace qx
