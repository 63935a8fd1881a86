// The two modeless level dialogs, one per map slot: map mode and surface
// options, the three contour levels on scroll bars (linear or logarithmic
// scale, app/core/level_scale.h) or typed, their visibility, and one 2D
// plane at a chosen height. They work on the view's LevelDialogValues of
// their slot and post every change to the view at once (the apply message)
// and the wish to close (the closed message). Without a poster they behave
// as an ordinary modal dialog.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <array>
#include <functional>

#include "app/ddx_binder.h"
#include "app/dvz_view.h"
#include "app/settings_dialogs.h"

namespace dvz {

// Posts one LevelMessage to the view.
using LevelPoster = std::function<void(int message)>;

class CDVZLevelControl : public ExchangeDialog {
 public:
  // slot 0: the primary map (with "Surface like lines"), 1 the secondary.
  CDVZLevelControl(int slot, LevelDialogValues& values, LevelPoster post, QWidget* parent = nullptr);

  // The Level Control command: shows the window initialised from the values,
  // or, when it is open, leaves its controls as they are. The height's range
  // is set in both cases.
  void Open();
  void Close() { hide(); }

  // A scroll bar's event: the codes a scroll bar reports.
  enum ScrollCode { LineLeft, LineRight, ThumbPosition, Other };
  void OnHScroll(int level, ScrollCode code, int thumb = 0);
  void OnHeightChanged();
  void OnApply();
  void OnOkButton();
  void OnCancel();
  void OnScale(bool linear);
  bool Linear() const { return linear->isChecked(); }

  std::array<int, 3> ScrollPos{0, 0, 0};
  QLabel *minimum, *maximum;
  QSpinBox* height;
  std::array<QScrollBar*, 3> bars{};
  std::array<QLineEdit*, 3> levels{};
  std::array<QCheckBox*, 3> visible{};
  QCheckBox *show2D, *linear, *exponential, *reverse, *likeLines;
  std::array<QRadioButton*, 4> mode{};
  std::array<ColorSwatch*, 3> swatches{};
  QPushButton *apply, *ok, *cancel;

 protected:
  void DoDataExchange(DataExchange& dx) override;
  void OnInitDialog() override;
  // Enter applies and keeps the dialog open.
  void OnOK() override { OnApply(); }
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override { OnCancel(); }

 private:
  // Level i from its bar's position, into the member and its edit.
  void ScrolledLevel(size_t i);
  void LevelsToPositions();
  void Post(int message, bool closed = false);
  // The slot's LevelMessages.
  int ApplyMessage() const { return slot_ == 0 ? PRIMARY_LEVELS_APPLY : SECONDARY_LEVELS_APPLY; }
  int ClosedMessage() const { return slot_ == 0 ? PRIMARY_LEVELS_CLOSED : SECONDARY_LEVELS_CLOSED; }
  int slot_;
  LevelDialogValues& v_;
  LevelPoster post_;
};

class CDVZLevelControlPrimary : public CDVZLevelControl {
 public:
  CDVZLevelControlPrimary(LevelDialogValues& values, LevelPoster post, QWidget* parent = nullptr)
      : CDVZLevelControl(0, values, std::move(post), parent) {}
};

class CDVZLevelControlSecondary : public CDVZLevelControl {
 public:
  CDVZLevelControlSecondary(LevelDialogValues& values, LevelPoster post, QWidget* parent = nullptr)
      : CDVZLevelControl(1, values, std::move(post), parent) {}
};

}  // namespace dvz
