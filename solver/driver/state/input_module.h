// input_module: the keyword table, the current input line, the description
// of the reflection lines and the state of the value parsers.
#pragma once
#include <array>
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

// The items a reflection line may carry, in the order of formatflag.
enum DataItemKind {
  itemintensity, itemamplitude, itema, itemb, itemphase, itemgroup, itemdummy,
  itemfwhm, itemampdiff, ndataitemkinds
};

// The names of the items, in the order of formatflag.
extern const char* const dataitemnames[];

struct DataFormatItem {
  std::string name;
  int count = 0;      // how often the item occurs in the dataformat list
  int position = -1;  // its index in dataitem, -1 when absent
};

struct DataItemEntry {
  std::string word;   // lower case
  int item = -1;      // index into formatflag
  float value = 0.0f; // value read from the current line
};

// The item table before any dataformat line: the list "a b".
std::array<DataFormatItem, ndataitemkinds> defaultformatflags();
std::array<DataItemEntry, 10> defaultdataitems();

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

  // description of the reflection lines
  std::array<DataFormatItem, ndataitemkinds> formatflag = defaultformatflags();
  std::array<DataItemEntry, 10> dataitem = defaultdataitems();
  int ndataitems = 2;
  std::string dataitemwidths;      // column widths as typed, lower case
  std::vector<int> dataitempos;    // first column (0-based) of each field
  std::string reflstartline;
  std::string reflendline;
  int externrefl = 0;
  std::string externreflfile;
  int hklxplor = 0;
};

extern InputModule input_module;

}  // namespace qx
