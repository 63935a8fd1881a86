// Small rules shared by the job-settings keyword handlers: a bad value keeps
// the handler's error flag set for the whole line, values are cut to the
// width of their field, and "the rest of the line" has its trailing blanks
// cut.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// A later value of the same line that reads well never clears the flag.
inline void keepflag(int& flag, int f) {
  if (f != 0) flag = f;
}

inline std::string cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

inline bool isblank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The rest of a line without its leading and trailing blanks.
inline std::string restofline(std::string_view text) {
  const auto b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

}  // namespace qx
