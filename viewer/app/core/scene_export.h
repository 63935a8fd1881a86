// What the POV-Ray and VRML scene writers share: their inputs, taken from the
// data engine's two map slots with the view's model-view matrix; the test
// for something to write; the copy of the head file; the cell copies of the
// visible range; the atoms and bonds of a structure as the scene shows them;
// the twelve cell edges. The writers read the model and change nothing.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/display_settings.h"
#include "formats/text_writer.h"
#include "model/crystal_structure.h"
#include "model/density_map.h"
#include "model/element_table.h"

namespace dvz {

class CDVZDataEngine;

struct SceneInputs {
  std::array<const CrystalStructure*, 2> Structures{};  // slot 0 primary, slot 1 secondary
  std::array<const DensityMap*, 2> Maps{};
  DisplaySettings Display;
  std::span<const ElementRecord> Elements;
  SpaceGroupSetup SgSetup;
  std::array<int, 4> MapMode{};  // per slot: 0 lines, 1 surface, 2 both, 3 none; two more unused
  std::array<float, 16> modelView{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column order
  std::filesystem::path headFolder;  // holds DVZ_POVray_head.def and DVZ_VRML_head.def
};

// The engine's slots, settings, element table and cell range, its shipped
// head files, and the model-view matrix of the view.
SceneInputs SceneOf(const CDVZDataEngine& engine, const std::array<float, 16>& modelView);

// Only the elements of the first 105 records get colours and materials from
// their records.
constexpr std::size_t SCENEELEMENTS = 105;

// An element as the scenes declare it: the name that follows ColorFor,
// AtomRadiusFor or mat_, its colour and its van der Waals radius.
struct SceneElement {
  std::string name;
  Vec3 colour;
  float vdwRadius;
};

// What the scenes declare, so that every name they use is declared and no
// name is empty: the first 105 records whose symbol is a word of letters
// (any other names no atom), then, in the order of first use, each further
// name that the atoms and bond ends of the primary structure use, with the
// colour and radius of the atom (an element without a record: the grey and
// radius of an atom without one).
std::vector<SceneElement> SceneElements(const SceneInputs& scene);

// The twelve cell edges as (from, to) corners, in the order they are written;
// edges 0, 1 and 4 are the a, b and c axes.
constexpr std::array<std::array<int, 2>, 12> CELLEDGES = {
    {{0, 1}, {0, 2}, {3, 1}, {2, 3}, {0, 4}, {5, 1}, {2, 6}, {3, 7}, {4, 5}, {4, 6}, {6, 7}, {5, 7}}};

// Something to write: a structure or a map, and nothing in the secondary slot
// without the primary slot's counterpart.
bool SceneHasData(const SceneInputs& scene);

// Creates the output and copies the head file up to the line that starts
// with "//END OF FILE". False (after a message) when the output cannot be
// created or the head file cannot be read; the output then stays empty.
bool StartScene(TextWriter& out, const std::filesystem::path& head);

// ix a + iy b + iz c, Cartesian, from the structure's corner atoms.
Vec3 CellShift(const CrystalStructure& structure, int ix, int iy, int iz);
Vec3 Shifted(const Vec3& position, const Vec3& shift);
// Corner k of the cell, moved by the shift.
Vec3 ShiftedCorner(const CrystalStructure& structure, int k, const Vec3& shift);

// The atoms drawn: those of every generated molecule in molecule mode, else
// the atoms of the cell.
std::vector<const Atom*> SceneAtoms(const CrystalStructure& structure);
// The bonds drawn, in the same way.
std::vector<const BondRecord*> SceneBonds(const CrystalStructure& structure);

// The first two letters of an element symbol, upper-cased: the name part of
// the scenes' colours and materials.
std::string SceneSymbol(std::string_view symbol);
// The name of an atom's element: the first two letters of its label; an
// atom whose label has no letter is of the unknown element "Q".
std::string AtomSceneName(const Atom& atom);
// The name for the element number of a bond end (1-based, truncated); a
// number that names no record, or a record whose symbol makes no name, gives
// "Q", as an atom of unknown element has.
std::string BondEndSymbol(std::span<const ElementRecord> elements, float element);

// A contour segment long enough to be written (ends more than 0.001 apart).
bool SegmentWritten(const ContourSegment& segment);

}  // namespace dvz
