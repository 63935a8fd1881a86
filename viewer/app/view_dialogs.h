// The questions the view's commands ask the user: file names, the size of a
// picture, the label of a picked atom, a yes/no question, the modal settings
// dialogs and the two modeless level dialogs. The application answers them
// with Qt dialogs, the tests with a double. Plain messages go through the
// notifier (model/notify.h).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/core/export_dialogs.h"
#include "app/core/settings_files.h"
#include "app/core/settings_paths.h"

namespace dvz {

struct LevelDialogValues;

// What the display-style and colour dialogs keep between the runs of one
// command: Apply ends a run with ReopenMarker 1 and the window's place
// (left, top, right, bottom on the screen); the command then runs the
// dialog again there (marker 0) with the values just applied; -1 lets the
// window take its default place.
struct DisplayStyleRun {
  DisplayStyleValues values;
  int ReopenMarker = -1;
  std::array<int, 4> RememberedRect{0, 0, 0, 0};
};
struct ColorSettingsRun {
  ColorValues colors{};
  int ReopenMarker = -1;
  std::array<int, 4> RememberedRect{0, 0, 0, 0};
};

// General setup: picking 0 in 3D, 1 in 2D; projection 0 perspective, 1
// orthographic; the distance limit as the text of its field.
struct GeneralSetupValues {
  int picking = -1;
  int projection = -1;
  std::string distance;
};

// Space-group setup: the visible cells From ... To - 1 per axis and the
// symbol; Editable 0 only shows them.
struct SgSetupValues {
  int Editable = 0;
  std::array<int, 3> FromCell{0, 0, 0};
  std::array<int, 3> ToCell{1, 1, 1};
  std::string Symbol = "P1";
  int UseNonStandard = 0;
};

class ViewDialogs {
 public:
  virtual ~ViewDialogs() = default;
  // A file to open; initialName pre-fills the name box; filter as
  // "description|patterns|...". Nothing after Cancel.
  virtual std::optional<std::filesystem::path> OpenFile(const std::string& initialName, const std::string& filter) = 0;
  // A file to write, the dialog asking before it replaces one.
  virtual std::optional<std::filesystem::path> SaveFile(const ExportFileChoice& choice) = 0;
  // Width and height of a picture, preset with the values passed; false
  // after Cancel (the values are then those passed).
  virtual bool PictureSize(int& width, int& height) = 0;
  // The label box of a picked atom: its name and fractional position.
  virtual void ShowLabel(const std::string& name, const std::string& position) = 0;
  virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
  // The modal settings dialogs; true after OK (and after Apply, which also
  // ends a run). Their settings files are those of paths.
  virtual bool DisplayStyle(DisplayStyleRun& run, const SettingsPaths& paths) = 0;
  virtual bool ColorSettings(ColorSettingsRun& run, const SettingsPaths& paths) = 0;
  virtual bool GeneralSetup(GeneralSetupValues& values) = 0;
  virtual bool SgSetup(SgSetupValues& values) = 0;
  // Entries 1 ... 254 (see PeriodicEntries), of which 1 ... held hold the
  // engine's elements.
  virtual bool PeriodicTable(PeriodicEntries& entries, int held, const SettingsPaths& paths) = 0;
  // The level dialog of a slot (0 primary, 1 secondary) works on the view's
  // values and posts its LevelMessages to the view. Opening an open one
  // leaves its controls as they are; closing hides it, the object stays.
  virtual void OpenLevelDialog(int slot, LevelDialogValues& values) = 0;
  virtual void CloseLevelDialog(int slot) = 0;
};

}  // namespace dvz
