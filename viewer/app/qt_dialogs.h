// The view's questions answered with Qt dialogs, and the notifier that shows
// the viewer's messages in message boxes.
#pragma once

#include <QWidget>

#include "app/view_dialogs.h"

namespace dvz {

class QtDialogs : public ViewDialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  std::optional<std::filesystem::path> OpenFile(const std::string& initialName, const std::string& filter) override;
  std::optional<std::filesystem::path> SaveFile(const ExportFileChoice& choice) override;
  bool PictureSize(int& width, int& height) override;
  void ShowLabel(const std::string& name, const std::string& position) override;
  bool AskYesNo(const std::string& title, const std::string& text) override;
  void Unavailable(const std::string& dialog) override;

 private:
  QWidget* parent_;
};

// A filter written as "description|patterns|description|patterns||" in Qt's
// form "description (patterns);;..." (semicolons between patterns become blanks).
QString QtFilter(const std::string& filter);

// Message boxes for the notifier; the parent may be null.
void ShowMessagesInBoxes(QWidget* parent);

}  // namespace dvz
