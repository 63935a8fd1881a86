/*
 * Builds and runs a level dialog for one map slot. A contour level moves either by its scroll bar,
 * whose position OnHScroll turns into a level through PositionToLevel, or by typed text, which
 * OnApply clamps to the map's range and turns back into positions. DoDataExchange then copies
 * every control into the shared LevelDialogValues before the slot's apply message is posted.
 * ScrollPos holds each bar's last accepted position and is the base for single steps. With a
 * poster, every change and the close request go out as messages; without one, the dialog ends
 * itself through accept or the base reject.
 */
#include "app/level_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/core/level_scale.h"

namespace dvz {

CDVZLevelControl::CDVZLevelControl(int slot, LevelDialogValues& values, LevelPoster post, QWidget* parent)
    : ExchangeDialog(parent), slot_(slot), v_(values), post_(std::move(post)) {
  setWindowTitle(slot == 0 ? "Level Control Primary Map" : "Level Control Secondary Map");
  auto* top = new QVBoxLayout(this);

  auto* range = new QGridLayout;
  minimum = new QLabel("MapMinimum", this);
  maximum = new QLabel("MapMaximum", this);
  range->addWidget(new QLabel("Minimum", this), 0, 0);
  range->addWidget(new QLabel("Maximum", this), 0, 1);
  range->addWidget(minimum, 1, 0);
  range->addWidget(maximum, 1, 1);
  top->addLayout(range);

  auto* modes = new QGroupBox("Map mode", this);
  auto* ml = new QHBoxLayout(modes);
  // The doubled ampersand shows one literal & instead of marking a shortcut letter.
  const char* names[4] = {"Contour lines", "Surface", "Contour&&Surface", "None"};
  for (size_t i = 0; i < 4; ++i) {
    mode[i] = new QRadioButton(names[i], modes);
    ml->addWidget(mode[i]);
  }
  top->addWidget(modes);

  auto* scale = new QGroupBox("Scroll Bar's mode", this);
  auto* sl = new QHBoxLayout(scale);
  linear = new QCheckBox("Linear", scale);
  exponential = new QCheckBox("Exponencial", scale);
  sl->addWidget(linear);
  sl->addWidget(exponential);
  // The two boxes act as a pair: a click on either ticks it and clears the other. Only the ticks
  // change here; the next LevelsToPositions or ScrolledLevel uses the new scale.
  connect(linear, &QCheckBox::clicked, this, [this] { OnScale(true); });
  connect(exponential, &QCheckBox::clicked, this, [this] { OnScale(false); });
  top->addWidget(scale);

  auto* contour = new QGroupBox("Contour line control", this);
  auto* grid = new QGridLayout(contour);
  grid->addWidget(new QLabel("Layer visible", contour), 0, 1);
  grid->addWidget(new QLabel("Layer value", contour), 0, 3);
  for (size_t i = 0; i < 3; ++i) {
    const int row = static_cast<int>(i) + 1;
    swatches[i] = new ColorSwatch(contour, 12, 12);
    visible[i] = new QCheckBox(QString("Layer%1").arg(row), contour);
    bars[i] = new QScrollBar(Qt::Horizontal, contour);
    bars[i]->setMinimumWidth(160);
    bars[i]->setTracking(false);  // the place counts where the thumb is let go
    // A page click is undone in the handler below, so this step never moves the level.
    bars[i]->setPageStep(10);
    levels[i] = new QLineEdit(contour);
    levels[i]->setMaximumWidth(90);
    grid->addWidget(swatches[i], row, 0);
    grid->addWidget(visible[i], row, 1);
    grid->addWidget(bars[i], row, 2);
    grid->addWidget(levels[i], row, 3);
    const int level = static_cast<int>(i);
    QScrollBar* bar = bars[i];
    connect(bar, &QScrollBar::actionTriggered, this, [this, level, bar](int action) {
      // Qt has moved the bar already; the dialog decides where it stays.
      const int old = bar->value();
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub: OnHScroll(level, LineLeft); break;
        case QAbstractSlider::SliderSingleStepAdd: OnHScroll(level, LineRight); break;
        case QAbstractSlider::SliderMove:
          OnHScroll(level, Other);
          return;  // the thumb follows the mouse until it is let go
        default:
          // Page steps and other actions are undone: the slider goes back and the level stays.
          bar->setSliderPosition(old);
          OnHScroll(level, Other);
          break;
      }
      // Qt then carries the slider position over to the value, so the bar ends where OnHScroll put
      // it.
      bar->setSliderPosition(bar->value());
    });
    connect(bar, &QScrollBar::sliderReleased, this,
            [this, level, bar] { OnHScroll(level, ThumbPosition, bar->sliderPosition()); });
  }
  // The secondary map has no Surface like lines, so its box holds only Reverse normals and is
  // titled for it.
  auto* surface = new QGroupBox(slot == 0 ? "Surface settings" : "Normals", contour);
  auto* sf = new QVBoxLayout(surface);
  reverse = new QCheckBox("Reverse normals", surface);
  likeLines = new QCheckBox("Surface like lines", surface);
  sf->addWidget(reverse);
  sf->addWidget(likeLines);
  likeLines->setVisible(slot == 0);
  grid->addWidget(surface, 4, 0, 1, 4);
  top->addWidget(contour);

