/*
 * Reads and writes the display style file, the colour file and the element tables, and holds the
 * bounds of the style values. Style values travel as DisplayStyleValues. DisplayStyleOf takes them
 * from the settings, with the bond colour on the 0 to 255 scale, and ReadDisplayStyle fills them
 * from the file line by line in STYLELINES order. TakeDisplayStyle then holds each bounded value
 * within its SETTINGBOUNDS row, falling back to the built-in default, before storing it. Colours
 * pass through ColorsOf, ReadColors and TakeColors in the same way. Element data moves between the
 * file, ElementRecord arrays and the 1-based PeriodicEntries table.
 */
#include "app/core/settings_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <variant>

#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "model/notify.h"

namespace dvz {

namespace {

using V = DisplayStyleValues;

// One line of "Settings.txt": its key, the tabs after it and the value.
struct StyleLine {
  // Written before the value on saving. On reading, the key is scanned but never compared.
  const char* key;
  const char* gap;
  // Whether the value is formatted and scanned as an integer or as a float depends on which member
  // pointer the variant holds.
  std::variant<int V::*, float V::*> field;
};

// The order of these lines is the file's line order. ReadDisplayStyle matches lines by position,
// not by key, so reordering this table or a file's lines sends values to the wrong fields.
const StyleLine STYLELINES[] = {
    {"DisplayStyle", "\t\t", &V::DisplayStyle},
    {"BondsVisible", "\t\t", &V::BondsVisible},
    {"LineSize", "\t\t", &V::LineSize},
    {"BallSize", "\t\t", &V::BallSize},
    {"CylinderSize", "\t\t", &V::CylinderSize},
    {"ScaledFactor", "\t\t", &V::ScaledFactor},
    {"BallResolution", "\t\t", &V::BallResolution},
    {"CylinderResolution", "\t", &V::CylinderResolution},
    {"ScaledBallResolution", "\t", &V::ScaledBallResolution},
    {"BondsColorStyle", "\t\t", &V::BondsColorStyle},
    {"Red", "\t\t\t", &V::Red},
    {"Green", "\t\t\t", &V::Green},
    {"blue", "\t\t\t", &V::blue},
    {"MapDisplayStyle", "\t\t", &V::MapDisplayStyle},
    {"MapLineSize", "\t\t", &V::MapLineSize},
    {"MapCylinderSize", "\t\t", &V::MapCylinderSize},
    {"MapCylinderResolution", "\t", &V::MapCylinderResolution},
    {"UnitCellVisible", "\t\t", &V::UnitCellVisible},
    {"UnitCellLineSize", "\t", &V::UnitCellLineSize},
    {"Organic", "\t", &V::Organic},
    {"LoadMapSettings", "\t", &V::LoadMapSettings},
};

// Seven keys, one for each ColorValues row: the background, then primary levels 1 to 3, then
// secondary levels 1 to 3.
const char* const COLORKEYS[] = {"BackgroundColor",      "PrimaryLayer1Color",   "PrimaryLayer2Color",
                                 "PrimaryLayer3Color",   "SecondaryLayer1Color", "SecondaryLayer2Color",
                                 "SecondaryLayer3Color"};

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string format(const char* pattern, int value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// One element line: number, COVR, GRAR, VDWR, tolerance, symbol, weight, R, G, B.
struct ElementLine {
  int number = 0;
  float covr = 0, grar = 0, vdwr = 0, tolerance = 0;
  std::string symbol;
  float weight = 0, red = 0, green = 0, blue = 0;
};

// Returns the number of fields scanned. Fields after the first that fails keep their zero or empty
// defaults.
int scanelement(const std::string& line, ElementLine& e) {
  return ScanLine(line, "%d %f %f %f %f %s %f %f %f %f",
                  {&e.number, &e.covr, &e.grar, &e.vdwr, &e.tolerance, &e.symbol, &e.weight, &e.red, &e.green,
                   &e.blue});
}

// "%f", as the file holds its numbers, where that reads back as the same
// float; else nine significant digits, which always do: a size of 1e-7 that
// the dialog took must not come back as 0.000000 and so as the default.
std::string fixedorexact(float value) {
  const std::string fixed = format("%f", static_cast<double>(value));
  // strtof reads the text back as a float, so the test is at float precision. For example, 0.5
  // prints as "0.500000", reads back equal and is kept.
  if (std::strtof(fixed.c_str(), nullptr) == value) return fixed;
  return format("%.9g", static_cast<double>(value));
}

// A line of a word and a number beyond the range of a float ("inf", "1e50"),
// which lies above every bound: an infinite value of its sign. NaN is none.
bool beyondfloat(const std::string& line, float& value) {
  // The gap is the first space or tab after the first word. A line of one word, or a blank line,
  // gives npos and no value.
  const std::size_t gap = line.find_first_of(" \t", line.find_first_not_of(" \t"));
  if (gap == std::string::npos) return false;
  const char* start = line.c_str() + gap;
  char* end = nullptr;
  const double number = std::strtod(start, &end);
  // "LineSize 1e50" gives +inf here. held() then lowers it to the row's maximum of 100. A number
  // within float range is left to the ordinary scan.
  if (end == start || std::isnan(number) || std::fabs(number) <= std::numeric_limits<float>::max()) return false;
  value = number > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  return true;
}

// The row of a size; none for a value that is no size.
const SettingBound* sizebound(float V::*field) {
  // A linear search of SETTINGBOUNDS; rows holding an int member never match.
  const auto row = std::find_if(SETTINGBOUNDS.begin(), SETTINGBOUNDS.end(), [field](const SettingBound& b) {
    const auto* size = std::get_if<float V::*>(&b.field);
    return size != nullptr && *size == field;
  });
  return row != SETTINGBOUNDS.end() ? &*row : nullptr;
}

// A size or resolution as read from a file, brought within its bound.
float held(float size, const SettingBound& bound, float otherwise) {
  // NaN fails both comparisons and so takes the fallback. For example, with the ball size row: 25
  // gives 10, 0 or -inf gives the default, and +inf gives 10.
  if (size > bound.maximum) return bound.maximum;
  return size >= bound.least ? size : otherwise;  // too small, negative or no number
}

// The row's least is not read: every int row in SETTINGBOUNDS starts at 0.
int held(int choice, const SettingBound& bound, int otherwise) {
  return HeldChoice(choice, static_cast<int>(bound.maximum), otherwise);
}

// Every size above 0 is taken, down to the smallest float.
constexpr float ABOVEZERO = std::numeric_limits<float>::denorm_min();

// Fewer than 3 slices enclose no volume: a sphere or cylinder of 2 is flat.
constexpr float LEASTRESOLUTION = 3;
// A sphere of resolution n holds 2n(n + 1) vertices and a bond's two
// cylinders 12n. At 24 and 16, the 10000 atoms, 40000 bond records and 2000
// cavities that a cell holds at most take about 0.7 GB in the display lists.
constexpr float MAXSPHERERESOLUTION = 24;
constexpr float MAXCYLINDERRESOLUTION = 16;

}  // namespace

// Lines wider than 100 pixels, or balls and cylinders beyond 10 A (or 10
// times the van der Waals radius), would hide the structure they stand for;
// the resolutions keep to the bounds set out with their constants.
const std::array<SettingBound, 18> SETTINGBOUNDS = {
    {{&V::LineSize, "Line Size", ABOVEZERO, 100},
     {&V::BallSize, "Ball size", ABOVEZERO, 10},
     {&V::CylinderSize, "Cylinder size", ABOVEZERO, 10},
     {&V::ScaledFactor, "Scaled factor", ABOVEZERO, 10},
     {&V::MapLineSize, "Map line size", ABOVEZERO, 100},
     {&V::MapCylinderSize, "Map cylinder size", ABOVEZERO, 10},
     {&V::UnitCellLineSize, "Unit cell line size", ABOVEZERO, 100},
     {&V::BallResolution, "Ball resolution", LEASTRESOLUTION, MAXSPHERERESOLUTION},
     {&V::CylinderResolution, "Cylinder resolution", LEASTRESOLUTION, MAXCYLINDERRESOLUTION},
     {&V::ScaledBallResolution, "Scaled ball resolution", LEASTRESOLUTION, MAXSPHERERESOLUTION},
     {&V::MapCylinderResolution, "Map cylinder resolution", LEASTRESOLUTION, MAXCYLINDERRESOLUTION},
     {&V::DisplayStyle, "Molecule display style", 0, 5},
     {&V::BondsVisible, "Bonds visible", 0, 1},
     {&V::BondsColorStyle, "Bonds Display style", 0, 1},
     {&V::MapDisplayStyle, "ELD map display style", 0, 1},
     {&V::UnitCellVisible, "Unit cell visible", 0, 1},
     {&V::Organic, "Organic", 0, 1},
     {&V::LoadMapSettings, "Use previous map settings", 0, 1}}};

// For example, the line size row gives "greater than 0 and at most 100", and a sphere resolution
// row gives "from 3 to 24".
std::string SettingBound::Range() const {
  char text[64];
  if (least == ABOVEZERO)
    std::snprintf(text, sizeof text, "greater than 0 and at most %g", static_cast<double>(maximum));
  else
    std::snprintf(text, sizeof text, "from %g to %g", static_cast<double>(least), static_cast<double>(maximum));
  return text;
}

const SettingBound& SizeBoundOf(float DisplayStyleValues::*field) {
  const SettingBound* bound = sizebound(field);
  // The fallback returns row 0 rather than a null reference.
  return bound != nullptr ? *bound : SETTINGBOUNDS[0];  // every size has its row
}

// NaN fails c > 0 and becomes 0. 300 becomes 255.
float HeldComponent(float c) {
  if (c >= 255) return 255;
  return c > 0 ? c : 0;
}

// For example, a display style of 7 against last 5 gives the fallback, and so does -1.
int HeldChoice(int choice, int last, int otherwise) { return choice >= 0 && choice <= last ? choice : otherwise; }

DisplayStyleValues DisplayStyleOf(const DisplaySettings& d) {
  // The braces fill DisplayStyleValues by position, so their order must follow that type's
  // members. It matches STYLELINES, with the bond colour at Red, Green and blue.
  return {d.DisplayStyle,       d.BondsVisible,        d.LineSize,
          d.BallSize,           d.CylinderSize,        d.ScaledFactor,
          d.BallResolution,     d.CylinderResolution,  d.ScaledBallResolution,
          d.BondsColorStyle,    d.BondColor[0] * 255,  d.BondColor[1] * 255,
          d.BondColor[2] * 255, d.MapDisplayStyle,     d.MapLineSize,
          d.MapCylinderSize,    d.MapCylinderResolution, d.UnitCellVisible,
          d.UnitCellLineSize,   d.Organic,             d.LoadMapSettings};
}

void TakeDisplayStyle(const DisplayStyleValues& given, DisplaySettings& d) {
  DisplayStyleValues v = given;
  // The fallbacks are the values of default-constructed settings, not the caller's current ones.
  const DisplayStyleValues builtin = DisplayStyleOf(DisplaySettings{});
  for (const SettingBound& bound : SETTINGBOUNDS)
    std::visit([&](auto field) { v.*field = held(v.*field, bound, builtin.*field); }, bound.field);
  d.DisplayStyle = v.DisplayStyle;
  d.BondsVisible = v.BondsVisible;
  d.LineSize = v.LineSize;
  d.BallSize = v.BallSize;
  d.CylinderSize = v.CylinderSize;
  d.ScaledFactor = v.ScaledFactor;
  d.BallResolution = v.BallResolution;
  d.CylinderResolution = v.CylinderResolution;
  d.ScaledBallResolution = v.ScaledBallResolution;
  d.BondsColorStyle = v.BondsColorStyle;
  // Each component is held within 0 to 255 and then scaled to 0 to 1.
  d.BondColor = {HeldComponent(v.Red) / 255, HeldComponent(v.Green) / 255, HeldComponent(v.blue) / 255};
  d.MapDisplayStyle = v.MapDisplayStyle;
  d.MapLineSize = v.MapLineSize;
  d.MapCylinderSize = v.MapCylinderSize;
  d.MapCylinderResolution = v.MapCylinderResolution;
  d.UnitCellVisible = v.UnitCellVisible;
  d.UnitCellLineSize = v.UnitCellLineSize;
  d.Organic = v.Organic;
  d.LoadMapSettings = v.LoadMapSettings;
}

bool WriteDisplayStyle(const std::filesystem::path& path, const DisplayStyleValues& values) {
  // Four lines come before the first style line, including "Molecule display style".
  // ReadDisplayStyle skips exactly four.
  std::string text =
      "\t\t-- DVZ Display style settings --\t\t\n\t\t     -- generated by DVZ --\t\t\t\t\n\nMolecule display style\n";
  for (const StyleLine& line : STYLELINES) {
    text += std::string(line.key) + line.gap;
    if (std::holds_alternative<int V::*>(line.field))
      text += format("%d", values.*std::get<int V::*>(line.field));
    else
      text += fixedorexact(values.*std::get<float V::*>(line.field));
    text += '\n';
  }
  return WriteTextFile(path, text);
}

void CannotWrite(const std::filesystem::path& path) { notify("Cannot write the file " + path.string() + "."); }

bool SaveDisplayStyle(const SettingsPaths& paths, const DisplayStyleValues& values) {
  const std::filesystem::path path = paths.user("Settings.txt");
  if (WriteDisplayStyle(path, values)) return true;
  CannotWrite(path);
  return false;
}

// A missing file returns false and leaves values unchanged. A line that does not scan leaves its
// field as it was.
bool ReadDisplayStyle(const std::filesystem::path& path, DisplayStyleValues& values) {
  TextReader in(path);
  if (!in.is_open()) return false;
  for (int l = 0; l < 4; ++l) in.ReadLine();
  for (const StyleLine& line : STYLELINES) {
    const std::string text = in.ReadLine();
    std::string key;
    if (std::holds_alternative<int V::*>(line.field)) {
      // The whole value an integer: 1e50 or 2.5 is none, not 1 or 2.
      int value = 0;
      std::string rest;
      // The value must be followed by nothing. "BondsVisible 2.5" scans 2 and then ".5", three
      // fields, and is rejected; "1e50" scans 1 and "e50" in the same way.
      if (ScanLine(text, "%s %d %s", {&key, &value, &rest}) == 2) values.*std::get<int V::*>(line.field) = value;
    } else {
      float V::*field = std::get<float V::*>(line.field);
      float value = 0;
      // The out-of-range fallback applies only to sizes that have a SETTINGBOUNDS row.
      if (ScanLine(text, "%s %f", {&key, &value}) == 2 || (sizebound(field) != nullptr && beyondfloat(text, value)))
        values.*field = value;
    }
  }
  return true;
}

ColorValues ColorsOf(const DisplaySettings& d) {
  ColorValues colors{};
  for (int c = 0; c < 3; ++c) {
    colors[0][c] = d.BackgroundColor[c] * 255;
    for (int level = 0; level < 3; ++level) {
      // The layer colours are flat arrays of nine, level-major: component c of level 1 sits at
      // index 3 + c.
      colors[1 + level][c] = d.PrimaryLayerColor[3 * level + c] * 255;
      colors[4 + level][c] = d.SecondaryLayerColor[3 * level + c] * 255;
    }
  }
  return colors;
}

void TakeColors(const ColorValues& colors, DisplaySettings& d) {
  for (int c = 0; c < 3; ++c) {
    d.BackgroundColor[c] = HeldComponent(colors[0][c]) / 255;
    for (int level = 0; level < 3; ++level) {
      d.PrimaryLayerColor[3 * level + c] = HeldComponent(colors[1 + level][c]) / 255;
      d.SecondaryLayerColor[3 * level + c] = HeldComponent(colors[4 + level][c]) / 255;
    }
  }
}

bool WriteColors(const std::filesystem::path& path, const ColorValues& colors) {
  std::string text = "\t\t    -- DVZ Color settings --\t\t\n\t\t     -- generated by DVZ --\t\t\t\t\n\n";
  for (int n = 0; n < 7; ++n) {
    text += std::string(COLORKEYS[n]) + (n == 0 ? "\t\t\t" : "\t\t");
    for (int c = 0; c < 3; ++c)
      text += format(c == 0 ? "%0.2f" : "\t%0.2f", static_cast<double>(colors[n][c]));
    text += '\n';
  }
  return WriteTextFile(path, text);
}

bool ReadColors(const std::filesystem::path& path, ColorValues& colors) {
  TextReader in(path);
  if (!in.is_open()) return false;
  // Skips the three header lines that WriteColors writes. A line with fewer than four fields
  // leaves its colour as it was.
  for (int l = 0; l < 3; ++l) in.ReadLine();
  for (auto& color : colors) {
    std::string key;
    float r = 0, g = 0, b = 0;
    if (ScanLine(in.ReadLine(), "%s %f\t%f\t%f", {&key, &r, &g, &b}) == 4) color = {r, g, b};
  }
  return true;
}

bool ReadElementRecords(const std::filesystem::path& path, std::array<ElementRecord, MAXELEMENTS>& records,
                        int& count) {
  TextReader in(path);
  if (!in.is_open()) return false;
  in.ReadLine();
  // The count is reset only once the file has opened, so a failed open leaves count and records as
  // they were.
  count = 0;
  while (count < MAXELEMENTS) {
    const std::string line = in.ReadLine();
    // A line read once the reader is at its end is not taken.
    if (in.atend()) break;
    ElementLine e;
    const int fields = scanelement(line, e);
    // A line with a negative element number ends the table even when it has no symbol.
    if (fields >= 1 && e.number < 0) break;
    if (fields < 6) continue;  // a line without an element symbol is no element record
    // The file holds radii in hundredths and colours on the 0 to 255 scale. A covalent radius of
    // 77 becomes 0.77 and a red of 255 becomes 1. The second radius column is not kept.
    records[static_cast<std::size_t>(count++)] = {e.symbol,     e.covr / 100,    e.vdwr / 100,     e.tolerance,
                                                  e.weight,     e.red / 255,     e.green / 255,    e.blue / 255};
  }
  return true;
}

void PeriodicEntriesFromRecords(const std::array<ElementRecord, MAXELEMENTS>& records, int count,
                                PeriodicEntries& entries) {
  // Entry k takes record k - 1, and entry 0 is not written. Because k stays below MAXELEMENTS, at
  // most MAXELEMENTS - 1 records are copied.
  for (int k = 1; k <= count && k < MAXELEMENTS; ++k) {
    const ElementRecord& r = records[static_cast<std::size_t>(k - 1)];
    entries[static_cast<std::size_t>(k)] = {r.elementSymbol, r.weight,       r.covalentRadius, -1.0f,
                                            r.bondTolerance, r.vdwRadius,    r.red * 255,      r.green * 255,
                                            r.blue * 255};
  }
}

void PeriodicEntriesToRecords(const PeriodicEntries& entries, int count,
                              std::array<ElementRecord, MAXELEMENTS>& records) {
  // Symbols are not copied back; each record keeps its own.
  for (int k = 1; k <= count && k < MAXELEMENTS; ++k) {
    const PeriodicEntry& e = entries[static_cast<std::size_t>(k)];
    ElementRecord& r = records[static_cast<std::size_t>(k - 1)];
    r.weight = e.weight;
    r.covalentRadius = e.covalentRadius;
    r.bondTolerance = e.bondTolerance;
    r.vdwRadius = e.vdwRadius;
    r.red = e.red / 255;
    r.green = e.green / 255;
    r.blue = e.blue / 255;
  }
}

bool LoadDefaultElements(const std::filesystem::path& path, PeriodicEntries& entries) {
  TextReader in(path);
  if (!in.is_open()) return false;
  in.ReadLine();
  for (int k = 1; k < MAXELEMENTS; ++k) {
    const std::string line = in.ReadLine();
    if (in.atend()) break;
    ElementLine e;
    // Fields that do not scan keep the zeros of a fresh ElementLine, and those zeros are stored.
    // Colours stay on the 0 to 255 scale here, not 0 to 1.
    scanelement(line, e);
    PeriodicEntry& entry = entries[static_cast<std::size_t>(k)];
    entry.weight = e.weight;
    entry.bondTolerance = e.tolerance;
    entry.red = e.red;
    entry.green = e.green;
    entry.blue = e.blue;
    entry.covalentRadius = e.covr / 100;
    entry.GRAR = e.grar / 100;
    entry.vdwRadius = e.vdwr / 100;
    // The line with the negative number is stored before the loop stops.
    if (e.number < 0) break;
  }
  return true;
}

bool SaveElementFile(const std::filesystem::path& templatePath, const std::filesystem::path& path,
                     const PeriodicEntries& entries) {
  // When the template cannot be read, nothing is written and the result is false.
  TextReader in(templatePath);
  if (!in.is_open()) return false;
  std::string text = in.ReadLine() + "\n";
  for (int k = 1; k < MAXELEMENTS; ++k) {
    const std::string line = in.ReadLine();
    if (in.atend()) break;
    ElementLine e;
    // The template supplies the header, each line's number and its symbol. Values come from
    // entries[k] by line position, not by element number.
    scanelement(line, e);
    const PeriodicEntry& entry = entries[static_cast<std::size_t>(k)];
    char row[256];
    // Radii are written back in hundredths with one decimal, so 0.77 becomes "77.0". The symbol is
    // cut to 16 characters to fit the row.
    std::snprintf(row, sizeof row, "%d\t%3.1f\t%3.1f\t%3.1f\t%0.2f\t%s\t%f\t%3.0f\t%3.0f\t%3.0f\n", e.number,
                  static_cast<double>(entry.covalentRadius * 100), static_cast<double>(entry.GRAR * 100),
                  static_cast<double>(entry.vdwRadius * 100), static_cast<double>(entry.bondTolerance),
                  e.symbol.substr(0, 16).c_str(), static_cast<double>(entry.weight), static_cast<double>(entry.red),
                  static_cast<double>(entry.green), static_cast<double>(entry.blue));
    text += row;
    // The row that ends the table is written before the loop stops.
    if (e.number < 0) break;
  }
  return WriteTextFile(path, text);
}

}  // namespace dvz
