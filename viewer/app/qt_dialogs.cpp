/*
 * Answers the view's dialog questions with Qt widgets and routes the viewer's messages to message
 * boxes. Open and save dialogs take their filter text through QtFilter, which turns the
 * pipe-separated form into Qt's own. The picture size is asked in a small spin-box form. Labels,
 * yes/no questions and unavailable dialogs use standard message boxes. Every dialog is parented to
 * parent_, which SetParent can change after construction.
 */
#include "app/qt_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringList>

#include "gl/view_core.h"
#include "model/notify.h"

namespace dvz {

// Example: "Text (*.txt)|*.txt;*.log||" splits into "Text (*.txt)", "*.txt;*.log", "" and "". The
// first pair becomes "Text (*.txt *.log)". The empty pair is skipped.
QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  // Pieces are taken in pairs, so a trailing piece with no partner is dropped.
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
  // Cancel or an empty selection gives nullopt; otherwise the first selected file is returned.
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
  QDialog dialog(parent_);
  dialog.setWindowTitle("Picture size");
  auto* layout = new QFormLayout(&dialog);
  auto* w = new QSpinBox(&dialog);
  auto* h = new QSpinBox(&dialog);
  // QSpinBox clamps values set outside this range, so width or height coming in as 0 shows as 1.
  for (QSpinBox* box : {w, h}) box->setRange(1, MAXPICTURESIDE);
  w->setValue(width);
  h->setValue(height);
  layout->addRow("Width", w);
  layout->addRow("Height", h);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // On Cancel, width and height are left as they came in.
  if (dialog.exec() != QDialog::Accepted) return false;
  width = w->value();
  height = h->value();
  return true;
}

void QtDialogs::ShowLabel(const std::string& name, const std::string& position) {
  QMessageBox::information(parent_, "Atom label",
                           QString::fromStdString(name) + "\n" + QString::fromStdString(position));
}

bool QtDialogs::AskYesNo(const std::string& title, const std::string& text) {
  return QMessageBox::question(parent_, QString::fromStdString(title), QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::Unavailable(const std::string& dialog) {
  QMessageBox::information(parent_, QString::fromStdString(dialog),
                           "The " + QString::fromStdString(dialog) + " dialog is not available in this version.");
}

void ShowMessagesInBoxes(QWidget* parent) {
  // An empty title shows as "DVZ". Only the title "WinMain" gets a warning box; every other title
  // gets an information box.
  setnotifier([parent](const std::string& title, const std::string& text) {
    const QString t = title.empty() ? QString("DVZ") : QString::fromStdString(title);
    if (title == "WinMain")
      QMessageBox::warning(parent, t, QString::fromStdString(text));
    else
      QMessageBox::information(parent, t, QString::fromStdString(text));
  });
}

}  // namespace dvz
