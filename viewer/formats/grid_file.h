// Reader of grid maps (.grd): the first line tells an XD grid (2D or 3D,
// map types 2 and 3, with its objects as atoms) from a GSAS text grid over
// the unit cell (map type 1).
#pragma once

#include <filesystem>

#include "model/crystal_structure.h"
#include "model/density_map.h"

namespace dvz {

// Sets the map type from the first line and passes the file to the reader of
// its kind; the result is that reader's.
bool ReadGridFile(const std::filesystem::path& path, CrystalStructure* structure, DensityMap* map);
// The map type is already set (2 or 3, and 1 for the GSAS grid).
bool ReadXdGrid(const std::filesystem::path& path, CrystalStructure& structure, DensityMap& map);
bool ReadGsasGrid(const std::filesystem::path& path, CrystalStructure& structure, DensityMap& map);

}  // namespace dvz
