// The items of the space-group setup dialog's two lists, short
// Hermann-Mauguin symbols without blanks (screw axes as two digits, bars as a
// leading minus): the 230 space-group types in the order of their numbers,
// and every setting of the built-in table of settings in its order, with
// the short symbol of most monoclinic groups before their settings. Settings
// that differ only by origin or by hexagonal and rhombohedral axes repeat
// their symbol.
#pragma once

#include <array>

namespace dvz {

extern const std::array<const char*, 230> STANDARDSYMBOLS;
extern const std::array<const char*, 542> SETTINGSYMBOLS;

}  // namespace dvz
