/*
 * reportline calls logline and then screenline, so terminal gates only the screen copy. coordtext
 * builds a repeated edit descriptor from the vector's length, for example (3f8.4) for three
 * components.
 */
#include "symsearch/search_report.h"

#include <iostream>
#include <vector>

#include "driver/base/fortran_format.h"

#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

void reportline(std::string_view text) {
  logline(text);
  screenline(text);
}

void screenline(std::string_view text) {
  if (qx_module.terminal != 0) std::cout << text << '\n';
}

std::string coordtext(const RVector& x, std::string_view edit) {
  std::vector<FortranValue> values(x.begin(), x.end());
  return fortranformat("(" + std::to_string(x.size()) + std::string(edit) + ")", values);
}

}  // namespace qx
