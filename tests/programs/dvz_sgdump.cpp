// Prints, for every row of the viewer's table of space-group settings, the
// row and the operators that the viewer builds from it, for the oracle
// script tests/oracles/space_group_table.py:
//   ROW <index> <number> <code or -> <hall symbol>
//   OP r00 r01 r02 t0 r10 r11 r12 t1 r20 r21 r22 t2   (t in twelfths)
// A row that "number:code" does not find again is marked LOOKUP-MISMATCH.
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "model/space_group_symmetry.h"
#include "model/space_group_table.h"

int main() {
  for (std::size_t i = 0; i < dvz::HallSettingTable.size(); ++i) {
    const dvz::HallSettingRow& row = dvz::HallSettingTable[i];
    std::string symbol = std::to_string(row.number);
    if (*row.code) symbol += std::string(":") + row.code;
    if (dvz::LookupSetting(symbol) != &row) std::cout << "LOOKUP-MISMATCH " << i << '\n';
    std::ostringstream listing;
    const dvz::SpaceGroupSymmetry group(symbol, listing);
    std::cout << "ROW " << i << ' ' << row.number << ' ' << (*row.code ? row.code : "-") << ' '
              << row.hall << '\n';
    for (int k = 0; k < group.count; ++k) {
      std::cout << "OP";
      for (const auto& r : group.operators[k])
        std::cout << ' ' << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << std::lround(r[3] * 12);
      std::cout << '\n';
    }
  }
}
