/*
 * Turns the dataformat keyword into the list of items that reflection lines are read with, and
 * dataitemwidths into the column positions of fixed-width lines. dataformat builds the list on
 * copies and writes it to input_module only once every check has passed; named presets come first
 * through setdataformatpresets. dataitemcolumns uses the accepted ndataitems with sdim to fill
 * dataitempos, and fixedcolumnsline then cuts each line at those positions.
 */
#include "driver/dataformat.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "driver/base/line_words.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"

namespace qx {

// "xplor" only sets hklxplor and leaves the list as it was. Each other preset sets the start line,
// end line and widths and rewrites the list to "intensity": "shelx" gives widths "4 8" and a list
// of one intensity item. Any other list returns false, unchanged.
bool setdataformatpresets(std::string& list) {
  InputModule& im = input_module;
  if (list == "xplor") {
    im.hklxplor = 1;
    return true;
  }
  struct Preset {
    const char* word;
    const char* start;
    const char* end;
    const char* widths;
  };
  static const Preset presets[] = {
      {"m91", "", " 999", "4 9"},
      {"m90", "Data Block", "Data Block", "4 9"},
      {"shelx", "", "   0   0   0", "4 8"},
  };
  for (const Preset& p : presets) {
    if (list != p.word) continue;
    im.reflstartline = p.start;
    im.reflendline = p.end;
    im.dataitemwidths = p.widths;
    list = "intensity";
    return true;
  }
  return false;
}

namespace {

using FormatFlags = std::array<DataFormatItem, ndataitemkinds>;

void pairmessage(int first, int second) {
  errormsg(std::string("Dataformat: items ") + dataitemnames[first] + " and " + dataitemnames[second] +
           " are not compatible.");
}

void missingmessage(int present, int missing) {
  errormsg(std::string("Dataformat: item ") + dataitemnames[present] + " is present but " +
           dataitemnames[missing] + " is missing.");
}

// The combinations of items a reflection line can be read with; the first
// failure ends the checks.
bool compatibleitems(const FormatFlags& flags) {
  auto has = [&](int item) { return flags[item].count > 0; };
  // Each "return message, false" writes its message and then returns false through the comma
  // operator.
  if (has(itema)) {
    // "a phase" is reported as the pair it is, "a" alone as lacking b
    for (int other : {itemintensity, itemamplitude, itemphase})
      if (has(other)) return pairmessage(itema, other), false;
    if (!has(itemb)) return missingmessage(itema, itemb), false;
  } else {
    // Without a and b, at least one of intensity, amplitude or amplitude_difference must be there,
    // and b alone is reported as lacking a.
    if (!has(itemintensity) && !has(itemamplitude) && !has(itemampdiff)) {
      errormsg("Dataformat: at least one of the items a, intensity, amplitude must be present in the list.");
      return false;
    }
    if (has(itemb)) return missingmessage(itemb, itema), false;
  }
  if (has(itemintensity) && has(itemamplitude)) return pairmessage(itemintensity, itemamplitude), false;
  if (has(itemampdiff) && (has(itemamplitude) || has(itemintensity) || has(itema))) {
    errormsg("Dataformat: item amplitude_difference is not compatible with amplitude, intensityand a");
    return false;
  }
  return true;
}

}  // namespace

void dataformat(std::string_view rest, int& flag) {
  InputModule& im = input_module;
  std::string list(rest);
  while (!list.empty() && (list.back() == ' ' || list.back() == '\t')) list.pop_back();
  while (!list.empty() && (list.front() == ' ' || list.front() == '\t')) list.erase(0, 1);
  // An xplor list ends here with flag untouched; a preset goes on with its rewritten list
  // "intensity".
  if (setdataformatpresets(list) && list == "xplor") return;

  // The list is built aside and replaces the current one only when it is
  // accepted: reflection lines are never read with a rejected list.
  FormatFlags formatflag = im.formatflag;
  std::array<DataItemEntry, 10> dataitem = im.dataitem;
  int ndataitems = 0;
  // position is the 0-based place of the item in the list; -1 marks it absent.
  for (DataFormatItem& f : formatflag) f.count = 0, f.position = -1;
  std::string_view words = list;
  bool failed = false;
  while (true) {
    // The count is raised before each word is taken, so a tenth item fails.
    if (++ndataitems > 10) {
      errormsg("Too many items in the keyword dataformat.");
      flag = 100;
      return;
    }
    std::string_view word = nextword(words);
    if (word.empty()) {
      --ndataitems;
      break;
    }
    int item = -1;
    for (int k = 0; k < ndataitemkinds; ++k)
      if (word == dataitemnames[k]) item = k;
    // An unknown word is still stored with kind -1, and continue goes on so that every unknown
    // word is reported before the list is rejected.
    dataitem[static_cast<size_t>(ndataitems - 1)] = {std::string(word), item, 0.0f};
    if (item < 0) {
      errormsg("String " + std::string(word) + " is not a valid item in the keyworddataformat.");
      failed = true;
      continue;
    }
    ++formatflag[item].count;
    formatflag[item].position = ndataitems - 1;
  }
  if (ndataitems == 0) {
    errormsg("No value present after the keyword dataformat!");
    flag = 100;
    return;
  }
  for (int k = 0; k < ndataitemkinds; ++k) {
    // The dummy item may repeat; every other kind may appear once.
    if (k != itemdummy && formatflag[k].count > 1) {
      errormsg(std::string("Dataformat: Item ") + dataitemnames[k] + " appears more than once.");
      failed = true;
    }
  }
  // Compatibility is checked only for a list without unknown or repeated items.
  if (!failed && !compatibleitems(formatflag)) failed = true;
  if (formatflag[itemfwhm].count == 1) qx_module.havefwhm = 1;
  if (failed) {
    flag = 100;
    return;
  }
  im.formatflag = formatflag;
  im.dataitem = dataitem;
  im.ndataitems = ndataitems;
}

// The first width applies to each of the sdim index columns, and each later width to one data
// item. With sdim 3, one item and widths "4 8", pos becomes 0,4,8,12,20.
void dataitemcolumns(int& flag) {
  InputModule& im = input_module;
  const int n = qx_module.sdim;
  std::string_view rest = im.dataitemwidths;
  std::vector<int> pos(static_cast<size_t>(n + im.ndataitems + 1), 0);
  auto width = [&](int& w) {
    std::string_view word = nextword(rest);
    if (word.empty()) return false;
    // A bad width sets flag 100 here, while an exhausted list returns false with flag still 0,
    // which lets the callers write the "less items" message only in that case.
    if (!parseint(word, w) || w < 1) {
      errormsg("Error - the widths in keyword dataitemwidths must be positive integers, found \"" +
               std::string(word) + "\".");
      flag = 100;
      return false;
    }
    return true;
  };
  // columns far beyond any line stay at the largest position instead of
  // overflowing; their fields read empty like any past the line's end
  auto after = [](int from, int w) {
    // Summed in 64 bits and clamped to the int maximum.
    return static_cast<int>(std::min<int64_t>(int64_t{from} + w, std::numeric_limits<int>::max()));
  };
  int w = 0;
  if (!width(w)) {
    if (flag == 0) {
      errormsg("Error - less items in keyword dataitemwidths than in dataformat");
      flag = 100;
    }
    return;
  }
  for (int i = 0; i < n; ++i) pos[static_cast<size_t>(i + 1)] = after(pos[static_cast<size_t>(i)], w);
  for (int k = 0; k < im.ndataitems; ++k) {
    if (!width(w)) {
      if (flag == 0) {
        errormsg("Error - less items in keyword dataitemwidths than in dataformat");
        flag = 100;
      }
      return;
    }
    pos[static_cast<size_t>(n + k + 1)] = after(pos[static_cast<size_t>(n + k)], w);
  }
  // dataitempos changes only when every width was read.
  im.dataitempos = std::move(pos);
}

// Field f runs from pos[f] up to pos[f+1], and the fields are joined by one blank. With pos
// 0,4,8,12,20, "   1   2   3    55.0" gives "   1    2    3     55.0".
std::string fixedcolumnsline(std::string_view line) {
  const std::vector<int>& pos = input_module.dataitempos;
  std::string out;
  out.reserve(line.size() + pos.size());
  for (size_t f = 0; f + 1 < pos.size(); ++f) {
    size_t from = static_cast<size_t>(pos[f]);
    size_t to = static_cast<size_t>(pos[f + 1]);
    // The blank is added even for a field past the line's end, which then reads empty; an empty
    // pos gives an empty line.
    if (f > 0) out += ' ';
    if (from < line.size()) out.append(line.substr(from, std::min(to, line.size()) - from));
  }
  return out;
}

}  // namespace qx
