// The built-in table sglist of 509 settings of the 230 space groups and its
// look-ups by number and by Hermann-Mauguin symbol. Static data, never
// written; a caller that builds a group hands sgfromhall a copy of the row's
// Hall symbol.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace qx {

struct SpaceGroupSetting {
  std::string_view fingerprint;  // fingerprint code without its origin part
  std::string_view origin;       // origin part, e.g. "(1/4,3/4,1/4)"
  std::string_view hmsymbol;     // Hermann-Mauguin symbol without blanks
  std::string_view hallsymbol;   // Hall symbol, upper-case lattice letter
  std::string_view flag;         // "S" standard, "A" alternative, "" otherwise
  int32_t number;                // 1..230, 0 for a setting without number
};

inline constexpr int nsglist = 509;
extern const std::array<SpaceGroupSetting, nsglist> sglist;

// Row indices are 0-based; -1 means that no row matches. Both look-ups scan
// in table order and the first match wins.

// The standard ("S") row of space group n.
int sglistbynumber(int n);

// The row whose symbol equals the text with its trailing blanks removed;
// otherwise exact (case, leading blanks).
int sglistbyhm(std::string_view symbol);

}  // namespace qx
