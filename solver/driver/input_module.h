// input_module: the keyword table, the current input line, the description
// of the reflection lines and the state of the value parsers.
#pragma once
#include <fstream>
#include <string>
#include <vector>

namespace qx {

// The handler of a keyword: reads its values from input_module.inbuffer
// (rest of the line, lower case) or inbufferorig (as typed), in pass 1 or 2,
// and leaves flag nonzero when the line is in error (the reader then reports
// "Error reading keyword <name>." and counts the error).
using KeywordHandler = void (*)(int pass, int& flag);

// One keyword group; status 1: every keyword of the group is compulsory.
struct KeywordGroup {
  std::string name;
  int status = 0;
};

// One row of the keyword table.
struct KeywordEntry {
  std::string name;     // lower case
  std::string endword;  // word closing the keyword's block; empty for one line
  int group = 0;        // row of its group in kwdgroup
  int count = 0;        // occurrences as a first word in the current pass
  KeywordHandler handler = nullptr;
};

struct InputModule {
  // keyword table, built at the start of the input (keyword_table.cpp)
  std::vector<KeywordEntry> kwd;
  std::vector<KeywordGroup> kwdgroup;

  // reading state: the input file, the current line as typed with the
  // keyword taken off (inbufferorig) and in lower case (inbuffer), the
  // keyword and its row (-1: no keyword), the errors counted in this pass
  std::ifstream inunit;
  std::string inbufferorig;
  std::string inbuffer;
  std::string curkwd;
  int curkwdid = -1;
  int errnr = 0;
  int passnr = 2;
};

extern InputModule input_module;

}  // namespace qx
