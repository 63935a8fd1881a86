#include "formats/fou_map.h"

#include <algorithm>
#include <cmath>

#include "formats/reader_checks.h"
#include "formats/text_reader.h"

namespace dvz {

namespace {

constexpr float PI = 3.1415926536f;

// A map file with an identity matrix gives its atoms in Cartesian Angstrom.
constexpr Mat3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

void readaxis(TextReader& in, GridAxis& axis) {
  axis.origin = LeadingFloat(in.ReadLine());
  axis.step = LeadingFloat(in.ReadLine());
  axis.end = LeadingFloat(in.ReadLine());
  axis.extra = LeadingFloat(in.ReadLine());
}

// One value a line; a line that does not start with a finite number (text,
// "nan", a number beyond the float range) is no value of a density map.
bool readvalue(TextReader& in, const std::filesystem::path& path, float& value) {
  const std::string line = in.ReadLine();
  if (in.atend()) {
    ReportBadFile(path, "the file ends inside the map values.");
    return false;
  }
  if (ScanLine(line, "%f", {&value}) != 1) {
    ReportBadFile(path, "line " + std::to_string(in.lineno()) + ": a map value is no number.");
    return false;
  }
  return true;
}

}  // namespace

bool ReadFouMap(const std::filesystem::path& path, CrystalStructure* structure, DensityMap* map) {
  if (structure == nullptr || map == nullptr) return false;
  TextReader in(path);
  if (!in.is_open()) {
    ReportMissingFile(path);
    return false;
  }
  map->mapType = 0;
  in.ReadLine();
  in.ReadLine();
  for (float& m : structure->orthogonalisation) m = LeadingFloat(in.ReadLine());
  for (float& o : structure->origin) o = LeadingFloat(in.ReadLine());
  in.ReadLine();
  for (float& l : structure->cellLengths) l = LeadingFloat(in.ReadLine());
  for (float& a : structure->cellAngles) a = LeadingFloat(in.ReadLine()) / PI * 180.0f;
  in.ReadLine();
  for (GridAxis& axis : map->axes) readaxis(in, axis);
  in.ReadLine();
  map->nx = LeadingInt(in.ReadLine());
  map->ny = LeadingInt(in.ReadLine());
  map->nz = LeadingInt(in.ReadLine());
  if (in.atend()) {
    ReportBadFile(path, "the file ends in its header.");
    return false;
  }
  // A step of 0 (or a step line without a number) along an axis of several
  // points would put them all in one place.
  const int32_t sizes[3] = {map->nx, map->ny, map->nz};
  for (int a = 0; a < 3; ++a)
    if (map->axes[a].step == 0 && sizes[a] > 1) {
      ReportBadFile(path, std::string("the grid step along ") + "xyz"[a] + " is 0.");
      return false;
    }
  // Every value takes a line of at least its line end.
  if (!AllocateFileGrid(path, *map, 1)) return false;

  for (int32_t k = 0; k < map->nz; ++k) {
    in.ReadLine();
    in.ReadLine();
    for (int32_t i = 0; i < map->nx; ++i)
      for (int32_t j = 0; j < map->ny; ++j)
        if (!readvalue(in, path, map->at(i, j, k))) return false;
  }

  in.ReadLine();
  const int atoms = LeadingInt(in.ReadLine());
  if (!CheckAtomCount(path, atoms, in.lineno())) return false;
  const bool cartesian = structure->orthogonalisation == IDENTITY;
  if (atoms > 0) {
    // Lines per atom record: 14 at least.
    const int lines = LeadingInt(in.ReadLine());
    for (int n = 0; n < atoms; ++n) {
      const std::string label = in.ReadLine();
      for (int l = 0; l < 3; ++l) in.ReadLine();
      const float x = LeadingFloat(in.ReadLine());
      const float y = LeadingFloat(in.ReadLine());
      const float z = LeadingFloat(in.ReadLine());
      for (int l = 0; l < 7; ++l) in.ReadLine();
      // A record length beyond the file stops at its end, not after N empty reads.
      for (int l = 14; l < lines && !in.atend(); ++l) in.ReadLine();
      if (in.atend()) {
        ReportBadFile(path, "the file ends inside atom " + std::to_string(n + 1) + ".");
        return false;
      }
      if (cartesian)
        structure->AddAtomToMoleculeCartesian(label, x, y, z, 0);
      else
        structure->AddAtomToMolecule(label, x, y, z, 0);
    }
  }

  if (cartesian) {
    // The orthogonalisation comes from the cell.
    if (!CheckCell(path, *structure)) return false;
    structure->SetSpaceGroup("P1");
    structure->AtomsToFractional();
  } else {
    const Mat3 inverse = Invert3x3(structure->orthogonalisation);
    // A singular matrix (all its lines empty, say) would put every atom and
    // the cell at one point.
    if (!std::all_of(inverse.begin(), inverse.end(), [](float m) { return std::isfinite(m); })) {
      ReportBadFile(path, "the orthogonalisation matrix has no inverse.");
      return false;
    }
    structure->SetSpaceGroupKeepMatrix("P1");
    structure->inverseOrthogonalisation = inverse;
  }
  return true;
}

}  // namespace dvz
