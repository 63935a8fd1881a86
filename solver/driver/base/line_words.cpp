/*
 * Splits a line into words separated by blanks or TABs by shrinking a string_view, so each word
 * points into the caller's line.
 */
#include "driver/base/line_words.h"

namespace qx {

std::string_view nextword(std::string_view& rest) {
  auto isblank = [](char c) { return c == ' ' || c == '\t'; };
  size_t p = 0;
  while (p < rest.size() && isblank(rest[p])) ++p;
  size_t k = p;
  while (k < rest.size() && !isblank(rest[k])) ++k;
  std::string_view word = rest.substr(p, k - p);
  // Removes text only up to the word's end; the blanks after it are skipped on the next call.
  rest.remove_prefix(k);
  return word;
}

}  // namespace qx
