#include "app/qt_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "app/periodic_table_dialog.h"
#include "app/settings_dialogs.h"
#include "gl/view_core.h"
#include "model/notify.h"

namespace dvz {

QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    if (description.isEmpty() || patterns.isEmpty()) continue;
    patterns.replace(';', ' ');
    // Qt reads the patterns from the parentheses at the end of an entry, so
    // the description's own list (with commas) gives way to them.
    QString name = description;
    if (name.endsWith(')') && name.contains('(')) name = name.left(name.lastIndexOf('(')).trimmed();
    entries << name + " (" + patterns + ")";
  }
  return entries.join(";;");
}

std::optional<std::filesystem::path> QtDialogs::OpenFile(const std::string& initialName, const std::string& filter) {
  QFileDialog dialog(parent_, QString(), QString(), QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.selectFile(QString::fromStdString(initialName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> QtDialogs::SaveFile(const ExportFileChoice& choice) {
  QFileDialog dialog(parent_, QString(), QString(), QtFilter(choice.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(choice.defaultExtension);
  dialog.selectFile(choice.defaultName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

bool QtDialogs::PictureSize(int& width, int& height) {
  CDVZPictureSetup dialog(parent_);
  dialog.Width = width;
  dialog.Height = height;
  if (dialog.DoModal() != QDialog::Accepted) return false;
  width = dialog.Width;
  height = dialog.Height;
  return true;
}

void QtDialogs::ShowLabel(const std::string& name, const std::string& position) {
  AtomLabel dialog(parent_);
  dialog.Name = name;
  dialog.Position = position;
  dialog.DoModal();
}

bool QtDialogs::AskYesNo(const std::string& title, const std::string& text) {
  return QMessageBox::question(parent_, QString::fromStdString(title), QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtDialogs::DisplayStyle(DisplayStyleRun& run, const SettingsPaths& paths) {
  DVZDisplayStyle dialog(run, paths, parent_);
  return dialog.DoModal() == QDialog::Accepted;
}

bool QtDialogs::ColorSettings(ColorSettingsRun& run, const SettingsPaths& paths) {
  color_setting dialog(run, paths, parent_);
  return dialog.DoModal() == QDialog::Accepted;
}

bool QtDialogs::GeneralSetup(GeneralSetupValues& values) {
  CDVZGeneralSetup dialog(values, parent_);
  return dialog.DoModal() == QDialog::Accepted;
}

bool QtDialogs::SgSetup(SgSetupValues& values) {
  // The dialog works on a copy, so that Cancel returns the values untouched.
  SgSetupValues copy = values;
  DVZSGsetup dialog(copy, parent_);
  if (dialog.DoModal() != QDialog::Accepted) return false;
  values = copy;
  return true;
}

bool QtDialogs::PeriodicTable(PeriodicEntries& entries, int held, const SettingsPaths& paths) {
  auto copy = std::make_unique<PeriodicEntries>(entries);
  DVZPeriodicTable dialog(*copy, held, paths, parent_);
  if (dialog.DoModal() != QDialog::Accepted) return false;
  entries = *copy;
  return true;
}

QtDialogs::~QtDialogs() {
  for (const QPointer<CDVZLevelControl>& dialog : levels_) delete dialog.data();
}

void QtDialogs::OpenLevelDialog(int slot, LevelDialogValues& values) {
  QPointer<CDVZLevelControl>& dialog = levels_[static_cast<size_t>(slot)];
  if (!dialog) {
    if (slot == 0)
      dialog = new CDVZLevelControlPrimary(values, post_, parent_);
    else
      dialog = new CDVZLevelControlSecondary(values, post_, parent_);
    dialog->setModal(false);
  }
  dialog->Open();
}

void QtDialogs::CloseLevelDialog(int slot) {
  if (const QPointer<CDVZLevelControl>& dialog = levels_[static_cast<size_t>(slot)]) dialog->Close();
}

void ShowMessagesInBoxes(QWidget* parent) {
  setnotifier([parent](const std::string& title, const std::string& text) {
    const QString t = title.empty() ? QString("DVZ") : QString::fromStdString(title);
    if (title == "WinMain")
      QMessageBox::warning(parent, t, QString::fromStdString(text));
    else
      QMessageBox::information(parent, t, QString::fromStdString(text));
  });
}

}  // namespace dvz
