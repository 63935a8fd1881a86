// The formats of the viewer's settings files, as the data engine reads them
// at start and the settings dialogs write and reload them:
// "Settings.txt" (display style), "Colors.txt" (background and level
// colours) and the element file "atomar2.txt"; their shipped defaults have
// the same formats. Lines end with LF; readers also accept CR LF. Colour
// components are 0 to 255 in every file.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "app/core/display_settings.h"
#include "app/core/settings_paths.h"
#include "model/element_table.h"

namespace dvz {

// The 21 values of "Settings.txt" in file order (bond colour 0 to 255): the
// members of the display-style dialog.
struct DisplayStyleValues {
  int DisplayStyle = 0;
  int BondsVisible = 0;
  float LineSize = 0, BallSize = 0, CylinderSize = 0, ScaledFactor = 0;
  float BallResolution = 0, CylinderResolution = 0, ScaledBallResolution = 0;
  int BondsColorStyle = 0;
  float Red = 0, Green = 0, blue = 0;
  int MapDisplayStyle = 0;
  float MapLineSize = 0, MapCylinderSize = 0, MapCylinderResolution = 0;
  int UnitCellVisible = 0;
  float UnitCellLineSize = 0;
  int Organic = 0;
  int LoadMapSettings = 0;
};

// The values of "Settings.txt" that the drawing and the exports take only
// within limits. The sizes, as OpenGL takes them, are positive finite
// numbers, each with an upper bound that no picture needs: line widths in
// pixels, radii in Angstrom and the factor on the van der Waals radius. The
// resolutions of spheres and cylinders (slices, and stacks of a sphere) run
// from the fewest facets that enclose a volume to a bound that keeps the
// display lists of the largest cell within memory. The choices (the styles
// and the ticks of the display-style dialog) are one of 0 ... their last
// value: the scenes declare what a style uses only for the values they know,
// so any other would leave a name undeclared.
struct SettingBound {
  std::variant<float DisplayStyleValues::*, int DisplayStyleValues::*> field;
  const char* name;  // as the display-style dialog labels the field
  float least;       // the smallest value taken; for a size, the smallest float above 0
  float maximum;     // a size's or resolution's bound, or the last value of a choice
  // "greater than 0 and at most 10" for a size, "from 3 to 16" for a resolution.
  std::string Range() const;
};
extern const std::array<SettingBound, 18> SETTINGBOUNDS;
const SettingBound& SizeBoundOf(float DisplayStyleValues::*field);

// A choice as read from a file: one of 0 ... last, else the default, since a
// number that is none of its values tells nothing of which was meant.
int HeldChoice(int choice, int last, int otherwise);

// A colour component of a file, 0 to 255, as the scene takes it: one below
// 0 (or NaN) is 0, one above 255 is 255.
float HeldComponent(float c);

DisplayStyleValues DisplayStyleOf(const DisplaySettings& display);
// Takes the values over, the bond colour held and divided by 255, each size and
// resolution brought within its bound (above it the bound, below its least
// value or no number the built-in default) and each choice outside its
// values taken as the built-in default.
void TakeDisplayStyle(const DisplayStyleValues& values, DisplaySettings& display);

// The message of a settings file that cannot be written, naming it.
void CannotWrite(const std::filesystem::path& path);
// Creates or replaces the file; false when it cannot be written.
bool WriteDisplayStyle(const std::filesystem::path& path, const DisplayStyleValues& values);
// The user's "Settings.txt" from the values; false, after a message naming
// the file, when it cannot be written.
bool SaveDisplayStyle(const SettingsPaths& paths, const DisplayStyleValues& values);
// Skips four lines and reads lines 5 to 25 by position, each a word and a
// number; a line that does not scan, or is missing, leaves its value. False
// when the file cannot be opened.
bool ReadDisplayStyle(const std::filesystem::path& path, DisplayStyleValues& values);

// Background, primary levels 1 to 3, secondary levels 1 to 3; 0 to 255.
using ColorValues = std::array<std::array<float, 3>, 7>;

ColorValues ColorsOf(const DisplaySettings& display);
// Each component held and divided by 255.
void TakeColors(const ColorValues& colors, DisplaySettings& display);
bool WriteColors(const std::filesystem::path& path, const ColorValues& colors);
// Skips three lines and reads seven lines of a word and three numbers; a
// line that does not scan leaves its colour. False when the file cannot be opened.
bool ReadColors(const std::filesystem::path& path, ColorValues& colors);

// Reads an element file into the data engine's records from record 0: radii
// in hundredths of an Angstrom become Angstrom, colours become 0 to 1. A line
// without its number and symbol is no record. Ends at the line with a
// negative number, at the end of the file or after 255 records; false when
// the file cannot be opened.
bool ReadElementRecords(const std::filesystem::path& path, std::array<ElementRecord, MAXELEMENTS>& records,
                        int& count);

// One entry of the periodic-table dialog: Angstrom, colour 0 to 255.
struct PeriodicEntry {
  std::string elementSymbol;
  float weight = 0;
  float covalentRadius = 0;
  float GRAR = 0;  // -1 when filled from the data engine
  float bondTolerance = 0;
  float vdwRadius = 0;
  float red = 0, green = 0, blue = 0;
};
// Entries 1 ... 254 are the elements of the file's lines; entry 0 is not used.
using PeriodicEntries = std::array<PeriodicEntry, MAXELEMENTS>;

// The dialog's entries from the engine's records (record k - 1 into entry k).
void PeriodicEntriesFromRecords(const std::array<ElementRecord, MAXELEMENTS>& records, int count,
                                PeriodicEntries& entries);
// Entry k back into record k - 1 (the symbol stays the record's).
void PeriodicEntriesToRecords(const PeriodicEntries& entries, int count,
                              std::array<ElementRecord, MAXELEMENTS>& records);
// "Load default": the values of the default file's lines into entries 1, 2,
// ... (also the line with the negative number, which ends the reading; the
// numbers and symbols are not taken). False when the file cannot be opened.
bool LoadDefaultElements(const std::filesystem::path& path, PeriodicEntries& entries);
// "Save properties": the template's first line, then for each template line
// its number and symbol with the values of entry 1, 2, ...; ends after the
// line with the negative number, at the end of the template or after entry
// 254. False when a file cannot be opened or written.
bool SaveElementFile(const std::filesystem::path& templatePath, const std::filesystem::path& path,
                     const PeriodicEntries& entries);

}  // namespace dvz
