// The layout of the reflection lines: the dataformat item list with its
// presets (m91, m90, shelx, xplor) and compatibility rules, and fixed-column
// lines (dataitemwidths). Reads and writes the reflection-line description
// of input_module and havefwhm of qx_module.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// A preset word (the whole of the list): sets the layout it stands for and
// returns true; for m91, m90 and shelx the list becomes "intensity". Any
// other list is left alone.
bool setdataformatpresets(std::string& list);

// The handler's work on the rest of the dataformat line (lower case):
// presets, then the item list and its rules. Sets flag 100 on an error; a
// rejected list leaves the item list as it was.
void dataformat(std::string_view rest, int& flag);

// Column positions of fixed-column lines from dataitemwidths: the first
// width for every index, then one width per item. Called once the dimension
// and the item list are known; sets flag 100 after its message when the
// widths do not read as positive integers or run out before the items.
void dataitemcolumns(int& flag);

// A fixed-column line cut into its fields at dataitempos and joined with
// single blanks into a free-format line; columns beyond the end of the line
// are blank.
std::string fixedcolumnsline(std::string_view line);

}  // namespace qx
