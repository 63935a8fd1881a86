// The peak list as a CRYSTALS command file: an #EDIT block with one ATOM
// record a peak, each the first atom of type Q, at its fractional position.
#pragma once

#include <filesystem>

#include "model/molecule.h"

namespace dvz {

// The peaks must hold fractional coordinates (the data engine converts them
// before and after). False (after a message) when the file cannot be written.
bool WriteCrystalsPeaks(const std::filesystem::path& path, const Molecule& peaks);

}  // namespace dvz
