// Small rules shared by the job-settings keyword handlers: a bad value keeps
// the handler's error flag set for the whole line, values are cut to the
// width of their field, and "the rest of the line" has its trailing blanks
// cut.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "driver/base/value_parsers.h"

namespace qx {

// A later value of the same line that reads well never clears the flag.
inline void keepflag(int& flag, int f) {
  if (f != 0) flag = f;
}

inline std::string cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

inline bool isblank(std::string_view text) { return trimright(text).empty(); }

// The rest of a line, which the reader has left-adjusted, without its
// trailing blanks.
inline std::string restofline(std::string_view text) { return std::string(trimright(text)); }

}  // namespace qx
