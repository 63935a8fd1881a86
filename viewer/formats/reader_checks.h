// Messages and size checks shared by the map and atom readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/crystal_structure.h"
#include "model/density_map.h"

namespace dvz {

// At most this many atoms in a .fou file or in the objects of an XD grid.
constexpr int MAXFILEATOMS = 2000;

// "File: <path> does not exists."
void ReportMissingFile(const std::filesystem::path& path);
// The warning for a grid of more than 400 points along some axis; reading goes on.
void WarnLargeGrid(const DensityMap& map);
// "Error: There are more than 2000 atoms in input file."
void ReportTooManyAtoms();
// True for an atom count of 0 ... MAXFILEATOMS; else false after the message
// above or one naming the file and the line of a negative count.
bool CheckAtomCount(const std::filesystem::path& path, int count, long line);
// A message naming the file and what is wrong with it.
void ReportBadFile(const std::filesystem::path& path, const std::string& problem);

// True when the cell of the structure has positive lengths and a volume;
// else false after a message naming the file.
bool CheckCell(const std::filesystem::path& path, const CrystalStructure& structure);

// True when `count` values of at least `bytes` bytes each can be in the file:
// checked before a grid whose sizes come from the file is allocated.
bool FitsInFile(const std::filesystem::path& path, int64_t count, int64_t bytes);

// Allocates the map's grid for its sizes after the size checks above; false
// (with a message) when the file is too short for them or memory is short.
bool AllocateFileGrid(const std::filesystem::path& path, DensityMap& map, int64_t bytespervalue);

}  // namespace dvz
