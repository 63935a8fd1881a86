/*
 * Builds the starting tables that describe reflection lines before any dataformat line: the item
 * names, and the format flags and data items for the list "a b".
 */
#include "driver/state/input_module.h"

namespace qx {

// The order must match DataItemKind, since defaultformatflags indexes this array by the enum.
const char* const dataitemnames[] = {"intensity", "amplitude", "a",     "b",   "phase",
                                     "group",     "dummy",     "fwhm", "amplitude_difference"};

std::array<DataFormatItem, ndataitemkinds> defaultformatflags() {
  std::array<DataFormatItem, ndataitemkinds> f;
  for (int k = 0; k < ndataitemkinds; ++k) f[k].name = dataitemnames[k];
  // Positions 0 and 1 point at d[0] and d[1] of defaultdataitems, so the two tables must change
  // together.
  f[itema] = {"a", 1, 0};
  f[itemb] = {"b", 1, 1};
  return f;
}

std::array<DataItemEntry, 10> defaultdataitems() {
  std::array<DataItemEntry, 10> d;
  d[0] = {"a", itema, 0.0f};
  d[1] = {"b", itemb, 0.0f};
  return d;
}

}  // namespace qx