  auto* plane = new QGroupBox("2D map control", this);
  auto* pl = new QHBoxLayout(plane);
  show2D = new QCheckBox("2D map", plane);
  height = new QSpinBox(plane);
  // With keyboard tracking off, typing sends valueChanged only when editing ends, not for each
  // digit.
  height->setKeyboardTracking(false);
  height->setAlignment(Qt::AlignRight);
  pl->addWidget(show2D);
  pl->addWidget(new QLabel("Height:", plane));
  pl->addWidget(height);
  connect(height, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { OnHeightChanged(); });
  top->addWidget(plane);

  apply = new QPushButton("Apply", this);
  ok = new QPushButton("OK", this);
  cancel = new QPushButton("Cancel", this);
  // No button takes Enter; keyPressEvent handles it.
  for (QPushButton* b : {apply, ok, cancel}) b->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(apply);
  row->addWidget(ok);
  row->addWidget(cancel);
  top->addLayout(row);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CDVZLevelControl::DoDataExchange(DataExchange& dx) {
  // The secondary dialog's members hold level 1's visibility after level 3's.
  for (size_t i = 0; i < 3; ++i) {
    dx.Float(levels[i], v_.levels[i], "Layer" + std::to_string(i + 1) + " value");
    if (slot_ == 0 || i > 0) dx.Check(visible[i], v_.levelVisible[i]);
  }
  if (slot_ == 1) dx.Check(visible[0], v_.levelVisible[0]);
  dx.Spin(height, v_.section2D);
  dx.Check(show2D, v_.is2D);
  dx.Radio({mode[0], mode[1], mode[2], mode[3]}, v_.MapMode);
  dx.Check(reverse, v_.ReverseNormals);
  // Only the primary dialog exchanges Surface like lines; the secondary leaves that value
  // untouched.
  if (slot_ == 0) dx.Check(likeLines, v_.SurfaceLikeLines);
}

void CDVZLevelControl::OnInitDialog() {
  // The height first gets its range, so that the exchange can show it.
  height->setRange(0, std::max(0, v_.heightMax));
  // Pushes the values into the controls. The dialog is still hidden, so the height's valueChanged
  // finds it invisible and posts nothing.
  UpdateData(false);
  minimum->setText(FixedText(static_cast<double>(v_.minimum), 6));
  maximum->setText(FixedText(static_cast<double>(v_.maximum), 6));
  // The range and the scale must be set before LevelsToPositions, which uses Linear(); otherwise
  // its setValue would be clamped to the bars' old range.
  for (QScrollBar* bar : bars) bar->setRange(0, SCROLLMAX);
  linear->setChecked(true);
  exponential->setChecked(false);
  // Each component is multiplied by 255 for the swatch, so 1.0 becomes 255.
  for (size_t i = 0; i < 3; ++i) swatches[i]->SetColor(v_.levelColors[i][0] * 255, v_.levelColors[i][1] * 255,
                                                       v_.levelColors[i][2] * 255);
  LevelsToPositions();
}

void CDVZLevelControl::Open() {
  // An open dialog keeps its controls, so changes the user has not yet applied are not
  // overwritten.
  if (!isVisible()) {
    OnInitDialog();
    show();
  }
  // If the new range clamps the current value, the blocked signal keeps OnHeightChanged from
  // posting an apply.
  const QSignalBlocker block(height);  // a new range is no step of the user's
  height->setRange(0, std::max(0, v_.heightMax));
}

void CDVZLevelControl::LevelsToPositions() {
  for (size_t i = 0; i < 3; ++i) {
    ScrollPos[i] = LevelToPosition(v_.levels[i], v_.minimum, v_.maximum, Linear());
    bars[i]->setValue(ScrollPos[i]);
    bars[i]->setSliderPosition(ScrollPos[i]);
  }
}

void CDVZLevelControl::ScrolledLevel(size_t i) {
  // The level follows from the stored position and the scale boxes, so switching the scale changes
  // the level a position stands for.
  v_.levels[i] = PositionToLevel(ScrollPos[i], v_.minimum, v_.maximum, Linear());
  // Shown with four decimals and padded on the left to eight characters. UpdateData later reads
  // this text back, so the stored level takes the rounded value.
  levels[i]->setText(FixedText(static_cast<double>(v_.levels[i]), 4).rightJustified(8));
}

void CDVZLevelControl::OnScale(bool lin) {
  linear->setChecked(lin);
  exponential->setChecked(!lin);
}

void CDVZLevelControl::OnHScroll(int level, ScrollCode code, int thumb) {
  const size_t i = static_cast<size_t>(level);
  QScrollBar* bar = bars[i];
  int position = ScrollPos[i];
  switch (code) {
    // Single steps start from ScrollPos, not from Qt's slider, and stop at 0 and SCROLLMAX: from
    // 0, LineLeft stays at 0.
    case LineLeft: position = std::max(0, position - 1); break;
    case LineRight: position = std::min(SCROLLMAX, position + 1); break;
    // Other keeps the stored position, so the setValue below pins the bar there.
    case ThumbPosition: position = std::clamp(thumb, 0, SCROLLMAX); break;
    case Other: break;
  }
  bar->setValue(position);
  // Only a bar that moved rewrites its level: a typed level, or one that lies
  // between two positions, stays as it is while the other bars move.
  if (position != ScrollPos[i]) {
    ScrollPos[i] = position;
    ScrolledLevel(i);
  }
  // Reads every control, typed levels and visibility included, into the values before the apply
  // message goes out.
  UpdateData(true);
  Post(ApplyMessage());
}

void CDVZLevelControl::OnHeightChanged() {
  // Skips changes made while the dialog is hidden, such as the value set during OnInitDialog.
  if (!isVisible()) return;
  UpdateData(true);
  Post(ApplyMessage());
}

void CDVZLevelControl::OnApply() {
  // Typed levels, a text that is no number (nan too) counting as 0, kept in
  // the map's range; the exchange names the field.
  std::array<float, 3> limited{};
  for (size_t i = 0; i < 3; ++i) {
    float typed = static_cast<float>(std::atof(levels[i]->text().toStdString().c_str()));
    if (std::isnan(typed)) typed = 0;
    // The upper bound is raised to the minimum when the range is inverted, since std::clamp needs
    // lo <= hi: with minimum 2 and maximum 1, every level becomes 2.
    limited[i] = std::clamp(typed, v_.minimum, std::max(v_.minimum, v_.maximum));
  }
  v_.levels = limited;
  // The positions follow the clamped levels; the edits still show the typed text.
  LevelsToPositions();
  UpdateData(true);
  // UpdateData has read the typed, unclamped texts back into the levels, so the clamped ones are
  // put back. The rest of what it read, such as visibility, height and mode, is kept.
  v_.levels = limited;
  Post(ApplyMessage());
}

void CDVZLevelControl::OnOkButton() {
  OnApply();
  // Without a poster, the closed flag makes Post accept the dialog.
  Post(ClosedMessage(), true);
}

void CDVZLevelControl::OnCancel() {
  if (!post_) {
    // Calls the base reject, because calling the override would come straight back to OnCancel.
    QDialog::reject();
    return;
  }
  // With a poster the dialog does not hide itself here; it only posts the closed message.
  post_(ClosedMessage());
}

void CDVZLevelControl::Post(int message, bool closed) {
  if (post_) {
    post_(message);
  } else if (closed) {
    accept();  // as a modal dialog: OK ends it
  }
}

void CDVZLevelControl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter applies through OnOK instead of reaching a default button.
    OnOK();
    return;
  }
  ExchangeDialog::keyPressEvent(event);  // Escape reaches reject()
}

}  // namespace dvz
