// The scene as a VRML 1.0 file: the head file (camera, light, the opening
// Separator and the shared cylinder), one material for each element, the
// bonds, the cell and each map level, then the primary structure in every
// cell copy of the visible range and the contour lines of both maps under
// the view's model-view matrix. Isosurfaces are not written.
#pragma once

#include <filesystem>
#include <string>

#include "app/core/scene_export.h"

namespace dvz {

// False without writing when there is nothing to write, or (after a
// message) when the output or the head file cannot be opened.
bool WriteVrmlScene(const std::filesystem::path& path, const SceneInputs& scene);

// One cell copy of a structure: atoms, bonds and cell edges.
void WriteVrmlStructure(const CrystalStructure& structure, int ix, int iy, int iz, TextWriter& out,
                        const DisplaySettings& display, std::span<const ElementRecord> elements);
// Contour lines as cylinders.
void WriteVrmlMaps(const std::array<const DensityMap*, 2>& maps, TextWriter& out, const DisplaySettings& display,
                   const std::array<int, 4>& mapMode);
// A cylinder of the material from P to Q; with `define` it carries the
// definition of the shared shape "cylinder", else it uses it. A cylinder of
// length 0 has no direction and is not written: the result is false then.
bool WriteVrmlCylinder(TextWriter& out, const std::string& material, const Vec3& p, const Vec3& q, float radius,
                       bool define);

}  // namespace dvz
