// The scene model of the viewer: two map slots (0 primary, 1 secondary),
// each a crystal structure and a density map; the peak list; display style,
// colours and element properties read from the settings files; the visible
// cell range; the pick state; and the flags that tell the drawing side which
// display lists to rebuild. Giving the structures their elements writes the
// global ElementTable. Messages go through the notifier (model/notify.h); the
// one question it asks goes through AskYesNo.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/display_settings.h"
#include "app/core/settings_paths.h"
#include "model/crystal_structure.h"
#include "model/density_map.h"
#include "model/element_table.h"
#include "model/molecule.h"

namespace dvz {

class CDVZDataEngine {
 public:
  // Seeds the user's settings folder from the defaults and reads the settings.
  explicit CDVZDataEngine(SettingsPaths paths);
  virtual ~CDVZDataEngine();
  CDVZDataEngine(const CDVZDataEngine&) = delete;
  CDVZDataEngine& operator=(const CDVZDataEngine&) = delete;

  std::array<std::unique_ptr<CrystalStructure>, 2> Structures;
  std::array<std::unique_ptr<DensityMap>, 2> Maps;
  int MapListsDirty = 1;        // display lists 1 to 3 must be rebuilt
  int DataLoaded = 0;           // nothing is drawn until a map was loaded
  int StructureListsDirty = 1;  // display lists 4 to 8 must be rebuilt
  int PickedName = -1;
  int PickHits = 0;
  bool PickingPass = false;
  std::vector<int> HiddenNames;
  Vec3 PickPosition{0, 0, 0};  // Cartesian point of the last add-atom pick
  int NewPickPending = 0;
  std::unique_ptr<Molecule> Peaks;  // named "peaks"
  int PickingMode = 0;              // 0 in 3D, 1 on the plane of the 2D map
  float DistanceLimit = 3.0f;       // Angstrom
  int Projection = 0;               // 0 perspective, 1 orthographic
  SpaceGroupSetup SgSetup;
  // Per slot: 0 contour lines, 1 isosurface, 2 both, 3 nothing; followed by
  // two unused ints, the four handed to the exporters as one block.
  std::array<int, 4> MapModeBlock{0, 0, 0, 0};
  int& MapMode(int slot) { return MapModeBlock[static_cast<std::size_t>(slot)]; }
  std::array<int, 2> ReverseNormals{0, 0};
  std::array<int, 2> SurfaceLikeLines{0, 0};
  int LastPickName = 0;
  int LastPickHits = 0;
  std::string PickedLabel;
  Vec3 PickedAtomPosition{0, 0, 0};
  DisplaySettings Display;
  int SceneDisplayMode = 0;
  std::array<ElementRecord, MAXELEMENTS> Elements{};
  int ElementCount = 0;
  int NameCounter = 0;

  // Answers a Yes/No question (title, text); the default answers No.
  std::function<bool(const std::string&, const std::string&)> AskYesNo;
  const SettingsPaths& Paths() const { return paths_; }

  // Defaults, then Colors.txt, a new peak list, Settings.txt and atomar2.txt
  // (each falling back to its shipped default); true.
  bool LoadSettings();
  void LoadColors();
  // atomar2.txt; one that holds no element record is named and the shipped
  // DefaultAtomar2.txt read in its place.
  void LoadElements();
  // A new peak list; the slot's structure and map made anew (slot 0 may also
  // empty slot 1 when the user says so); true.
  bool ResetMapSlot(int slot);
  // Loads a map into the slot; a file that does not read, or whose primary
  // structure cannot be filled into the cell, leaves both slots and the peak
  // list as they were.
  bool LoadFouMap(const std::filesystem::path& path, int slot);
  bool LoadGsasMap(const std::filesystem::path& path, int slot);
  bool LoadGrdMap(const std::filesystem::path& path, int slot);
  // Atoms or cavities added to the primary structure; a file that does not
  // load, or atoms or cavities that cannot be filled into the cell, leave it
  // as it was.
  bool LoadZelkAtoms(const std::filesystem::path& path);
  bool LoadCavities(const std::filesystem::path& path);
  // The primary structure changed by `change` and filled into the cell
  // again, on a copy that then takes its place. A change that fails (false
  // after its message) or a filling that fails leaves the structure in
  // force, and the result is false. True without a primary structure.
  bool RefillPrimary(const std::function<bool(CrystalStructure&)>& change);

  // The data side of the exports; the writers are handed in.
  using StructureWriter = std::function<bool(const std::filesystem::path&, const CrystalStructure&)>;
  using PeakWriter = std::function<bool(const std::filesystem::path&, const Molecule&)>;
  // Bonds and angles of every generated molecule of the primary structure,
  // then the writer; nothing without a primary structure.
  void ExportZelkRestraints(const std::filesystem::path& path, const StructureWriter& write);
  // Something for ExportZelkRestraints to write: a generated molecule of the
  // primary structure with a bond (an angle needs two).
  bool HasRestraints() const;
  // The peaks in fractional coordinates of the primary structure (as they
  // are without one) for the writer, and back.
  void ExportPeakList(const std::filesystem::path& path, const PeakWriter& write);

  void AddPeakAtPick();
  // LastMapSetting.txt from the maps; nothing without a primary map. False
  // when nothing was written (a failed write after its message).
  bool SaveLastMapSettings();
  void LoadLastMapSettings(int slot);
  void ApplyElementTable();
  // Every loaded map takes its slot's level colours from Display again.
  void ColourMaps();

 private:
  using Reader = bool (*)(const std::filesystem::path&, CrystalStructure*, DensityMap*);
  enum class Expansion { fou, gsas, grid };
  bool LoadMap(const std::filesystem::path& path, int slot, Reader read, Expansion expansion);
  // A copy of the primary structure with the atoms or cavities of the file;
  // none, after a message, when there is no primary structure or the file
  // does not read.
  using AddingReader = bool (*)(const std::filesystem::path&, CrystalStructure*);
  std::unique_ptr<CrystalStructure> ReadIntoPrimary(const std::filesystem::path& path, AddingReader read);
  // Expands a structure as the primary one of a .fou map (organic): molecules
  // or atoms by Organic, Cartesian atoms, unit-cell filling; else the filling
  // alone. False after its message when the filling fails.
  bool Expand(CrystalStructure& structure, bool organic);
  // FillInUnitCell; false after its message and "FillInUnitCell returns false".
  static bool Fill(CrystalStructure& structure);
  void FreeSlot(int slot);
  // An empty structure that knows the engine's elements.
  std::unique_ptr<CrystalStructure> NewStructure();
  // ResetMapSlot with the given structure and map in place of empty ones.
  void FillSlot(int slot, std::unique_ptr<CrystalStructure> structure, std::unique_ptr<DensityMap> map);

  SettingsPaths paths_;
};

}  // namespace dvz
