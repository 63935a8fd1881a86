// The questions the view's commands ask the user: file names, the size of a
// picture, the label of a picked atom, a yes/no question, and the settings
// dialogs still to come. The application answers them with Qt dialogs, the
// tests with a double. Plain messages go through the notifier (model/notify.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/core/export_dialogs.h"

namespace dvz {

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
  // A settings or level dialog that this version does not have yet.
  virtual void Unavailable(const std::string& dialog) = 0;
};

}  // namespace dvz
