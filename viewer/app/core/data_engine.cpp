/*
 * Holds the viewer's two map slots and loads into them. LoadMap reads a file into a new structure
 * and map and expands the primary structure aside; only then does it hand both to FillSlot, which
 * replaces the peak list and the slot's contents. The constructor reads colours, display style and
 * elements from the settings files, and the Display colours then go to every map that is loaded.
 * Atoms and cavities are added to a copy of the primary structure, which replaces it only when
 * every step passes. LastMapSetting.txt keeps one block per loaded slot, primary first, and the
 * dirty flags tell the drawing side what to rebuild.
 */
#include "app/core/data_engine.h"

#include <algorithm>
#include <optional>

#include "app/core/last_map_settings.h"
#include "app/core/settings_files.h"
#include "formats/atom_files.h"
#include "formats/fou_map.h"
#include "formats/grid_file.h"
#include "formats/gsas_fourier_map.h"
#include "model/notify.h"

namespace dvz {

namespace {

constexpr const char* CANTLOAD = "Can't load data from file.";
constexpr const char* NODATA = "Load data firstly.";

}  // namespace

CDVZDataEngine::CDVZDataEngine(SettingsPaths paths) : paths_(std::move(paths)) {
  // Until the caller sets a real question, reloading slot 0 keeps the secondary map.
  AskYesNo = [](const std::string&, const std::string&) { return false; };
  // The user files are seeded before the reads of LoadSettings, each of which takes its file from
  // the user folder or the shipped default.
  SeedUserFiles(paths_);
  LoadSettings();
}

CDVZDataEngine::~CDVZDataEngine() {
  // The secondary slot is emptied before the primary; each slot frees its map, then its structure.
  FreeSlot(1);
  FreeSlot(0);
}

bool CDVZDataEngine::LoadSettings() {
  // The pick state, map modes, normals and visible range go back to their defaults on each call,
  // and the peak list is replaced by an empty one.
  PickPosition = {0, 0, 0};
  SgSetup = {};
  MapModeBlock = {0, 0, 0, 0};
  ReverseNormals = {0, 0};
  SurfaceLikeLines = {0, 0};
  PickHits = 0;
  PickedName = -1;
  PickingPass = false;
  Display.Organic = 1;
  LoadColors();
  Peaks = std::make_unique<Molecule>("peaks");
  NewPickPending = 0;

  // The style starts from what Display holds; ReadDisplayStyle overwrites it from the file before
  // it is written back.
  DisplayStyleValues style = DisplayStyleOf(Display);
  ReadDisplayStyle(ReadableSettingsFile(paths_, "Settings.txt", "DefaultSettings.txt"), style);
  TakeDisplayStyle(style, Display);
  PickingMode = 0;
  Projection = 0;
  DistanceLimit = 3.0f;

  // The element table comes last; structures already loaded keep theirs until ApplyElementTable.
  LoadElements();
  return true;
}

void CDVZDataEngine::LoadElements() {
  int count = 0;
  // A read that fails returns before Elements changes, so the table held before stays in force.
  std::array<ElementRecord, MAXELEMENTS> records{};
  const std::filesystem::path file = ReadableSettingsFile(paths_, "atomar2.txt", "DefaultAtomar2.txt");
  if (!ReadElementRecords(file, records, count)) return;
  // An element file that yields no element (empty, cut short, not text)
  // would leave every atom without radius and colour, and so without bonds.
  const std::filesystem::path shipped = paths_.shipped("DefaultAtomar2.txt");
  // The shipped file is read only once: when it is itself the file that gave no record, its empty
  // result is taken and ElementCount becomes 0.
  if (count == 0 && file != shipped) {
    notify("The element file " + file.string() + " holds no element record; the elements of " + shipped.string() +
           " are used.");
    if (!ReadElementRecords(shipped, records, count)) return;
  }
  Elements = records;
  ElementCount = count;
}

void CDVZDataEngine::LoadColors() {
  // Starts from Display's colours, which the file's values then overwrite before they are written
  // back.
  ColorValues colors = ColorsOf(Display);
  ReadColors(ReadableSettingsFile(paths_, "Colors.txt", "DefaultColors.txt"), colors);
  TakeColors(colors, Display);
}

void CDVZDataEngine::FreeSlot(int slot) {
  const auto s = static_cast<std::size_t>(slot);
  Maps[s].reset();
  Structures[s].reset();
}

bool CDVZDataEngine::ResetMapSlot(int slot) {
  // An empty structure and map; as with every FillSlot, the peak list is replaced too.
  FillSlot(slot, NewStructure(), std::make_unique<DensityMap>());
  return true;
}

std::unique_ptr<CrystalStructure> CDVZDataEngine::NewStructure() {
  auto structure = std::make_unique<CrystalStructure>();
  // Each new structure gets the engine's current element table, so one made after LoadElements
  // uses the new elements.
  structure->SetElementTable(Elements.data(), ElementCount);
  return structure;
}

void CDVZDataEngine::FillSlot(int slot, std::unique_ptr<CrystalStructure> structure, std::unique_ptr<DensityMap> map) {
  // The peak list is replaced on every slot change, the secondary slot included.
  Peaks = std::make_unique<Molecule>("peaks");
  FreeSlot(slot);
  // The question comes after slot 0 is emptied and only while a secondary map is loaded; with the
  // default AskYesNo the secondary map stays.
  if (slot == 0 && Maps[1] &&
      AskYesNo("Ask", "The first map was closed. Do you want to close Second map too?"))
    FreeSlot(1);
  const auto s = static_cast<std::size_t>(slot);
  Structures[s] = std::move(structure);
  Maps[s] = std::move(map);
}

bool CDVZDataEngine::Expand(CrystalStructure& structure, bool organic) {
  if (organic) {
    structure.moleculeMode = Display.Organic != 0;
    structure.AtomsToCartesian();
  }
  return Fill(structure);
}

bool CDVZDataEngine::Fill(CrystalStructure& structure) {
  if (structure.FillInUnitCell()) return true;
  notify("FillInUnitCell returns false", "WinMain");
  return false;
}

bool CDVZDataEngine::RefillPrimary(const std::function<bool(CrystalStructure&)>& change) {
  if (!Structures[0]) return true;
  std::unique_ptr<CrystalStructure> primary = Structures[0]->Copy();
  if (!change(*primary) || !Fill(*primary)) return false;
  Structures[0] = std::move(primary);
  StructureListsDirty = 1;
  return true;
}

bool CDVZDataEngine::LoadMap(const std::filesystem::path& path, int slot, Reader read, Expansion expansion) {
  // A slot other than 0 or 1 is refused without a message.
  if (slot != 0 && slot != 1) return false;
  // The file is read and the primary structure expanded aside, the new one
  // or a copy of the one shown: an open that fails at either step leaves both
  // slots (and the peaks) as they were, on screen and in every export, and
  // asks nothing about the secondary map.
  std::unique_ptr<CrystalStructure> structure = NewStructure();
  auto newmap = std::make_unique<DensityMap>();
  if (!read(path, structure.get(), newmap.get())) {
    notify(CANTLOAD);
    return false;
  }
  // The primary structure is the one expanded, also when the secondary map
  // was loaded; with no primary map there is nothing to expand.
  std::unique_ptr<CrystalStructure> primary;
  // For a secondary load the primary map already in slot 0 decides the expansion; for a primary
  // load the new map does.
  const DensityMap* primarymap = slot == 0 ? newmap.get() : Maps[0].get();
  // The primary structure is copied only when both a primary map and a primary structure exist;
  // otherwise expanded stays null and nothing is expanded.
  if (slot == 1 && primarymap != nullptr && Structures[0]) primary = Structures[0]->Copy();
  CrystalStructure* expanded = slot == 0 ? structure.get() : primary.get();
  if (primarymap != nullptr && expanded != nullptr) {
    // .fou maps always expand as organic, GSAS maps never, and grid maps only when the primary
    // map's mapType is 1, so a grid loaded as secondary follows the type of the primary map.
    const bool organic = expansion == Expansion::fou || (expansion == Expansion::grid && primarymap->mapType == 1);
    // A failed filling returns here, before FillSlot, so neither slot nor the peak list has
    // changed.
    if (!Expand(*expanded, organic)) return false;
  }

  FillSlot(slot, std::move(structure), std::move(newmap));
  // On a secondary load the expanded copy replaces the primary structure shown; FillSlot(1) leaves
  // slot 0 alone.
  if (primary) Structures[0] = std::move(primary);
  DensityMap& map = *Maps[static_cast<std::size_t>(slot)];
  // Minimum and maximum must be known before LoadLastMapSettings, which checks the stored levels
  // against them.
  map.ComputeMinMax();
  map.SetLevelColors(Display.LayerColor(slot));
  DataLoaded = 1;
  MapListsDirty = 1;
  StructureListsDirty = 1;
  // Grid maps leave the space-group setup dialog showing values only; the other formats set the
  // flag to 1.
  SgSetup.SgSetupFlag = expansion == Expansion::grid ? 0 : 1;
  if (Display.LoadMapSettings != 0) LoadLastMapSettings(slot);
  return true;
}

bool CDVZDataEngine::LoadFouMap(const std::filesystem::path& path, int slot) {
  return LoadMap(path, slot, ReadFouMap, Expansion::fou);
}

bool CDVZDataEngine::LoadGsasMap(const std::filesystem::path& path, int slot) {
  return LoadMap(path, slot, ReadGsasFourierMap, Expansion::gsas);
}

bool CDVZDataEngine::LoadGrdMap(const std::filesystem::path& path, int slot) {
  return LoadMap(path, slot, ReadGridFile, Expansion::grid);
}

std::unique_ptr<CrystalStructure> CDVZDataEngine::ReadIntoPrimary(const std::filesystem::path& path,
                                                                  AddingReader read) {
  if (!Structures[0]) {
    notify(NODATA);
    return nullptr;
  }
  // Read into a copy: a file that stops halfway adds nothing.
  std::unique_ptr<CrystalStructure> primary = Structures[0]->Copy();
  if (!read(path, primary.get())) {
    notify(CANTLOAD);
    return nullptr;
  }
  return primary;
}

bool CDVZDataEngine::LoadZelkAtoms(const std::filesystem::path& path) {
  std::unique_ptr<CrystalStructure> primary = ReadIntoPrimary(path, ReadZelkAtoms);
  // Zelk atoms are always expanded as organic, whatever the map type.
  if (!primary || !Expand(*primary, true)) return false;
  Structures[0] = std::move(primary);
  StructureListsDirty = 1;
  SgSetup.SgSetupFlag = 1;
  return true;
}

bool CDVZDataEngine::LoadCavities(const std::filesystem::path& path) {
  std::unique_ptr<CrystalStructure> primary = ReadIntoPrimary(path, ReadCavities);
  // Cavities go through ExpandCavities in place of Fill; the copy is dropped when it fails.
  if (!primary || !primary->ExpandCavities()) return false;
  Structures[0] = std::move(primary);
  StructureListsDirty = 1;
  return true;
}

void CDVZDataEngine::ExportZelkRestraints(const std::filesystem::path& path, const StructureWriter& write) {
  if (!Structures[0]) return;
  // Bonds and angles are computed on the structure shown, so its molecules keep them after the
  // export; the writer's result is not looked at.
  for (auto& molecule : Structures[0]->generatedMolecules) molecule->ComputeBondsAndAngles();
  write(path, *Structures[0]);
}

bool CDVZDataEngine::HasRestraints() const {
  if (!Structures[0]) return false;
  const auto& molecules = Structures[0]->generatedMolecules;
  // One molecule with at least one bond is enough; an empty list gives false.
  return std::any_of(molecules.begin(), molecules.end(), [](const auto& molecule) { return molecule->HasBond(); });
}

void CDVZDataEngine::ExportPeakList(const std::filesystem::path& path, const PeakWriter& write) {
  CrystalStructure* primary = Structures[0].get();
  if (primary != nullptr)
    for (auto& atom : Peaks->atoms) primary->CartesianToFractional(*atom);
  write(path, *Peaks);
  if (primary != nullptr)
    for (auto& atom : Peaks->atoms) primary->FractionalToCartesian(*atom);
}

// Peaks are named "q" and placed at the last pick, in Cartesian coordinates like the others.
void CDVZDataEngine::AddPeakAtPick() { Peaks->AddAtom("q", PickPosition[0], PickPosition[1], PickPosition[2]); }

void CDVZDataEngine::ColourMaps() {
  // Only slots holding a map are coloured; slot 0 takes PrimaryLayerColor, slot 1
  // SecondaryLayerColor.
  for (int slot = 0; slot < 2; ++slot)
    if (DensityMap* map = Maps[static_cast<std::size_t>(slot)].get()) map->SetLevelColors(Display.LayerColor(slot));
}

void CDVZDataEngine::ApplyElementTable() {
  // Pushes the current Elements to each loaded structure, as needed after LoadElements.
  for (auto& structure : Structures)
    if (structure) structure->SetElementTable(Elements.data(), ElementCount);
}

bool CDVZDataEngine::SaveLastMapSettings() {
  std::vector<MapSettingBlock> blocks;
  for (int slot = 0; slot < 2; ++slot) {
    const DensityMap* map = Maps[static_cast<std::size_t>(slot)].get();
    // Without a primary map nothing is written and the result is false; without a secondary map
    // only the primary block is written.
    if (map == nullptr) {
      if (slot == 0) return false;
      continue;
    }
    const auto s = static_cast<std::size_t>(slot);
    blocks.push_back({slot,
                      MapModeBlock[s],
                      ReverseNormals[s],
                      SurfaceLikeLines[s],
                      map->levels,
                      {map->levelVisible[0] != 0, map->levelVisible[1] != 0, map->levelVisible[2] != 0},
                      map->is2D,
                      map->section2D});
  }
  // The blocks go in slot order, which LoadLastMapSettings relies on when it reads them back.
  if (WriteLastMapSettings(paths_.user("LastMapSetting.txt"), blocks)) return true;
  notify("File: " + paths_.user("LastMapSetting.txt").string() + " cannot be written.");
  return false;
}

void CDVZDataEngine::LoadLastMapSettings(int slot) {
  // A bad slot, an empty slot or a missing file ends the load without a message.
  if (slot < 0 || slot > 1 || !Maps[static_cast<std::size_t>(slot)]) return;
  TextReader in(paths_.user("LastMapSetting.txt"));
  if (!in.is_open()) return;
  SkipLastMapHeader(in);
  std::optional<MapSettingBlock> block;
  // Blocks are read in slot order, so slot 1's block is reached only after slot 0's; a missing
  // primary map or a block that does not read ends the load with nothing applied.
  for (int i = 0; i <= slot; ++i) {
    if (!Maps[static_cast<std::size_t>(i)]) return;
    block = ReadMapSettingBlock(in, i);
    if (!block) return;
  }
  DensityMap& map = *Maps[static_cast<std::size_t>(slot)];
  // Every stored level must lie between the map's minimum and maximum, or nothing is applied: with
  // minimum -0.5 and maximum 2.0, stored levels 0.1, 0 and 3.0 are all refused because of 3.0.
  for (float level : block->levels)
    if (level > map.maximum || level < map.minimum) {
      notify(
          "Can't load previous map settings for this map. Previous iso-level is out of range!\n Default settings "
          "was loaded");
      return;
    }
  const auto s = static_cast<std::size_t>(slot);
  // Modes, normals, line style, levels and visibility are applied before the section check, so a
  // section out of range still leaves them in force.
  MapModeBlock[s] = block->mapMode;
  ReverseNormals[s] = block->reverseNormals;
  SurfaceLikeLines[s] = block->surfaceLikeLines;
  map.levels = block->levels;
  for (int l = 0; l < 3; ++l) map.levelVisible[static_cast<std::size_t>(l)] = block->visible[l] != 0;
  // The plane shown as a 2D map must be one of the map's sections.
  if (block->section2D < 0 || block->section2D >= map.nz) {
    notify(
        "Can't load previous map 'Height' for 2D Map. (Previous Height > current Sections)\n Default settings "
        "(Height=0) was loaded.\n");
    return;
  }
  map.is2D = block->is2D;
  map.section2D = block->section2D;
}

}  // namespace dvz
