/*
 * Holds the global element table and turns a bond record's 1-based element number into its
 * record's colour.
 */
#include "model/element_table.h"

namespace dvz {

ElementTableData ElementTable;

std::array<float, 3> BondEndColour(float element) {
  if (!(element >= 1.0f && element < static_cast<float>(ElementTable.elementCount) + 1.0f))
    return UNKNOWNCOLOUR;
  const ElementRecord& e = ElementTable.records[static_cast<std::size_t>(element) - 1];
  return {e.red, e.green, e.blue};
}

}  // namespace dvz
