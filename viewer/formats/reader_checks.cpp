/*
 * Messages name the file through notify, and the checks test sizes taken from a file against the
 * file itself before anything large is built from them. AllocateFileGrid chains these steps: the
 * point count is checked against the file size, the large-grid warning follows, and the grid is
 * allocated last.
 */
#include "formats/reader_checks.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "model/notify.h"

namespace dvz {

void ReportMissingFile(const std::filesystem::path& path) {
  notify("File: " + path.string() + " does not exists.");
}

void WarnLargeGrid(const DensityMap& map) {
  // This is only a warning: the grid is still read and allocated.
  if (map.nx > 400 || map.ny > 400 || map.nz > 400)
    notify("Too much large ELD field(in one direction bigger than 400)!\n Program use more memory...\n");
}

void ReportTooManyAtoms() { notify("Error: There are more than 2000 atoms in input file."); }

bool CheckAtomCount(const std::filesystem::path& path, int count, long line) {
  if (count < 0) {
    ReportBadFile(path, "line " + std::to_string(line) + ": the atom count is negative.");
    return false;
  }
  if (count > MAXFILEATOMS) {
    ReportTooManyAtoms();
    return false;
  }
  return true;
}

void ReportBadFile(const std::filesystem::path& path, const std::string& problem) {
  notify("File: " + path.string() + ": " + problem);
}

// The factor 1 − cos²α − cos²β − cos²γ + 2 cosα cosβ cosγ must be positive; e.g. α = β = 10° with
// γ = 100° gives about −1.31, so the cell is refused. Of the angles, only γ is also held within 0
// to 180°.
bool CheckCell(const std::filesystem::path& path, const CrystalStructure& structure) {
  constexpr double DEGREE = 3.14159265358979323846 / 180.0;
  const Vec3& l = structure.cellLengths;
  const Vec3& a = structure.cellAngles;
  const double ca = std::cos(a[0] * DEGREE), cb = std::cos(a[1] * DEGREE), cg = std::cos(a[2] * DEGREE);
  const double volume = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  const bool good = l[0] > 0 && l[1] > 0 && l[2] > 0 && std::isfinite(l[0] * l[1] * l[2]) && a[2] > 0 &&
                    a[2] < 180 && volume > 0;
  if (!good) ReportBadFile(path, "the unit cell has no volume.");
  return good;
}

bool FitsInFile(const std::filesystem::path& path, int64_t count, int64_t bytes) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || count < 0) return false;
  // The size is divided rather than count multiplied by bytes, so no product overflows; e.g. a
  // 1000-byte file holds at most 250 four-byte values. bytes must be positive. An unreadable size
  // or a negative count gives false with no message.
  return count <= static_cast<int64_t>(size) / bytes;
}

bool AllocateFileGrid(const std::filesystem::path& path, DensityMap& map, int64_t bytespervalue) {
  // When any size is zero or negative, the file test is skipped and AllocateGrid alone decides.
  if (map.nx > 0 && map.ny > 0 && map.nz > 0) {
    // Two sizes multiply within 64 bits, the third may not: a product that
    // would overflow is taken as the largest count, which no file holds.
    const int64_t plane = static_cast<int64_t>(map.nx) * map.ny;
    const int64_t points =
        map.nz > std::numeric_limits<int64_t>::max() / plane ? std::numeric_limits<int64_t>::max() : plane * map.nz;
    if (!FitsInFile(path, points, bytespervalue)) {
      ReportBadFile(path, "the grid of " + std::to_string(map.nx) + " x " + std::to_string(map.ny) + " x " +
                              std::to_string(map.nz) + " points is larger than the file.");
      return false;
    }
  }
  WarnLargeGrid(map);
  return map.AllocateGrid();
}

}  // namespace dvz
