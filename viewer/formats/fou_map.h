// Reader of the text Fourier map (.fou): orthogonalisation, origin, cell,
// grid placement, the values one per line and the atoms of the structure.
#pragma once

#include <filesystem>

#include "model/crystal_structure.h"
#include "model/density_map.h"

namespace dvz {

// Fills the map (type 0) and the structure (space group P1, atoms in
// molecule 0). False when the file is missing, short, holds a map value
// that is no number, too many atoms or a matrix without inverse.
bool ReadFouMap(const std::filesystem::path& path, CrystalStructure* structure, DensityMap* map);

}  // namespace dvz
