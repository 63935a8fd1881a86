// The viewer's commands as the menus, the tool bar and the status bar show
// them: identifier, menu, item text (an ampersand marks the mnemonic),
// status-bar prompt and shortcut; and the order of the tool-bar buttons.
#pragma once

#include <array>
#include <string_view>

namespace dvz {

// The values are the integers that FindCommand and the window's action lookup take. The tool-bar
// test lists them as raw numbers, so changing a value breaks that test's order check. None may be
// 0, because 0 marks a separator in TOOLBAR. Each must also be unique, since a duplicate would
// hide the later COMMANDS entry.
enum CommandId : int {
  // This identifier leads both COMMANDS and TOOLBAR. It is the only command with a shortcut,
  // Ctrl+O, which the menu test checks.
  ID_OPEN_PRIMARY = 57601,
  ID_OPEN_SECONDARY = 32773,
  ID_LOAD_ATOMS = 32817,
  ID_LOAD_CAVITIES = 32816,
  ID_SAVE_BMP = 32772,
  ID_SAVE_POVRAY = 32788,
  ID_SAVE_VRML = 32813,
  ID_SAVE_PEAK_LIST = 32778,
  ID_GENERATE_RESTRAINTS = 32818,
  ID_APP_EXIT = 57665,
  ID_ADD_NEW_PEAK = 32776,
  ID_CLEAR_PEAK_LIST = 32777,
  ID_SAVE_MAP_SETTINGS = 32814,
  ID_ANIMATION = 32784,
  ID_GENERAL_SETUP = 32786,
  ID_DISPLAY_STYLE = 32797,
  ID_COLOR_SETTINGS = 32785,
  ID_PERIODIC_TABLE = 32803,
  ID_ADD_ATOM_MODE = 32807,
  ID_INFO_MODE = 32808,
  ID_LABEL = 32810,
  ID_SG_SETUP = 32789,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_LEVEL_CONTROL_PRIMARY = 32771,
  ID_LEVEL_CONTROL_SECONDARY = 32774,
  ID_APP_ABOUT = 57664,
};

// Each entry is one row of COMMANDS. For a tool-bar button, the tool tip is text with every '&'
// and "..." removed, so "&Open Primary Model..." shows as "Open Primary Model". The status tip is
// prompt unchanged, including any trailing space, as in the Save BMP row.
struct CommandEntry {
  int id;
  std::string_view menu;    // title of the menu it belongs to
  std::string_view text;    // item text
  std::string_view prompt;  // status-bar text while highlighted
  std::string_view key;     // shortcut in Qt's notation, empty for none
  // This flag is true only for E&xit and Save map settings.
  bool separatorBefore;
};

// Menu titles from left to right.
constexpr std::array<std::string_view, 6> MENUS = {"&File", "&Edit", "&Preferences", "Tools", "&View", "&Help"};

// In menu order.
constexpr std::array<CommandEntry, 27> COMMANDS = {{
    {ID_OPEN_PRIMARY, "&File", "&Open Primary Model...", "Open primary map data file", "Ctrl+O", false},
    {ID_OPEN_SECONDARY, "&File", "Open Secondary Model", "Open optional second map model", "", false},
    {ID_LOAD_ATOMS, "&File", "Load Atoms", "", "", false},
    {ID_LOAD_CAVITIES, "&File", "Load Cavities", "Load text file with cavities", "", false},
    {ID_SAVE_BMP, "&File", "Save BMP", "Saves the screenshot as a BMP in adjustable output resolution ", "", false},
    {ID_SAVE_POVRAY, "&File", "Save POV-Ray input", "Saves the screenshot as a POV-Ray file", "", false},
    {ID_SAVE_VRML, "&File", "Save VRML input", "Saves the screenshot as a VRML file", "", false},
    {ID_SAVE_PEAK_LIST, "&File", "Save peak list", "Save position of peaks in CRYSTALS compatible format", "", false},
    {ID_GENERATE_RESTRAINTS, "&File", "Generate Resrtaints for Zelk", "", "", false},
    {ID_APP_EXIT, "&File", "E&xit", "Quit the application", "", true},
    {ID_ADD_NEW_PEAK, "&Edit", "Add new peak", "Add new peak in the list at the current cursor position", "", false},
    {ID_CLEAR_PEAK_LIST, "&Edit", "Clear peak list", "Delete all peaks from peak list", "", false},
    {ID_SAVE_MAP_SETTINGS, "&Edit", "Save map settings", "Save map settings", "", true},
    {ID_ANIMATION, "&Preferences", "Animation", "Toggle animation mode", "", false},
    {ID_GENERAL_SETUP, "&Preferences", "General Setup", "Set projecting and picking mode", "", false},
    {ID_DISPLAY_STYLE, "&Preferences", "Display Style", "Open dialog with display style settings", "", false},
    {ID_COLOR_SETTINGS, "&Preferences", "Color settings", "Background color, ELD map color, bond color", "", false},
    {ID_PERIODIC_TABLE, "&Preferences", "Periodic Table", "Open periodic table", "", false},
    {ID_ADD_ATOM_MODE, "&Preferences", "Add-atom mode", "", "", false},
    {ID_INFO_MODE, "&Preferences", "Info mode", "", "", false},
    {ID_LABEL, "&Preferences", "Label", "", "", false},
    {ID_SG_SETUP, "Tools", "SG Setup", "Open dialog with space group setup", "", false},
    {ID_VIEW_TOOLBAR, "&View", "&Toolbar", "Show or hide the toolbar", "", false},
    {ID_VIEW_STATUS_BAR, "&View", "&Status Bar", "Show or hide the status bar", "", false},
    {ID_LEVEL_CONTROL_PRIMARY, "&View", "Level Control Primary Map",
     "Control for the map level visualization for the primary map", "", false},
    {ID_LEVEL_CONTROL_SECONDARY, "&View", "Level Control Secondary Map",
     "Control for the map level visualization for the secondary map", "", false},
    {ID_APP_ABOUT, "&Help", "&About DVZ...", "Display program information and version", "", false},
}};

// Tool-bar buttons from left to right; 0 is a separator.
constexpr std::array<int, 22> TOOLBAR = {
    ID_OPEN_PRIMARY,    ID_OPEN_SECONDARY, ID_SAVE_BMP,   ID_SAVE_PEAK_LIST,        0,
    ID_ADD_NEW_PEAK,    ID_SAVE_MAP_SETTINGS, 0,          ID_ADD_ATOM_MODE,         ID_INFO_MODE,
    ID_LABEL,           0,                 ID_LEVEL_CONTROL_PRIMARY, ID_LEVEL_CONTROL_SECONDARY, 0,
    ID_SG_SETUP,        0,                 ID_DISPLAY_STYLE, ID_COLOR_SETTINGS,     ID_PERIODIC_TABLE,
    0,                  ID_APP_ABOUT};

// The entry of an identifier; nullptr for an unknown one.
constexpr const CommandEntry* FindCommand(int id) {
  // FindCommand scans all 27 entries in order and returns the first match. Because it is
  // constexpr, it can run at compile time as well as at run time.
  for (const CommandEntry& entry : COMMANDS)
    if (entry.id == id) return &entry;
  // No entry has id 0, so a TOOLBAR separator also gets nullptr here. The tool-bar test
  // dereferences the result without checking it, so every nonzero TOOLBAR identifier must have an
  // entry in COMMANDS.
  return nullptr;
}

}  // namespace dvz
