// Data exchange between a dialog's members and its controls, in the manner
// of the dialogs of the original platform: one exchange routine per dialog
// lists its members in order; run towards the controls it fills them, run
// towards the members it reads and checks them. The first field that does
// not read stops the exchange: its message goes through the notifier
// (model/notify.h) and the field is selected, so the dialog stays open.
#pragma once

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <initializer_list>
#include <string>

namespace dvz {

class DataExchange {
 public:
  // save: controls into members (and checked); else members into controls.
  explicit DataExchange(bool save) : save_(save) {}
  bool save() const { return save_; }
  bool failed() const { return failed_; }

  void Text(QLineEdit* edit, std::string& member);
  // Six significant digits, as a float is shown. Text that is no finite
  // float (nan, inf, 1e39 too) is refused with a message naming the field.
  void Float(QLineEdit* edit, float& member, const std::string& name);
  // A number that must be at most maximum, and at least least as a float,
  // when read; anything else, text that is no number too, is refused with
  // the message given, which names the field.
  void BoundedFloat(QLineEdit* edit, float& member, float least, float maximum, const std::string& message);
  // An integer; the message of text that is none names the field.
  void Int(QLineEdit* edit, int& member, const std::string& name);
  // An integer that must lie in lo ... hi when read; the message of anything
  // else names the field.
  void IntRange(QLineEdit* edit, int& member, int lo, int hi, const std::string& name);
  void Spin(QSpinBox* spin, int& member);
  void Check(QAbstractButton* box, int& member);
  // Index of the ticked button of a radio group; -1 ticks none.
  void Radio(std::initializer_list<QAbstractButton*> group, int& member);
  // The text of an editable combo box's field.
  void ComboText(QComboBox* combo, std::string& member);
  // Refuses what was read, as a field that does not read: the message, the
  // field selected, the exchange stopped. For checks across several fields.
  void Fail(QWidget* field, const std::string& message);

 private:
  bool save_;
  bool failed_ = false;
};

// A dialog with an exchange routine. OnInitDialog runs when the dialog is
// run or shown: by default members into controls.
class ExchangeDialog : public QDialog {
 public:
  explicit ExchangeDialog(QWidget* parent = nullptr) : QDialog(parent) {}
  // False, after the message, when a field does not read.
  bool UpdateData(bool save);
  // OnInitDialog, then the modal run; QDialog::Accepted after OK.
  int DoModal();

 protected:
  virtual void DoDataExchange(DataExchange& dx) { (void)dx; }
  virtual void OnInitDialog() { UpdateData(false); }
  // OK: controls into members, then the dialog ends with OK.
  virtual void OnOK() {
    if (UpdateData(true)) accept();
  }
  // A row of OK (the default button, OnOK) and, when asked, Cancel.
  void AddOkCancel(QBoxLayout* layout, bool withCancel = true);
};

// Fixed notation with the given decimals ("%.*f"), as the settings files and
// the level edits show numbers.
QString FixedText(double value, int decimals);

}  // namespace dvz
