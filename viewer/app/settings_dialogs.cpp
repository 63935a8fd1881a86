/*
 * Builds the viewer's modal settings dialogs in code. Most of them move values between their
 * controls and caller-owned structs through DoDataExchange and UpdateData. Display style and
 * colour settings hold references into a run struct. Their Apply records the frame rectangle and
 * sets ReopenMarker, so the next OnInitDialog can put the window back with MoveToRemembered.
 * Colours come from PickColor, which a process-wide installed picker can replace, and are shown on
 * ColorSwatch widgets. Load-default buttons read files from the shipped folder, Save writes to the
 * user folder, and read failures are reported through the notifier.
 */
#include "app/settings_dialogs.h"

#include <QColorDialog>
#include <QStyle>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "app/core/space_group_choices.h"
#include "model/notify.h"

namespace dvz {

namespace {

// A function-local static shared by every dialog in the process. It is empty until setcolorpicker
// installs one, and while empty PickColor opens Qt's dialog.
ColorPicker& picker() {
  static ColorPicker current;
  return current;
}

QLineEdit* field(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setMaximumWidth(90);
  return edit;
}

QPushButton* button(const char* text, QWidget* parent) { return new QPushButton(text, parent); }

void cantread(const std::filesystem::path& path) { notify("Cannot open the file " + path.string() + "."); }

// A row of a form: label, then widget.
void addrow(QGridLayout* grid, int row, const char* label, QWidget* widget) {
  grid->addWidget(new QLabel(label), row, 0);
  grid->addWidget(widget, row, 1);
}

// The rows of the space-group setup's cell range.
constexpr std::array<const char*, 3> AXES = {"X - axis", "Y - axis", "Z - axis"};

QHBoxLayout* buttonrow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

}  // namespace

// An installed picker takes precedence. Qt's dialog returns an invalid colour on Cancel, and that
// maps to nullopt.
std::optional<PickedColor> PickColor(QWidget* parent) {
  if (picker()) return picker()(parent);
  const QColor c = QColorDialog::getColor(Qt::black, parent);
  if (!c.isValid()) return std::nullopt;
  return PickedColor{c.red(), c.green(), c.blue()};
}

// Returns the previous picker so a caller, such as a test, can put it back afterwards.
ColorPicker setcolorpicker(ColorPicker p) {
  ColorPicker old = std::move(picker());
  picker() = std::move(p);
  return old;
}

ColorSwatch::ColorSwatch(QWidget* parent, int width, int height) : QFrame(parent) { setFixedSize(width, height); }

// For example, 12.7 gives a component of 12.
int BrushComponent(float c) {
  // Held to the range as a real first: 1e30 from a file fits no int.
  return static_cast<int>(HeldComponent(c));
}

void ColorSwatch::SetColor(float red, float green, float blue) {
  color_ = QColor(BrushComponent(red), BrushComponent(green), BrushComponent(blue));
  update();
}

// Fills the whole widget rectangle with the stored colour, whatever the frame style.
void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

// r holds the frame's left, top, right and bottom, as WindowRect gives them. resize sets the
// client size, so the frame's extra width and height are taken off. Example: {100, 50, 500, 350}
// with a frame adding 16 by 39 gives resize(384, 261). The max keeps a degenerate rectangle at a
// size of at least 1.
void MoveToRemembered(QWidget& dialog, const std::array<int, 4>& r) {
  dialog.move(r[0], r[1]);
  dialog.resize(std::max(1, r[2] - r[0] - (dialog.frameGeometry().width() - dialog.width())),
                std::max(1, r[3] - r[1] - (dialog.frameGeometry().height() - dialog.height())));
}

// right and bottom are left + width and top + height, one past QRect::right() and bottom().
// MoveToRemembered subtracts them in the same way, so the pair round-trips.
std::array<int, 4> WindowRect(const QWidget& dialog) {
  const QRect r = dialog.frameGeometry();
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Display style.

DVZDisplayStyle::DVZDisplayStyle(DisplayStyleRun& run, SettingsPaths paths, QWidget* parent)
    : ExchangeDialog(parent), run_(run), v_(run.values), paths_(std::move(paths)) {
  // v_ is a reference to run.values, so every exchange and every colour change goes straight into
  // the caller's struct.
  setWindowTitle("Display style setup");
  auto* top = new QGridLayout(this);

  auto* molecule = new QGroupBox("Molecule display style", this);
  auto* mgrid = new QGridLayout(molecule);
  const char* styles[6] = {"Off", "Line", "Cylinder", "Ball and line", "Ball and cylinder", "Scaled ball"};
  for (int i = 0; i < 6; ++i) {
    moleculeStyle[static_cast<size_t>(i)] = new QRadioButton(styles[i], molecule);
    mgrid->addWidget(moleculeStyle[static_cast<size_t>(i)], i, 0);
    // The radio's index i is the same integer that dx.Radio stores in DisplayStyle, and
    // StyleEnabling decodes it.
    connect(moleculeStyle[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { OnStyle(i); });
  }
  lineSize = field(molecule);
  ballSize = field(molecule);
  cylinderSize = field(molecule);
  scaledFactor = field(molecule);
  cylinderResolution = field(molecule);
  ballResolution = field(molecule);
  scaledBallResolution = field(molecule);
  auto* sizes = new QGridLayout;
  addrow(sizes, 0, "Line Size", lineSize);
  addrow(sizes, 1, "Ball size", ballSize);
  addrow(sizes, 2, "Cylinder size", cylinderSize);
  addrow(sizes, 3, "Scaled factor", scaledFactor);
  addrow(sizes, 4, "Cylinder resolution", cylinderResolution);
  addrow(sizes, 5, "Ball resolution", ballResolution);
  addrow(sizes, 6, "Scaled ball resolution", scaledBallResolution);
  // The size fields occupy a second column that spans the seven rows beside the radios and the
  // check box.
  mgrid->addLayout(sizes, 0, 1, 7, 1);
  bondsVisible = new QCheckBox("Bonds visible", molecule);
  // Row 6 sits below the six style radios, which fill rows 0 to 5.
  mgrid->addWidget(bondsVisible, 6, 0);
  connect(bondsVisible, &QCheckBox::clicked, this, [this] { OnBondsVisible(); });
  top->addWidget(molecule, 0, 0, 2, 1);

  auto* bonds = new QGroupBox("Bonds Display style", this);
  auto* bgrid = new QGridLayout(bonds);
  bondColoring = {new QRadioButton("Colored with two colors", bonds),
                  new QRadioButton("Bonds have only one color", bonds)};
  changeColor = button("Change color>>", bonds);
  swatch = new ColorSwatch(bonds, 68, 24);
  bgrid->addWidget(bondColoring[0], 0, 0, 1, 2);
  bgrid->addWidget(bondColoring[1], 1, 0, 1, 2);
  bgrid->addWidget(changeColor, 2, 0);
  bgrid->addWidget(swatch, 2, 1);
  for (int i = 0; i < 2; ++i)
    connect(bondColoring[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { OnBondColoring(i); });
  connect(changeColor, &QPushButton::clicked, this, [this] { OnChangeColor(); });
  top->addWidget(bonds, 0, 1);

  auto* map = new QGroupBox("ELD map display style", this);
  auto* pgrid = new QGridLayout(map);
  mapStyle = {new QRadioButton("ELD map as lines", map), new QRadioButton("ELD map as cylinders", map)};
  mapLineSize = field(map);
  mapCylinderSize = field(map);
  mapCylinderResolution = field(map);
  pgrid->addWidget(mapStyle[0], 0, 0, 1, 2);
  pgrid->addWidget(mapStyle[1], 1, 0, 1, 2);
  addrow(pgrid, 2, "Line size", mapLineSize);
  addrow(pgrid, 3, "Cylinder size", mapCylinderSize);
  addrow(pgrid, 4, "Cylinder resolution", mapCylinderResolution);
  for (int i = 0; i < 2; ++i)
    connect(mapStyle[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { OnMapStyle(i); });
  top->addWidget(map, 1, 1);

  auto* visibility = new QGroupBox("Setup visibility", this);
  auto* vgrid = new QGridLayout(visibility);
  unitCellVisible = new QCheckBox("Unit cell visible", visibility);
  unitCellLineSize = field(visibility);
  vgrid->addWidget(unitCellVisible, 0, 0, 1, 2);
  addrow(vgrid, 1, "Line size", unitCellLineSize);
  connect(unitCellVisible, &QCheckBox::clicked, this, [this] { OnUnitCellVisible(); });
  top->addWidget(visibility, 2, 0);

  auto* data = new QGroupBox("Data type", this);
  auto* dgrid = new QVBoxLayout(data);
  organic = new QCheckBox("Organic", data);
  loadMapSettings = new QCheckBox("Use previous map settings ", data);
  dgrid->addWidget(organic);
  dgrid->addWidget(loadMapSettings);
  top->addWidget(data, 2, 1);

  ok = button("OK", this);
  cancel = button("Cancel", this);
  apply = button("Apply", this);
  loadDefault = button("Load default", this);
  ok->setDefault(true);
  top->addLayout(buttonrow({loadDefault, apply, ok, cancel}), 3, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  // Cancel rejects without reading any fields back.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(loadDefault, &QPushButton::clicked, this, [this] { OnLoadDefault(); });
}

void DVZDisplayStyle::DoDataExchange(DataExchange& dx) {
  dx.Radio({moleculeStyle[0], moleculeStyle[1], moleculeStyle[2], moleculeStyle[3], moleculeStyle[4], moleculeStyle[5]}, v_.DisplayStyle);
  dx.Radio({mapStyle[0], mapStyle[1]}, v_.MapDisplayStyle);
  dx.Radio({bondColoring[0], bondColoring[1]}, v_.BondsColorStyle);
  // OpenGL takes line widths and radii only positive, and a sphere or
  // cylinder needs a few facets; each has its bound.
  auto size = [&](QLineEdit* edit, float DisplayStyleValues::*field) {
    // Each field's limits and the text of its error message come from the bound looked up by its
    // member pointer.
    const SettingBound& bound = SizeBoundOf(field);
    dx.BoundedFloat(edit, v_.*field, bound.least, bound.maximum,
                    std::string(bound.name) + " must be a number " + bound.Range() + ".");
  };
  size(lineSize, &DisplayStyleValues::LineSize);
  size(ballSize, &DisplayStyleValues::BallSize);
  size(cylinderSize, &DisplayStyleValues::CylinderSize);
  size(scaledFactor, &DisplayStyleValues::ScaledFactor);
  size(cylinderResolution, &DisplayStyleValues::CylinderResolution);
  size(ballResolution, &DisplayStyleValues::BallResolution);
  size(scaledBallResolution, &DisplayStyleValues::ScaledBallResolution);
  size(mapLineSize, &DisplayStyleValues::MapLineSize);
  size(mapCylinderSize, &DisplayStyleValues::MapCylinderSize);
  size(unitCellLineSize, &DisplayStyleValues::UnitCellLineSize);
  dx.Check(bondsVisible, v_.BondsVisible);
  dx.Check(unitCellVisible, v_.UnitCellVisible);
  size(mapCylinderResolution, &DisplayStyleValues::MapCylinderResolution);
  dx.Check(organic, v_.Organic);
  dx.Check(loadMapSettings, v_.LoadMapSettings);
}

void DVZDisplayStyle::OnInitDialog() {
  // The values are loaded into the controls first, because ApplyEnabling reads the unit-cell check
  // box.
  UpdateData(false);
  // With a marker of -1 the window stays where Qt places it.
  if (run_.ReopenMarker != -1) MoveToRemembered(*this, run_.RememberedRect);
  ApplyEnabling();
}

// Works from v_ rather than from the radios, so it also serves after OnLoadDefault has refilled
// v_. OnBondColoring also repaints the swatch.
void DVZDisplayStyle::ApplyEnabling() {
  StyleEnabling(v_.DisplayStyle);
  OnMapStyle(v_.MapDisplayStyle);
  OnBondColoring(v_.BondsColorStyle);
  unitCellLineSize->setEnabled(unitCellVisible->isChecked());
}

void DVZDisplayStyle::StyleEnabling(int s) {
  // Which sizes and resolutions the molecule style uses.
  const bool line = s == 1 || s == 3, ball = s == 3 || s == 4, scaled = s == 5;
  const bool cylinder = s == 2 || s == 4 || (scaled && bondsVisible->isChecked());
  lineSize->setEnabled(line);
  ballSize->setEnabled(ball);
  cylinderSize->setEnabled(cylinder);
  scaledFactor->setEnabled(scaled);
  // The bonds box is usable only in the scaled-ball style, because the cylinder size depends on it
  // there.
  bondsVisible->setEnabled(scaled);
  cylinderResolution->setEnabled(s == 2 || s == 4 || scaled);
  ballResolution->setEnabled(ball);
  scaledBallResolution->setEnabled(scaled);
}

void DVZDisplayStyle::OnStyle(int s) { StyleEnabling(s); }

// The box is enabled only while style 5 is in force, so a click on it means style 5.
void DVZDisplayStyle::OnBondsVisible() { StyleEnabling(5); }

void DVZDisplayStyle::OnUnitCellVisible() { unitCellLineSize->setEnabled(unitCellVisible->isChecked()); }

void DVZDisplayStyle::OnMapStyle(int s) {
  mapLineSize->setEnabled(s == 0);
  mapCylinderSize->setEnabled(s == 1);
  mapCylinderResolution->setEnabled(s == 1);
}

// The swatch always shows v_'s colour, but only the one-colour mode lets the user change it.
void DVZDisplayStyle::OnBondColoring(int s) {
  swatch->SetColor(v_.Red, v_.Green, v_.blue);
  changeColor->setEnabled(s == 1);
}

// After Cancel the colour is left as it was. A picked colour is stored as the whole numbers 0 to
// 255, held in floats.
void DVZDisplayStyle::OnChangeColor() {
  if (const auto c = PickColor(this)) {
    v_.Red = static_cast<float>((*c)[0]);
    v_.Green = static_cast<float>((*c)[1]);
    v_.blue = static_cast<float>((*c)[2]);
  }
  swatch->SetColor(v_.Red, v_.Green, v_.blue);
}

void DVZDisplayStyle::OnOK() {
  // When a field fails to read, the dialog stays open.
  if (UpdateData(true)) accept();
}

void DVZDisplayStyle::OnApply() {
  // The rectangle is taken before the read. When the read fails, nothing is recorded and the
  // dialog stays open.
  const std::array<int, 4> rect = WindowRect(*this);
  if (!UpdateData(true)) return;
  run_.RememberedRect = rect;
  // Marks that the dialog ended by Apply, so OnInitDialog places the next run at the recorded
  // rectangle.
  run_.ReopenMarker = 1;
  accept();
}

// Reads straight into v_, then refreshes the controls from it. Any typed edits not yet read back
// are replaced. When the read fails, the fields keep their text.
void DVZDisplayStyle::OnLoadDefault() {
  const std::filesystem::path path = paths_.shipped("DefaultSettings.txt");
  if (!ReadDisplayStyle(path, v_)) return cantread(path);
  UpdateData(false);
  ApplyEnabling();
}

// Colour settings.

color_setting::color_setting(ColorSettingsRun& run, SettingsPaths paths, QWidget* parent)
    : ExchangeDialog(parent), run_(run), paths_(std::move(paths)) {
  // Seven colours share one index: 0 is the background, and 1 + 3 * group + level gives the map
  // layers.
  setWindowTitle("Color Settings");
  auto* top = new QVBoxLayout(this);
  auto* background = new QGroupBox("Background color", this);
  auto* bg = new QHBoxLayout(background);
  swatches[0] = new ColorSwatch(background, 70, 25);
  change[0] = button("Change >>", background);
  bg->addWidget(swatches[0]);
  bg->addWidget(change[0]);
  top->addWidget(background);
  const char* groups[2] = {"Primary map colors", "Secondary map colors"};
  for (size_t g = 0; g < 2; ++g) {
    auto* box = new QGroupBox(groups[g], this);
    auto* grid = new QGridLayout(box);
    for (size_t level = 0; level < 3; ++level) {
      // Example: the secondary group (g = 1), layer 2 (level = 1) gives 1 + 3 + 1 = 5.
      const size_t i = 1 + 3 * g + level;
      swatches[i] = new ColorSwatch(box);
      change[i] = button("Change>>", box);
      grid->addWidget(new QLabel(QString("Layer %1").arg(level + 1), box), static_cast<int>(level), 0);
      grid->addWidget(swatches[i], static_cast<int>(level), 1);
      grid->addWidget(change[i], static_cast<int>(level), 2);
    }
    top->addWidget(box);
  }
  for (int i = 0; i < 7; ++i)
    connect(change[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { OnChange(i); });
  ok = button("OK", this);
  cancel = button("Cancel", this);
  apply = button("Apply", this);
  saveSettings = button("Save Settings", this);
  loadDefaults = button("Load Default", this);
  ok->setDefault(true);
  top->addLayout(buttonrow({saveSettings, loadDefaults}));
  top->addLayout(buttonrow({apply, ok, cancel}));
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(saveSettings, &QPushButton::clicked, this, [this] { OnSaveSettings(); });
  connect(loadDefaults, &QPushButton::clicked, this, [this] { OnLoadDefault(); });
}

// This dialog has no data exchange: swatches are painted straight from run_.colors.
void color_setting::OnInitDialog() {
  if (run_.ReopenMarker != -1) MoveToRemembered(*this, run_.RememberedRect);
  Repaint();
}

void color_setting::Repaint() {
  for (size_t i = 0; i < 7; ++i) swatches[i]->SetColor(run_.colors[i][0], run_.colors[i][1], run_.colors[i][2]);
}

// The picked colour is written straight into run_.colors. After Cancel the entry is left as it
// was, and the swatch is repainted either way.
void color_setting::OnChange(int colour) {
  const auto i = static_cast<size_t>(colour);
  if (const auto c = PickColor(this))
    for (size_t k = 0; k < 3; ++k) run_.colors[i][k] = static_cast<float>((*c)[k]);
  swatches[i]->SetColor(run_.colors[i][0], run_.colors[i][1], run_.colors[i][2]);
}

void color_setting::OnApply() {
  // Nothing is typed in this dialog, so Apply has nothing to check before recording where the
  // window is and ending.
  run_.RememberedRect = WindowRect(*this);
  run_.ReopenMarker = 1;
  accept();
}

void color_setting::OnSaveSettings() {
  const std::filesystem::path path = paths_.user("Colors.txt");
  // A failed write reports and returns before Repaint and before the confirmation message.
  if (!WriteColors(path, run_.colors)) return CannotWrite(path);
  Repaint();
  notify("Settings saved", "WinMain");
}

void color_setting::OnLoadDefault() {
  const std::filesystem::path path = paths_.shipped("DefaultColors.txt");
  // Replaces all seven colours in run_ from the shipped file. When the read fails, the error is
  // reported and nothing is repainted.
  if (!ReadColors(path, run_.colors)) return cantread(path);
  Repaint();
  notify("Default settings loaded", "WinMain");
}

// General setup and picture size.

CDVZGeneralSetup::CDVZGeneralSetup(GeneralSetupValues& values, QWidget* parent)
    : ExchangeDialog(parent), v_(values) {
  // The projection and picking radios give v_.projection and v_.picking their indices: 0 is the
  // first button.
  setWindowTitle("General setup");
  auto* top = new QVBoxLayout(this);
  auto* proj = new QGroupBox("Projection mode", this);
  auto* pl = new QVBoxLayout(proj);
  projection = {new QRadioButton("Perspective", proj), new QRadioButton("Orthographic", proj)};
  for (QRadioButton* b : projection) pl->addWidget(b);
  auto* pick = new QGroupBox("Picking mode", this);
  auto* kl = new QVBoxLayout(pick);
  picking = {new QRadioButton("3D Picking", pick), new QRadioButton("2D Picking", pick)};
  for (QRadioButton* b : picking) kl->addWidget(b);
  top->addWidget(proj);
  top->addWidget(pick);
  auto* row = new QHBoxLayout;
  distance = field(this);
  row->addWidget(new QLabel("Show distances up to:", this));
  row->addWidget(distance);
  row->addWidget(new QLabel("Angstrom", this));
  top->addLayout(row);
  AddOkCancel(top);
}

void CDVZGeneralSetup::DoDataExchange(DataExchange& dx) {
  dx.Radio({picking[0], picking[1]}, v_.picking);
  dx.Radio({projection[0], projection[1]}, v_.projection);
  dx.Text(distance, v_.distance);
}

CDVZPictureSetup::CDVZPictureSetup(QWidget* parent) : ExchangeDialog(parent) {
  setWindowTitle("Save Image");
  auto* top = new QVBoxLayout(this);
  auto* size = new QGroupBox("Size", this);
  auto* grid = new QGridLayout(size);
  width = field(size);
  height = field(size);
  addrow(grid, 0, "Width:", width);
  addrow(grid, 1, "Height:", height);
  top->addWidget(size);
  AddOkCancel(top);
}

void CDVZPictureSetup::DoDataExchange(DataExchange& dx) {
  // Width and Height must be set by the caller before the dialog runs. Each must read as an
  // integer from 1 to 5000, and the field's name appears in the refusal.
  dx.IntRange(width, Width, 1, 5000, "Width");
  dx.IntRange(height, Height, 1, 5000, "Height");
}

// Space-group setup.

DVZSGsetup::DVZSGsetup(SgSetupValues& values, QWidget* parent) : ExchangeDialog(parent), v_(values) {
  setWindowTitle("Space group setup");
  auto* top = new QVBoxLayout(this);
  auto* cells = new QGroupBox("Number of visible cells", this);
  auto* grid = new QGridLayout(cells);
  for (size_t i = 0; i < 3; ++i) {
    from[i] = field(cells);
    to[i] = field(cells);
    const int row = static_cast<int>(i);
    grid->addWidget(new QLabel(AXES[i], cells), row, 0);
    grid->addWidget(new QLabel("From:", cells), row, 1);
    grid->addWidget(from[i], row, 2);
    grid->addWidget(new QLabel("to:", cells), row, 3);
    grid->addWidget(to[i], row, 4);
  }
  top->addWidget(cells);
  auto* group = new QGroupBox("Select space group", this);
  auto* sg = new QGridLayout(group);
  standard = new QRadioButton("Standard s.g.:", group);
  nonStandard = new QRadioButton("Non - standard:", group);
  standardList = new QComboBox(group);
  settingList = new QComboBox(group);
  for (QComboBox* combo : {standardList, settingList}) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
  }
  // Editable combos with NoInsert: typed text is read as the symbol but never added to the list.
  for (const char* s : STANDARDSYMBOLS) standardList->addItem(s);
  for (const char* s : SETTINGSYMBOLS) settingList->addItem(s);
  sg->addWidget(standard, 0, 0);
  sg->addWidget(standardList, 0, 1);
  sg->addWidget(nonStandard, 1, 0);
  sg->addWidget(settingList, 1, 1);
  top->addWidget(group);
  connect(standard, &QRadioButton::clicked, this, [this] { OnStandard(); });
  connect(nonStandard, &QRadioButton::clicked, this, [this] { OnNonStandard(); });
  AddOkCancel(top);
}

void DVZSGsetup::DoDataExchange(DataExchange& dx) {
  // Read aside, so that a range refused leaves the one in force.
  std::array<int, 3> first = v_.FromCell, past = v_.ToCell;
  for (size_t i = 0; i < 3; ++i) dx.Int(from[i], first[i], "From (" + std::string(AXES[i]) + ")");
  // "to" is the first cell past the range: the last one, one less, must be an
  // int too. Text that is no integer is told so, before any range.
  constexpr int lowest = std::numeric_limits<int>::min() + 1;
  for (size_t i = 0; i < 3; ++i) {
    const std::string name = "To (" + std::string(AXES[i]) + ")";
    dx.Int(to[i], past[i], name);
    dx.IntRange(to[i], past[i], lowest, std::numeric_limits<int>::max(), name);
  }
  // Runs only when saving and after every field has read. Example: From 0 and To 3 on an axis give
  // the cells 0 to 2 on that axis.
  if (dx.save() && !dx.failed()) {
    SpaceGroupSetup range;
    range.From = first;
    for (size_t i = 0; i < 3; ++i) range.To[i] = past[i] - 1;
    if (range.Copies() > MAXCELLCOPIES) {
      // When too many copies are asked for, the failure lands on the first "to" field, and v_
      // keeps its previous range.
      dx.Fail(to[0],
              "Please enter a visible range of at most " + std::to_string(MAXCELLCOPIES) + " cell copies in all.");
    } else {
      v_.FromCell = first;
      v_.ToCell = past;
    }
  }
  dx.Radio({standard, nonStandard}, v_.UseNonStandard);
  // The radio is exchanged first, so on save the button just read decides which combo supplies the
  // symbol.
  dx.ComboText(v_.UseNonStandard == 1 ? settingList : standardList, v_.Symbol);
  // Only the first exchange sets the lists' enabling: standard on, setting off. Later exchanges
  // leave the enabling as the radio clicks set it.
  if (!CombosPrepared) {
    standardList->setEnabled(true);
    settingList->setEnabled(false);
    CombosPrepared = true;
  }
  if (v_.Editable == 0) {
    // Only shown: nothing can be changed.
    for (QLineEdit* e : {from[0], from[1], from[2], to[0], to[1], to[2]}) e->setEnabled(false);
    standardList->setEnabled(false);
    settingList->setEnabled(false);
    // The list choice too, so that OK gives back the values as they came.
    standard->setEnabled(false);
    nonStandard->setEnabled(false);
  }
}

void DVZSGsetup::OnStandard() {
  // In read-only mode the lists stay disabled even if this handler is called.
  if (v_.Editable == 0) return;
  standardList->setEnabled(true);
  settingList->setEnabled(false);
}

void DVZSGsetup::OnNonStandard() {
  if (v_.Editable == 0) return;
  standardList->setEnabled(false);
  settingList->setEnabled(true);
}

// Atom label and about box.

AtomLabel::AtomLabel(QWidget* parent) : ExchangeDialog(parent) {
  // Both fields are read-only: the dialog only shows the picked atom's name and position, which
  // the caller fills in.
  setWindowTitle("Atom label");
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  name = new QLineEdit(this);
  position = new QLineEdit(this);
  name->setReadOnly(true);
  position->setReadOnly(true);
  position->setMinimumWidth(220);
  addrow(grid, 0, "Atom name:", name);
  addrow(grid, 1, "Position:", position);
  top->addLayout(grid);
  AddOkCancel(top, false);
}

void AtomLabel::DoDataExchange(DataExchange& dx) {
  dx.Text(name, Name);
  dx.Text(position, Position);
}

const char* const VERSIONLINE = "DVZ Version 1.0 (2026-12-12)";

CAboutDlg::CAboutDlg(QWidget* parent) : ExchangeDialog(parent) {
  setWindowTitle("About DVZ");
  auto* top = new QHBoxLayout(this);
  auto* picture = new QLabel(this);
  // The picture is the current style's standard information icon, drawn at 48 by 48 pixels.
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  top->addWidget(picture);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(VERSIONLINE, this));
  texts->addWidget(new QLabel(
      "A three-dimensional viewer of electron-density maps, crystal structures,\n"
      "peaks and cavities, in mono or stereo.\n\n"
      "Part of the quenlorix toolkit, written by its developers.",
      this));
  auto* ok = button("OK", this);
  ok->setDefault(true);
  texts->addLayout(buttonrow({ok}));
  top->addLayout(texts);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace dvz
