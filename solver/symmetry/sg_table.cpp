/*
 * Linear scans of sglist in table order: by number for a row whose flag starts with 'S', by symbol
 * after trimming trailing blanks.
 */
#include "symmetry/sg_table.h"

namespace qx {

int sglistbynumber(int n) {
  for (int i = 0; i < nsglist; ++i)
    if (sglist[i].number == n && sglist[i].flag.starts_with('S')) return i;
  return -1;
}

int sglistbyhm(std::string_view symbol) {
  const auto last = symbol.find_last_not_of(' ');
  symbol = symbol.substr(0, last == std::string_view::npos ? 0 : last + 1);
  // A symbol that is empty or all blanks matches no row.
  if (symbol.empty()) return -1;
  for (int i = 0; i < nsglist; ++i)
    if (sglist[i].hmsymbol == symbol) return i;
  return -1;
}

}  // namespace qx
