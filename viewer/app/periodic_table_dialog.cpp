/*
 * Shows the element table as a grid of coloured cells and lets the user edit the shared
 * PeriodicEntries in place: a left click picks a new colour, and a right click opens
 * EditParametersWindow for the weight and radii. GridEntry numbers the cells by counting held
 * cells row by row. Drawing and hit testing use the same CellRect rectangles, so the picture and
 * the clicks agree. held_ bounds which entries OnSaveProperties writes, and Load default resets it
 * to cover them all. Saving merges the table into the shipped default file, whose values fill
 * whatever the table lacks.
 */
#include "app/periodic_table_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/settings_dialogs.h"
#include "model/notify.h"

namespace dvz {

namespace {

// Whether the cell of period `row` holds an element: s and p blocks, then
// the f block spread out in periods 6 and 7.
bool holdselement(int i, int j) {
  // Row 0 holds only its first column and column 31. Rows 1 and 2 hold two cells on the left and
  // those past column 25. Rows 3 and 4 hold three on the left and those past column 16. Row 5 is
  // full, and row 6 runs to column 16.
  switch (i) {
    case 0: return j == 0 || j == 31;
    case 1:
    case 2: return j < 2 || j > 25;
    case 3:
    case 4: return j < 3 || j > 16;
    case 5: return true;
    case 6: return j <= 16;
    default: return false;
  }
}

// The picture of the table: the cells in pixels as the click rules take them.
class TableGrid : public QWidget {
 public:
  TableGrid(PeriodicEntries& entries, DVZPeriodicTable& table) : QWidget(&table), entries_(entries), table_(table) {
    // The size is fixed so the pixel rectangles of CellRect stay where the click tests expect
    // them.
    setFixedSize(880, 260);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    auto draw = [&](const std::array<int, 4>& r, int entry) {
      const PeriodicEntry& e = entries_[static_cast<size_t>(entry)];
      const QColor colour(BrushComponent(e.red), BrushComponent(e.green), BrushComponent(e.blue));
      const QRect rect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
      painter.fillRect(rect, colour);
      // Readable on every colour: dark text on light cells.
      painter.setPen(colour.lightness() > 110 ? Qt::black : Qt::white);
      // At most the first two characters of the symbol are drawn in a cell.
      painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(e.elementSymbol.substr(0, 2)));
    };
    for (int i = 0; i < TABLEROWS; ++i)
      for (int j = 0; j < TABLECOLUMNS; ++j)
        if (const int entry = GridEntry(i, j)) draw(CellRect(i, j), entry);
    draw(SeparateCellRect(), SEPARATEENTRY);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Clicks are handled on release. A click outside every cell reaches the table and changes
    // nothing, apart from a repaint after a left click.
    if (event->button() == Qt::LeftButton) table_.OnLeftClick(event->pos().x(), event->pos().y());
    if (event->button() == Qt::RightButton) table_.OnRightClick(event->pos().x(), event->pos().y());
  }

 private:
  PeriodicEntries& entries_;
  DVZPeriodicTable& table_;
};

}  // namespace

int GridEntry(int row, int column) {
  if (!holdselement(row, column)) return 0;
  // Counts every held cell before this one in reading order, plus this one: (0,0) is 1, (0,31) is
  // 2 and (1,0) is 3. Zero means an empty cell.
  int entry = 0;
  for (int i = 0; i <= row; ++i)
    for (int j = 0; j < TABLECOLUMNS && (i < row || j <= column); ++j)
      if (holdselement(i, j)) ++entry;
  return entry;
}

// Cells are 25 pixels square on a 27-pixel pitch, with the top left at (10, 30): cell (1, 2) spans
// x 64 to 89 and y 57 to 82.
std::array<int, 4> CellRect(int i, int j) { return {10 + 27 * j, 30 + 27 * i, 35 + 27 * j, 55 + 27 * i}; }
std::array<int, 4> SeparateCellRect() { return {10, 225, 35, 250}; }

int EntryAtRightClick(int x, int y) {
  for (int i = 0; i < TABLEROWS; ++i)
    for (int j = 0; j < TABLECOLUMNS; ++j) {
      const std::array<int, 4> r = CellRect(i, j);
      // The tests are strict, so the cell edges and the 2-pixel gaps between cells hit nothing.
      if (GridEntry(i, j) != 0 && r[0] < x && x < r[2] && r[1] < y && y < r[3]) return GridEntry(i, j);
    }
  return 0;
}

int EntryAtLeftClick(int x, int y) {
  if (const int entry = EntryAtRightClick(x, y)) return entry;
  // The separate cell answers only a left click, so it can take a colour but has no editable
  // properties.
  if (11 <= x && x <= 34 && 225 < y && y < 250) return SEPARATEENTRY;
  return 0;
}

EditParametersWindow::EditParametersWindow(QWidget* parent) : ExchangeDialog(parent) {
  setWindowTitle("Edit parameters");
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const std::pair<const char*, QLineEdit**> rows[] = {{"Name:", &nameEdit},     {"Number:", &numberEdit},
                                                      {"Weight:", &weightEdit}, {"COVR:", &covrEdit},
                                                      {"GRAR:", &grarEdit},     {"VDWR:", &vdwrEdit},
                                                      {"Tolerance:", &toleranceEdit}};
  int row = 0;
  for (const auto& [label, edit] : rows) {
    *edit = new QLineEdit(this);
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(*edit, row++, 1);
  }
  // Name and number are only shown; OnRightClick never writes them back.
  nameEdit->setReadOnly(true);
  numberEdit->setReadOnly(true);
  top->addLayout(grid);
  AddOkCancel(top);
}

