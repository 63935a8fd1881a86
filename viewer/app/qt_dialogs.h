// The view's questions answered with Qt dialogs, and the notifier that shows
// the viewer's messages in message boxes. The two level dialogs are made on
// their first use and live as long as this object; they post their messages
// through the poster the application gives.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include "app/level_dialogs.h"
#include "app/view_dialogs.h"

namespace dvz {

class QtDialogs : public ViewDialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  ~QtDialogs() override;
  void SetParent(QWidget* parent) { parent_ = parent; }
  void SetPoster(LevelPoster post) { post_ = std::move(post); }

  std::optional<std::filesystem::path> OpenFile(const std::string& initialName, const std::string& filter) override;
  std::optional<std::filesystem::path> SaveFile(const ExportFileChoice& choice) override;
  bool PictureSize(int& width, int& height) override;
  void ShowLabel(const std::string& name, const std::string& position) override;
  bool AskYesNo(const std::string& title, const std::string& text) override;
  bool DisplayStyle(DisplayStyleRun& run, const SettingsPaths& paths) override;
  bool ColorSettings(ColorSettingsRun& run, const SettingsPaths& paths) override;
  bool GeneralSetup(GeneralSetupValues& values) override;
  bool SgSetup(SgSetupValues& values) override;
  bool PeriodicTable(PeriodicEntries& entries, int held, const SettingsPaths& paths) override;
  void OpenLevelDialog(int slot, LevelDialogValues& values) override;
  void CloseLevelDialog(int slot) override;

  // The level dialog of a slot once it was opened, else nullptr.
  CDVZLevelControl* LevelDialog(int slot) const { return levels_[static_cast<size_t>(slot)]; }

 private:
  QWidget* parent_;
  LevelPoster post_;
  // Owned by the parent window when there is one, else by this object.
  std::array<QPointer<CDVZLevelControl>, 2> levels_;
};

// A filter written as "description|patterns|description|patterns||" in Qt's
// form "description (patterns);;..." (semicolons between patterns become blanks).
QString QtFilter(const std::string& filter);

// Message boxes for the notifier; the parent may be null.
void ShowMessagesInBoxes(QWidget* parent);

}  // namespace dvz
