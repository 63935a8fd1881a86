// "LastMapSetting.txt": the map mode, surface options, levels and 2D plane of
// each loaded map, saved so that the next map can be shown the same way.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "formats/text_reader.h"

namespace dvz {

struct MapSettingBlock {
  int slot = 0;
  int mapMode = 0;
  int reverseNormals = 0;
  int surfaceLikeLines = 0;
  std::array<float, 3> levels{};
  std::array<int, 3> visible{};
  int is2D = 0;
  int section2D = 0;
};

// The header and one block for each map; false when the file cannot be written.
bool WriteLastMapSettings(const std::filesystem::path& path, const std::vector<MapSettingBlock>& blocks);
// Skips the three header lines.
void SkipLastMapHeader(TextReader& in);
// The next block when its "Map_NB" line carries `slot` and all its lines
// scan; a map mode outside 0 ... 3 is read as 0, contour lines.
std::optional<MapSettingBlock> ReadMapSettingBlock(TextReader& in, int slot);

}  // namespace dvz
