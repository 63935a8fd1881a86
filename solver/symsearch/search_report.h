// Lines of the symmetry analysis's reports: the log always, the screen when
// terminal is set. Reads terminal of qx_module.
#pragma once
#include <string>
#include <string_view>

#include "symmetry/matrices.h"

namespace qx {

// One line into the log and, when terminal is set, onto the screen.
void reportline(std::string_view text);

// One line onto the screen only, when terminal is set.
void screenline(std::string_view text);

// The components of x one after another in the edit descriptor edit
// (such as "f8.4").
std::string coordtext(const RVector& x, std::string_view edit);

}  // namespace qx
