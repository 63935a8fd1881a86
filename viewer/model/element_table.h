// The viewer's element table: one global list of up to 255 elements with
// radii, bond tolerance, weight and colour. Filled only by
// CrystalStructure::SetElementTable; searched by Atom::LookupElement.
#pragma once

#include <array>
#include <string>

namespace dvz {

struct ElementRecord {
  std::string elementSymbol;
  float covalentRadius = 0;  // Angstrom
  float vdwRadius = 0;       // Angstrom
  float bondTolerance = 0;   // Angstrom
  float weight = 0;
  float red = 0, green = 0, blue = 0;  // 0 ... 1
};

constexpr int MAXELEMENTS = 255;

struct ElementTableData {
  std::array<ElementRecord, MAXELEMENTS> records;
  int elementCount = 0;
};

extern ElementTableData ElementTable;

// Grey of an atom whose element is not in the table, and its radii and
// bond tolerance.
constexpr std::array<float, 3> UNKNOWNCOLOUR = {0.4f, 0.4f, 0.4f};
constexpr float UNKNOWNRADIUS = 0.01f;  // Angstrom

// Colour of one end of a bond record from its element number (1-based,
// truncated); a number that names no record gives the unknown grey.
std::array<float, 3> BondEndColour(float element);

}  // namespace dvz
