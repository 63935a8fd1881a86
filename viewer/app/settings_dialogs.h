// The viewer's modal settings dialogs: display style (reloads
// "DefaultSettings.txt"; its command writes "Settings.txt"), colour settings (writes "Colors.txt",
// reloads "DefaultColors.txt"), general setup, picture size, space-group
// setup, the label of a picked atom and the about box; and the colour swatch
// and colour picker they share. The commands that run them (the view's) fill
// their members first and read them back after OK. Messages go through the
// notifier (model/notify.h).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/core/settings_files.h"
#include "app/core/settings_paths.h"
#include "app/ddx_binder.h"
#include "app/view_dialogs.h"

namespace dvz {

// Red, green, blue from 0 to 255.
using PickedColor = std::array<int, 3>;
// The colour picker (starting at black); nothing after Cancel. The
// application's opens Qt's colour dialog; tests put their own in.
using ColorPicker = std::function<std::optional<PickedColor>(QWidget* parent)>;
std::optional<PickedColor> PickColor(QWidget* parent);
// Installs a picker (an empty one restores Qt's) and returns the one in force.
ColorPicker setcolorpicker(ColorPicker picker);

// One component of a brush from a colour 0 to 255: cut towards zero to an
// integer, as a brush of whole components takes it; held to 0 ... 255.
int BrushComponent(float c);

// A rectangle filled with one colour (components 0 to 255, cut to integers).
class ColorSwatch : public QFrame {
 public:
  explicit ColorSwatch(QWidget* parent, int width = 40, int height = 20);
  void SetColor(float red, float green, float blue);
  QColor Color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

// Puts a window of a dialog run again where Apply left it.
void MoveToRemembered(QWidget& dialog, const std::array<int, 4>& rect);
std::array<int, 4> WindowRect(const QWidget& dialog);

class DVZDisplayStyle : public ExchangeDialog {
 public:
  DVZDisplayStyle(DisplayStyleRun& run, SettingsPaths paths, QWidget* parent = nullptr);

  // OK and Apply end the dialog once every field reads; the command that
  // runs it tries the values and writes "Settings.txt" with those it took.
  void OnApply();
  void OnLoadDefault();
  void OnChangeColor();
  void OnStyle(int style);       // a molecule-style radio was clicked
  void OnBondsVisible();         // the box was clicked (it has toggled)
  void OnUnitCellVisible();
  void OnMapStyle(int style);
  void OnBondColoring(int style);

  // Controls in the order of their members.
  std::array<QRadioButton*, 6> moleculeStyle{};
  std::array<QRadioButton*, 2> mapStyle{};
  std::array<QRadioButton*, 2> bondColoring{};
  QLineEdit *lineSize, *ballSize, *cylinderSize, *scaledFactor, *cylinderResolution, *ballResolution;
  QLineEdit *scaledBallResolution, *mapLineSize, *mapCylinderSize, *unitCellLineSize, *mapCylinderResolution;
  QCheckBox *bondsVisible, *unitCellVisible, *organic, *loadMapSettings;
  QPushButton *changeColor, *ok, *cancel, *apply, *loadDefault;
  ColorSwatch* swatch;

 protected:
  void DoDataExchange(DataExchange& dx) override;
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void ApplyEnabling();
  void StyleEnabling(int style);
  DisplayStyleRun& run_;
  DisplayStyleValues& v_;
  SettingsPaths paths_;
};

class color_setting : public ExchangeDialog {
 public:
  color_setting(ColorSettingsRun& run, SettingsPaths paths, QWidget* parent = nullptr);

  void OnChange(int colour);  // 0 background, 1 ... 3 primary, 4 ... 6 secondary levels
  void OnApply();
  void OnSaveSettings();
  void OnLoadDefault();

  std::array<ColorSwatch*, 7> swatches{};
  std::array<QPushButton*, 7> change{};
  QPushButton *ok, *cancel, *apply, *saveSettings, *loadDefaults;

 protected:
  void OnInitDialog() override;
  void OnOK() override { accept(); }

 private:
  void Repaint();
  ColorSettingsRun& run_;
  SettingsPaths paths_;
};

class CDVZGeneralSetup : public ExchangeDialog {
 public:
  CDVZGeneralSetup(GeneralSetupValues& values, QWidget* parent = nullptr);
  std::array<QRadioButton*, 2> picking{}, projection{};
  QLineEdit* distance;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  GeneralSetupValues& v_;
};

class CDVZPictureSetup : public ExchangeDialog {
 public:
  explicit CDVZPictureSetup(QWidget* parent = nullptr);
  int Width = 0, Height = 0;
  QLineEdit *width, *height;

 protected:
  void DoDataExchange(DataExchange& dx) override;
};

class DVZSGsetup : public ExchangeDialog {
 public:
  DVZSGsetup(SgSetupValues& values, QWidget* parent = nullptr);
  void OnStandard();
  void OnNonStandard();

  std::array<QLineEdit*, 3> from{}, to{};
  QRadioButton *standard, *nonStandard;
  QComboBox *standardList, *settingList;
  bool CombosPrepared = false;

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  SgSetupValues& v_;
};

class AtomLabel : public ExchangeDialog {
 public:
  explicit AtomLabel(QWidget* parent = nullptr);
  std::string Name, Position;
  QLineEdit *name, *position;

 protected:
  void DoDataExchange(DataExchange& dx) override;
};

// The version line of the about box.
extern const char* const VERSIONLINE;

class CAboutDlg : public ExchangeDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace dvz
