// The viewer's space group: a symbol (number, Schoenflies or Hermann-Mauguin,
// with an optional setting code) turned into the full list of operators of
// the general position, centring translations and inversion included.
// The construction prints the operators to the given stream (standard
// output unless told otherwise).
#pragma once

#include <array>
#include <iostream>
#include <string_view>

namespace dvz {

// Row r: R[r][0], R[r][1], R[r][2] and t[r]; maps fractional x to R x + t.
using SymOperator = std::array<std::array<float, 4>, 3>;
using SymOperatorArray = std::array<SymOperator, 255>;

class SpaceGroupSymmetry {
 public:
  // A symbol the table does not know gives the group P1, with a message
  // through the notifier.
  explicit SpaceGroupSymmetry(std::string_view symbol, std::ostream& listing = std::cout);

  // Copies entries 0 ... count-1 into dest; returns count.
  int CopySymmetryOperations(SymOperatorArray& dest) const;

  SymOperatorArray operators{};
  int count = 0;  // 1 ... 192 after construction
};

}  // namespace dvz