void EditParametersWindow::DoDataExchange(DataExchange& dx) {
  dx.Text(nameEdit, name);
  dx.Float(weightEdit, weight, "Weight");
  dx.Float(covrEdit, COVR, "COVR");
  dx.Float(grarEdit, GRAR, "GRAR");
  dx.Int(numberEdit, number, "Number");
  dx.Float(toleranceEdit, tolerance, "Tolerance");
  dx.Float(vdwrEdit, VDWR, "VDWR");
}

DVZPeriodicTable::DVZPeriodicTable(PeriodicEntries& entries, int held, SettingsPaths paths, QWidget* parent)
    : ExchangeDialog(parent), entries_(entries), held_(held), paths_(std::move(paths)) {
  setWindowTitle("Periodic Table");
  auto* top = new QVBoxLayout(this);
  auto* title = new QLabel("P e r i o d i c  t a b l e", this);
  title->setAlignment(Qt::AlignCenter);
  top->addWidget(title);
  grid = new TableGrid(entries_, *this);
  top->addWidget(grid);
  top->addWidget(new QLabel("* Left mouse = change color, right mouse = change properties", this));
  ok = new QPushButton("OK", this);
  cancel = new QPushButton("Cancel", this);
  saveProperties = new QPushButton("Save properties", this);
  loadDefault = new QPushButton("Load default", this);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveProperties);
  buttons->addWidget(loadDefault);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  // The clicks have already changed the entries, so neither button restores them here.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveProperties, &QPushButton::clicked, this, [this] { OnSaveProperties(); });
  connect(loadDefault, &QPushButton::clicked, this, [this] { OnLoadDefault(); });
}

void DVZPeriodicTable::OnLeftClick(int x, int y) {
  if (const int entry = EntryAtLeftClick(x, y))
    if (const auto c = PickColor(this)) {
      PeriodicEntry& e = entries_[static_cast<size_t>(entry)];
      e.red = static_cast<float>((*c)[0]);
      e.green = static_cast<float>((*c)[1]);
      e.blue = static_cast<float>((*c)[2]);
    }
  grid->update();
}

void DVZPeriodicTable::OnRightClick(int x, int y) {
  const int entry = EntryAtRightClick(x, y);
  if (entry == 0) return;
  PeriodicEntry& e = entries_[static_cast<size_t>(entry)];
  EditParametersWindow editor(this);
  editor.name = e.elementSymbol.substr(0, 2);
  editor.number = entry;  // the place in the table, not the file's line
  editor.weight = e.weight;
  editor.COVR = e.covalentRadius;
  editor.GRAR = e.GRAR;
  editor.tolerance = e.bondTolerance;
  editor.VDWR = e.vdwRadius;
  // Only an accepted editor changes the entry.
  if (editor.DoModal() != QDialog::Accepted) return;
  e.weight = editor.weight;
  e.covalentRadius = editor.COVR;
  e.GRAR = editor.GRAR;
  e.bondTolerance = editor.tolerance;
  e.vdwRadius = editor.VDWR;
  grid->update();
}

void DVZPeriodicTable::OnLoadDefault() {
  const std::filesystem::path path = paths_.shipped("DefaultAtomar2.txt");
  if (!LoadDefaultElements(path, entries_)) {
    notify("Cannot open the file " + path.string() + ".", "warning");
    return;
  }
  // After loading the defaults, every entry below MAXELEMENTS counts as held, so a save writes
  // them all.
  held_ = MAXELEMENTS - 1;
  notify("Default colors loaded.", "warning");
  grid->update();
}

void DVZPeriodicTable::OnSaveProperties() {
  const std::filesystem::path templatePath = paths_.shipped("DefaultAtomar2.txt");
  const std::filesystem::path path = paths_.user("atomar2.txt");
  // What the table does not hold (a GRAR the engine has no column for, or
  // an element past the engine's) keeps the default file's value.
  PeriodicEntries values;
  if (!LoadDefaultElements(templatePath, values)) {
    notify("Cannot open the file " + templatePath.string() + ".", "warning");
    return;
  }
  // Entry 0 is skipped, since GridEntry numbers cells from 1; entries past held_ keep the default
  // file's values.
  for (size_t k = 1; k < values.size(); ++k) {
    if (static_cast<int>(k) > held_) continue;
    // A GRAR of -1 marks a value the table lacks, so the default file's value is kept.
    const float grar = entries_[k].GRAR == -1.0f ? values[k].GRAR : entries_[k].GRAR;
    values[k] = entries_[k];
    values[k].GRAR = grar;
  }
  // The shipped file is passed along with the merged values, and the result is written to the
  // user's atomar2.txt.
  if (!SaveElementFile(templatePath, path, values)) {
    notify("Cannot write the file " + path.string() + ".", "warning");
    return;
  }
  notify("Properties saved.", "warning");
  grid->update();
}

}  // namespace dvz
