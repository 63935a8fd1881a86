// input_module: the keyword table, the current input line, the description
// of the reflection lines and the state of the value parsers.
#pragma once
#include <string>
#include <vector>

namespace qx {

struct InputModule {
};

extern InputModule input_module;

}  // namespace qx
