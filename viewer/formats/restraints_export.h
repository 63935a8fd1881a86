// Distance and angle restraints of the structure's molecules for a Zelk
// refinement: a "distfix" line for each bond and an "anglefix" line for each
// bond angle of every generated molecule, with the atoms' labels.
#pragma once

#include <filesystem>
#include <string>

#include "model/crystal_structure.h"

namespace dvz {

// Reads the bond and angle lists that Molecule::ComputeBondsAndAngles built;
// a structure without generated molecules gives an empty file. False (after
// a message) when the file cannot be written.
bool WriteZelkRestraints(const std::filesystem::path& path, const CrystalStructure& structure);

// A label as one field of a restraint line: blanks and control characters
// become "_", and an empty label is "_", so no label can split or end a line.
std::string RestraintField(const std::string& label);

}  // namespace dvz
