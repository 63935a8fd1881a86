// The command file of a running job: its first line holds a key and a
// value, by which the user changes a parameter of the run or stops it. The
// engine asks once per key in every cycle. Reads comfile and terminal and
// writes com of qx_module; messages go to the log (and the screen).
#pragma once
#include <string_view>

namespace qx {

// 1 when the first line of comfile starts with key (exactly, case
// counting) and its value reads as type: "INT" an integer, "REA" a real,
// "CHR" one word or a text in double quotes; any other type (by convention
// "NON") takes no value. The value goes to com and the file is deleted.
// A line of another key leaves the file for the next key asked for (0). An
// empty file, a read error or a missing or bad value is reported, and the
// file is deleted (0). com is cleared at every call.
int usercom(std::string_view key, std::string_view type);

}  // namespace qx
