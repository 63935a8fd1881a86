/*
 * Writes one text line per bond and per bond angle of each generated molecule, turning each label
 * into a single blank-free field so every line keeps its field count.
 */
#include "formats/restraints_export.h"

#include "formats/text_writer.h"

namespace dvz {

std::string RestraintField(const std::string& label) {
  if (label.empty()) return "_";
  std::string field = label;
  for (char& c : field) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes up to space and DEL become '_', and bytes above 127 are kept; e.g. "C 1" gives "C_1".
    if (u <= ' ' || u == 0x7f) c = '_';
  }
  return field;
}

bool WriteZelkRestraints(const std::filesystem::path& path, const CrystalStructure& structure) {
  TextWriter out(path);
  if (!out.is_open()) return false;
  for (const auto& molecule : structure.generatedMolecules) {
    // Tight sigmas: the geometry found in the map is to be kept.
    for (const Bond& bond : molecule->bonds)
      out.print("distfix %.3f 0.001 %s %s\n", static_cast<double>(bond.length), RestraintField(bond.first.label).c_str(),
                RestraintField(bond.second.label).c_str());
    for (const BondAngle& angle : molecule->angles)
      out.print("anglefix %.3f 0.01 %s %s %s\n", static_cast<double>(angle.angle),
                RestraintField(angle.first.label).c_str(), RestraintField(angle.middle.label).c_str(),
                RestraintField(angle.last.label).c_str());
  }
  // Lengths and angles are written with three decimals, and the result here is that of closing the
  // writer.
  return out.close();
}

}  // namespace dvz
