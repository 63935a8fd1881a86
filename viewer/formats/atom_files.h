// Readers that add to the primary structure: the atoms of a Zelk atom file
// (.m40) and a list of cavities.
#pragma once

#include <filesystem>

#include "model/crystal_structure.h"

namespace dvz {

// Atoms of molecule 0, fractional. False when the file ends before the
// header, the three lines after it or the atoms it counts are complete, and
// (after a message) when an atom line has no x, y, z.
bool ReadZelkAtoms(const std::filesystem::path& path, CrystalStructure* structure);
// One cavity a line: x, y, z, radius, style and name. Lines without x, y, z
// and radius are passed over.
bool ReadCavities(const std::filesystem::path& path, CrystalStructure* structure);

}  // namespace dvz
