/*
 * Reads two plain-text formats line by line and appends their contents to a CrystalStructure: atom
 * positions into molecule 0, or cavities. A failure returns false, and atoms read before it stay
 * in the structure.
 */
#include "formats/atom_files.h"

#include "formats/reader_checks.h"
#include "formats/text_reader.h"

namespace dvz {

bool ReadZelkAtoms(const std::filesystem::path& path, CrystalStructure* structure) {
  if (structure == nullptr) return false;
  TextReader in(path);
  if (!in.is_open()) return false;
  // The header ends with its first line that does not hold exactly four of
  // an integer and four reals; the first line's integer counts the atoms.
  int atoms = 0;
  for (bool first = true;; first = false) {
    int number = 0;
    float r[4];
    const int fields = ScanLine(in.ReadLine(), "%d %f %f %f %f", {&number, &r[0], &r[1], &r[2], &r[3]});
    if (in.atend()) return false;
    // Only the first header line sets the count; if it yields no integer, the count stays 0.
    if (first && fields >= 1) atoms = number;
    if (fields != 4) break;
  }
  if (!CheckAtomCount(path, atoms, 1)) return false;
  // The three lines after the header are skipped unread; a file that ends among them fails.
  for (int l = 0; l < 3; ++l) in.ReadLine();
  if (in.atend()) return false;
  for (int n = 0; n < atoms; ++n) {
    std::string label;
    int i1 = 0, i2 = 0;
    float occupancy = 0, x = 0, y = 0, z = 0;
    const int fields = ScanLine(in.ReadLine(), "%s %d %d %f %f %f %f", {&label, &i1, &i2, &occupancy, &x, &y, &z});
    // Each atom takes two lines. The number is taken before the second line is read, so a message
    // names the atom's own line.
    const long line = in.lineno();
    in.ReadLine();
    if (in.atend()) return false;
    // Not an atom at the origin.
    if (fields < 7) {
      ReportBadFile(path, "line " + std::to_string(line) + ": atom " + std::to_string(n + 1) + " has no x, y, z.");
      return false;
    }
    structure->AddAtomToMolecule(label, x, y, z, 0);
  }
  return true;
}

bool ReadCavities(const std::filesystem::path& path, CrystalStructure* structure) {
  if (structure == nullptr) return false;
  TextReader in(path);
  if (!in.is_open()) return false;
  while (true) {
    const std::string line = in.ReadLine();
    if (in.atend()) return true;
    float x = 0, y = 0, z = 0, radius = 0, style = 0;
    std::string name;
    // A line with fewer than x, y, z and radius adds nothing; a missing style or name stays 0 or
    // empty.
    if (ScanLine(line, "%f\t%f %f %f %f %s", {&x, &y, &z, &radius, &style, &name}) >= 4)
      structure->AddCavity(x, y, z, radius, style, name);
  }
}

}  // namespace dvz
