// The scene as a POV-Ray file: the head file (camera and lights), the
// declarations of sizes and colours, the primary structure in every cell copy
// of the visible range, the contour lines and isosurfaces of both maps, all
// in one union that carries the view's model-view matrix.
#pragma once

#include <filesystem>

#include "app/core/scene_export.h"

namespace dvz {

// False without writing when there is nothing to write, or (after a
// message) when the output or the head file cannot be opened.
bool WritePovRayScene(const std::filesystem::path& path, const SceneInputs& scene);

// One cell copy of a structure: atoms, bonds and cell edges.
void WritePovRayStructure(const CrystalStructure& structure, int ix, int iy, int iz, TextWriter& out,
                          const DisplaySettings& display, std::span<const ElementRecord> elements);
// Contour lines as cylinders and isosurfaces as smooth triangles.
void WritePovRayMaps(const std::array<const DensityMap*, 2>& maps, TextWriter& out, const std::array<int, 4>& mapMode);

}  // namespace dvz
