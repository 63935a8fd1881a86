// What the save dialogs of the four export commands offer: the default
// extension, the default file name and the filter (description and pattern
// pairs separated by vertical bars, which belong to the text). The dialog
// prompts before it overwrites and hides the read-only box.
#pragma once

namespace dvz {

struct ExportFileChoice {
  const char* defaultExtension;
  const char* defaultName;
  const char* filter;
};

constexpr ExportFileChoice RESTRAINTSFILE = {"txt", "restr.txt",
                                             "TXT Zelk format (*.txt)|*.txt|All Files (*.*)|*.*| |"};
constexpr ExportFileChoice PEAKLISTFILE = {"dat", "newatoms.dat",
                                           "CRYSTALS command file (*.dat)|*.dat|All Files (*.*)|*.*| |"};
constexpr ExportFileChoice POVRAYFILE = {"pov", "DVZ.pov", "POV-ray input file (*.pov)|*.pov|All Files (*.*)|*.*| |"};
// VRML files are .wrl, as the filter and the default name say.
constexpr ExportFileChoice VRMLFILE = {"wrl", "DVZ.wrl", "VRML input file (*.wrl)|*.wrl|All Files (*.*)|*.*| |"};

}  // namespace dvz
