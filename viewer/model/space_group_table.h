// The built-in table of the 530 space-group settings of the table of Hall
// symbols (International Tables for Crystallography, Volume B), the 230
// Schoenflies symbols, and the lookup of a setting from a symbol as a user
// or a map file writes it: a number, a Schoenflies or a Hermann-Mauguin
// symbol, optionally followed by ":" and a setting code.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dvz {

struct HallSettingRow {
  const char* hall;    // " P 2yb", "-P 2ybc", " P 61 2 (0 0 -1)"
  int number;          // 1 ... 230
  const char* code;    // "" for the standard setting, else "b1", "1", "H", "cab" ...
  const char* labels;  // Hermann-Mauguin symbols with "_" for blanks, joined by " = "
};

extern const std::array<HallSettingRow, 530> HallSettingTable;
// "C1^1" ... "Oh^10", in number order.
extern const std::array<const char*, 230> SchoenfliesNames;

// A setting code read from text; a blank field is ' '.
struct SettingCode {
  char origin = ' ';  // origin choice ' ', '1', '2'
  char cell = ' ';    // cell choice ' ', '1', '2', '3'
  char axeskind = ' ';  // ' ', 'H' (hexagonal axes), 'R' (rhombohedral axes)
  std::string axes;   // "" or the code an entry of the axes-code list stands for
};

std::optional<SettingCode> ParseSettingCode(std::string_view text);

// Whether text matches one alternative of a row's labels (the alternative
// ends at "=" or at the end of the labels).
bool MatchLabel(int number, std::string_view alternative, std::string_view text);

// The monoclinic full symbol of a short one for unique axis a, b or c:
// P21/c becomes P21/c11, P121/c1 or P1121/c.
std::string AddUniqueAxis(char axis, std::string_view text);

// The row for a symbol, or nullptr when there is none.
const HallSettingRow* LookupSetting(std::string_view symbol);

}  // namespace dvz
