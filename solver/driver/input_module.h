// input_module: the keyword table, the current input line, the description
// of the reflection lines and the state of the value parsers.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace qx {

// The items a reflection line may carry, in the order of formatflag.
enum DataItemKind {
  itemintensity, itemamplitude, itema, itemb, itemphase, itemgroup, itemdummy,
  itemfwhm, itemampdiff, ndataitemkinds
};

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
