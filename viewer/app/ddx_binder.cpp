/*
 * Moves values between Qt widgets and a dialog's members, in the direction fixed when the
 * DataExchange is made. With save, each call parses its widget into the member; otherwise it shows
 * the member in the widget. The first parse that fails sets failed_, shows a message and focuses
 * the field, and every later call returns at once. So the members before that field are already
 * changed, and those after it keep their values. ExchangeDialog::UpdateData runs DoDataExchange
 * through a fresh exchange and reports success; DoModal calls OnInitDialog before exec, and
 * AddOkCancel wires the buttons.
 */
#include "app/ddx_binder.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "model/notify.h"

namespace dvz {

namespace {

// The whole text a finite number, blanks around it allowed. The C library
// reads "nan" and "inf" as numbers; no field takes them, and a nan would slip
// past every bound, since it fails each comparison.
bool readdouble(const QString& text, double& value) {
  // Example: " 2.5 " reads as 2.5, but "2.5x" stops strtod early, so end falls short of the text
  // and the read fails.
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  char* end = nullptr;
  // Cleared first, because strtod only sets errno on overflow or underflow, as with 1e400.
  errno = 0;
  value = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && errno == 0 && std::isfinite(value);
}

// Six significant digits, as a float is shown.
void showfloat(QLineEdit* edit, float value) {
  char text[64];
  // Example: 0.1f shows as 0.1, and 1234567 as 1.23457e+06.
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  edit->setText(text);
}

bool readint(const QString& text, int& value) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Read as a long, then range-checked against int, since long can be wider than int: 3000000000
  // may fit a long but never an int.
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno != 0 || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

QString FixedText(double value, int decimals) {
  char text[64];
  // Fixed decimals: FixedText(2.5, 3) gives 2.500.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return QString(text);
}

void DataExchange::Fail(QWidget* field, const std::string& message) {
  failed_ = true;
  notify(message);
  // Focus plus selected text let the user retype the rejected value at once.
  field->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

void DataExchange::Text(QLineEdit* edit, std::string& member) {
  if (failed_) return;
  if (save_)
    member = edit->text().toStdString();
  else
    edit->setText(QString::fromStdString(member));
}

void DataExchange::Float(QLineEdit* edit, float& member, const std::string& name) {
  if (failed_) return;
  if (!save_) return showfloat(edit, member);
  double value = 0;
  // 1e39 is finite as a double, but no float.
  if (!readdouble(edit->text(), value) || std::fabs(value) > std::numeric_limits<float>::max())
    return Fail(edit, name + " must be a finite number.");
  member = static_cast<float>(value);
}

void DataExchange::BoundedFloat(QLineEdit* edit, float& member, float least, float maximum,
                                const std::string& message) {
  if (failed_) return;
  if (!save_) return showfloat(edit, member);
  double value = 0;
  // Text that is no number gets the same message, naming the field. The
  // float kept is compared with the least value: 1e-50 would become 0.
  const bool number = readdouble(edit->text(), value);
  // Example: with least the smallest float above 0 and maximum 10, the value 10 passes, while 10.5
  // and 0 fail.
  if (!(number && value <= maximum && static_cast<float>(value) >= least)) return Fail(edit, message);
  member = static_cast<float>(value);
}

void DataExchange::Int(QLineEdit* edit, int& member, const std::string& name) {
  if (failed_) return;
  if (!save_) {
    edit->setText(QString::number(member));
    return;
  }
  int value = 0;
  if (!readint(edit->text(), value)) return Fail(edit, name + " must be an integer.");
  member = value;
}

void DataExchange::IntRange(QLineEdit* edit, int& member, int lo, int hi, const std::string& name) {
  if (failed_) return;
  // Showing a value needs no range check, so Int does it.
  if (!save_) return Int(edit, member, name);
  int value = 0;
  if (!readint(edit->text(), value) || value < lo || value > hi)
    return Fail(edit, name + " must be an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
  member = value;
}

void DataExchange::Spin(QSpinBox* spin, int& member) {
  if (failed_) return;
  if (!save_) {
    spin->setValue(member);
    return;
  }
  int value = 0;
  // cleanText drops the box's prefix and suffix, so only the number is parsed.
  if (!readint(spin->cleanText(), value)) return Fail(spin, "Please enter an integer.");
  member = value;
}

void DataExchange::Check(QAbstractButton* box, int& member) {
  if (failed_) return;
  if (save_)
    member = box->isChecked() ? 1 : 0;
  else
    box->setChecked(member != 0);
}

void DataExchange::Radio(std::initializer_list<QAbstractButton*> group, int& member) {
  if (failed_) return;
  int index = 0;
  if (save_) {
    // Stays -1 when no button is checked; if several are checked, the last in list order wins.
    member = -1;
    for (QAbstractButton* button : group) {
      if (button->isChecked()) member = index;
      ++index;
    }
    return;
  }
  // Indices follow the list order; a member outside 0 to the group size minus 1 leaves every
  // button cleared.
  for (QAbstractButton* button : group) {
    // A group's buttons are exclusive: clearing one needs the group's leave.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(index == member);
    button->setAutoExclusive(exclusive);
    ++index;
  }
}

void DataExchange::ComboText(QComboBox* combo, std::string& member) {
  if (failed_) return;
  if (save_)
    member = combo->currentText().toStdString();
  else
    combo->setEditText(QString::fromStdString(member));
}

bool ExchangeDialog::UpdateData(bool save) {
  // A fresh exchange each time, so a failure in an earlier call does not block this one.
  DataExchange dx(save);
  DoDataExchange(dx);
  return !dx.failed();
}

void ExchangeDialog::AddOkCancel(QBoxLayout* layout, bool withCancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  row->addWidget(ok);
  // OK goes through OnOK rather than accept; Cancel rejects at once.
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  if (withCancel) {
    auto* cancel = new QPushButton("Cancel", this);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }
  layout->addLayout(row);
}

int ExchangeDialog::DoModal() {
  // OnInitDialog runs before exec starts the dialog's event loop.
  OnInitDialog();
  return exec();
}

}  // namespace dvz
