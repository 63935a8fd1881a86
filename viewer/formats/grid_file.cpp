#include "formats/grid_file.h"

#include <cmath>

#include "formats/reader_checks.h"
#include "formats/text_reader.h"

namespace dvz {

namespace {

// Reads lines up to and including `marker`; false at the end of the file.
bool skippast(TextReader& in, const std::string& marker) {
  while (true) {
    const std::string line = in.ReadLine();
    if (in.atend()) return false;
    if (line == marker) return true;
  }
}

// Grid points given as reals, cut to integers; a count no grid can have gives 0.
int32_t points(float value) {
  return value >= 0 && value < 1e9f ? static_cast<int32_t>(value) : 0;
}

// The values in file order into consecutive places of the grid; false when
// the file ends first or a token is no number.
bool readvalue(TextReader& in, const std::filesystem::path& path, float& value) {
  const std::optional<float> number = ReadNumberToken(in);
  if (!number) {
    ReportBadFile(path, in.atend() ? "the file ends inside the map values." : "a map value is no number.");
    return false;
  }
  value = *number;
  return true;
}

}  // namespace

bool ReadGridFile(const std::filesystem::path& path, CrystalStructure* structure, DensityMap* map) {
  if (structure == nullptr || map == nullptr) return false;
  std::string first;
  {
    TextReader in(path);
    if (!in.is_open()) {
      ReportMissingFile(path);
      return false;
    }
    first = in.ReadLine();
  }
  if (first == "2DGRDFIL  0" || first == "3DGRDFIL  0") {
    map->mapType = first[0] == '2' ? 2 : 3;
    return ReadXdGrid(path, *structure, *map);
  }
  map->mapType = 1;
  return ReadGsasGrid(path, *structure, *map);
}

bool ReadXdGrid(const std::filesystem::path& path, CrystalStructure& structure, DensityMap& map) {
  TextReader in(path);
  if (!in.is_open() || !skippast(in, "! Gridpoints, Origin, Physical Dimensions")) return false;
  float n[3] = {0, 0, 0}, o[3] = {0, 0, 0}, e[3] = {0, 0, 0};
  // Grid points, origin and physical dimensions: three numbers each, also
  // in a 2D grid.
  for (float* v : {n, o, e})
    if (ScanLine(in.ReadLine(), v == n ? "%f\t%f\t%f" : "%f %f %f", {&v[0], &v[1], &v[2]}) != 3) {
      ReportBadFile(path, "line " + std::to_string(in.lineno()) + ": three numbers expected.");
      return false;
    }
  map.nx = points(n[0]);
  map.ny = points(n[1]);
  map.nz = points(n[2]);
  const bool flat = map.mapType == 2;
  // The grid is placed by its physical lengths: a length of 0 along an axis
  // of several points would put them all in one place.
  const int32_t sizes[3] = {map.nx, map.ny, flat ? 1 : map.nz};
  for (int a = 0; a < 3; ++a)
    if (e[a] == 0 && sizes[a] > 1) {
      ReportBadFile(path, std::string("the physical length along ") + "xyz"[a] + " is 0.");
      return false;
    }
  // Grid step from the physical length; a single point has none.
  auto step = [](float origin, float end, int32_t n) { return n > 1 ? std::fabs(end - origin) / static_cast<float>(n - 1) : 0.0f; };
  map.axes[0] = {o[0], step(o[0], e[0], map.nx), e[0], 1.0f};
  map.axes[1] = {o[1], step(o[1], e[1], map.ny), e[1], 1.0f};
  map.axes[2] = {o[2], flat ? 0.0f : step(o[2], e[2], map.nz), e[2], 1.0f};

  if (!skippast(in, "! Objects")) return false;
  const int objects = LeadingInt(in.ReadLine());
  if (!CheckAtomCount(path, objects, in.lineno())) return false;
  for (int a = 0; a < objects; ++a) {
    std::string name, last;
    float x = 0, y = 0, z = 0;
    const int fields = ScanLine(in.ReadLine(), "%s %f %f %f %s", {&name, &x, &y, &z, &last});
    if (in.atend()) {
      ReportBadFile(path, "the file ends inside object " + std::to_string(a + 1) + ".");
      return false;
    }
    // Not an atom at the origin.
    if (fields < 4) {
      ReportBadFile(path, "line " + std::to_string(in.lineno()) + ": object " + std::to_string(a + 1) +
                              " has no x, y, z.");
      return false;
    }
    structure.AddAtomToMolecule(name, x, y, z, 0);
  }
  if (!skippast(in, "! Values")) return false;

  if (!AllocateFileGrid(path, map, 1)) return false;
  const int32_t sections = flat ? 1 : map.nz;
  for (int32_t k = 0; k < sections; ++k)
    for (int32_t j = 0; j < map.ny; ++j)
      for (int32_t i = 0; i < map.nx; ++i)
        if (!readvalue(in, path, map.at(i, j, k))) return false;

  structure.SetSpaceGroupKeepMatrix("P1");
  structure.wrapIntoCell = false;
  structure.atomsAsGiven = true;
  return true;
}

bool ReadGsasGrid(const std::filesystem::path& path, CrystalStructure& structure, DensityMap& map) {
  TextReader in(path);
  if (!in.is_open()) return false;
  in.ReadLine();
  ScanLine(in.ReadLine(), "%f %f %f %f %f %f",
           {&structure.cellLengths[0], &structure.cellLengths[1], &structure.cellLengths[2],
            &structure.cellAngles[0], &structure.cellAngles[1], &structure.cellAngles[2]});
  map.nx = map.ny = map.nz = 0;
  ScanLine(in.ReadLine(), "%d %d %d", {&map.nx, &map.ny, &map.nz});
  // The points span the cell from 0 to 1 inclusive; mapMatrix places them.
  for (GridAxis& axis : map.axes) axis = {0.0f, 0.1f, 1.0f, 0.1f};
  if (!AllocateFileGrid(path, map, 1)) return false;
  // x outermost, z fastest: the storage order of the grid.
  for (float& value : map.grid)
    if (!readvalue(in, path, value)) return false;

  if (!CheckCell(path, structure)) return false;
  structure.SetSpaceGroup("P1");
  map.mapMatrix = structure.orthogonalisation;
  map.mapInverse = structure.inverseOrthogonalisation;
  return true;
}

}  // namespace dvz
