// The periodic table of the element properties: entries 1 to 103 painted at
// the places of their atomic numbers and entry 104 apart below the grid, each
// in its colour; a left click changes an entry's colour, a right click its
// radii, tolerance and weight (EditParametersWindow). "Load default" reads
// "DefaultAtomar2.txt", "Save properties" writes "Atomar2.txt" with the
// default file's numbers and symbols. Messages go through the notifier.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <optional>

#include "app/core/settings_files.h"
#include "app/core/settings_paths.h"
#include "app/ddx_binder.h"

namespace dvz {

// Rows (periods) and columns of the grid, and the rectangle (left, top,
// right, bottom) of a cell in the pixels of the grid's picture.
constexpr int TABLEROWS = 7, TABLECOLUMNS = 32;
constexpr int SEPARATEENTRY = 104;
// The entry a grid cell holds (1 ... 103), 0 for an empty cell.
int GridEntry(int row, int column);
std::array<int, 4> CellRect(int row, int column);
std::array<int, 4> SeparateCellRect();
// The entry a left click at (x, y) of the picture changes, 0 for none.
int EntryAtLeftClick(int x, int y);
// The entry a right click edits: grid cells only.
int EntryAtRightClick(int x, int y);

class EditParametersWindow : public ExchangeDialog {
 public:
  explicit EditParametersWindow(QWidget* parent = nullptr);
  std::string name;
  float weight = 0, COVR = 0, GRAR = 0;
  int number = 0;
  float tolerance = 0, VDWR = 0;
  QLineEdit *nameEdit, *weightEdit, *covrEdit, *grarEdit, *numberEdit, *toleranceEdit, *vdwrEdit;

 protected:
  void DoDataExchange(DataExchange& dx) override;
};

class DVZPeriodicTable : public ExchangeDialog {
 public:
  // held: entries 1 ... held hold the engine's elements; the others keep
  // the default file's values when the table is saved.
  DVZPeriodicTable(PeriodicEntries& entries, int held, SettingsPaths paths, QWidget* parent = nullptr);

  void OnLoadDefault();
  void OnSaveProperties();
  void OnLeftClick(int x, int y);
  void OnRightClick(int x, int y);

  QWidget* grid;
  QPushButton *ok, *cancel, *saveProperties, *loadDefault;

 private:
  PeriodicEntries& entries_;
  int held_;
  SettingsPaths paths_;
};

}  // namespace dvz
