/*
 * Reads a little-endian binary Fourier map whole into memory, finds its header after the
 * zero-padded title record, and copies each section's values out of fixed-length records. The cell
 * and atoms come from the first phase of a text experiment file of 80-column records beside the
 * map. ReadGsasFourierMap sets the order: map sections first, then the experiment file, then
 * ResampleGsasMap. ResampleGsasMap builds the orthogonalisation, bounds the map's eight corners
 * with an axis-aligned box, and fills the viewer's grid by trilinear interpolation through
 * InterpolateGsasMap. Grid indices and fractional coordinates are converted both ways through the
 * msect axis order, so GsasGridToFractional and mapaxes must keep the same permutation.
 */
#include "formats/gsas_fourier_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>

#include "formats/reader_checks.h"
#include "formats/text_reader.h"
#include "model/notify.h"

namespace dvz {

namespace {

constexpr int64_t TITLEBYTES = 136;  // two titles of 66 characters and one word
// Only the first eleven of these words are read; HEADERBYTES serves to require that the whole
// header lies within the file.
constexpr int64_t HEADERBYTES = 56;  // fourteen words
// Most points of the resampled map for one point of the file's map.
constexpr double MAXRESAMPLING = 1000;

// Reads four bytes as a little-endian 32-bit integer whatever the host's byte order; memcpy
// carries the bit pattern into the signed type. There is no bounds test: the header and section
// checks in ReadGsasFourierMap keep every offset + 4 within the vector.
int32_t word(const std::vector<unsigned char>& bytes, int64_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  const uint32_t u = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                     static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  int32_t value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}

// The word's bits are reinterpreted as a float, with no numeric conversion.
float real(const std::vector<unsigned char>& bytes, int64_t offset) {
  const int32_t w = word(bytes, offset);
  float value;
  std::memcpy(&value, &w, sizeof value);
  return value;
}

// Empty when the file cannot be opened or read (a folder opens but cannot be read).
std::optional<std::vector<unsigned char>> readbytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes;
  // The file is read whole in 64 KiB blocks. The last, short block fails the read but still leaves
  // gcount bytes, which the loop condition lets it append before stopping.
  char block[65536];
  // The stream, unlike a buffer iterator, turns a failed read into its bad state.
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
  if (in.bad()) return std::nullopt;
  return bytes;
}

void badmemory(const char* what) { notify(std::string("Error allocating memory for ") + what + ".\n", "WinMain"); }

// One 80-character record and its separator: LF ends it, CR is followed by
// one more byte that is dropped, another byte belongs to the next record.
std::optional<std::string> ReadExpRecord(std::istream& in) {
  // A record is shorter than 80 bytes only at the end of the file and is returned as read; a read
  // of nothing means there are no more records.
  std::string record(80, '\0');
  in.read(record.data(), 80);
  record.resize(static_cast<std::size_t>(in.gcount()));
  if (record.empty()) return std::nullopt;
  const int c = in.get();
  if (c == '\r')
    in.get();
  else if (c != '\n' && c != EOF)
    in.unget();
  // Only the fail bit left by a short read or by the get at the end is cleared. The end bit stays,
  // so the next call reads nothing and returns empty.
  in.clear(in.rdstate() & ~std::ios::failbit);
  return record;
}

// Columns first ... last (1-based) of a record, shorter where the record ends.
std::string columns(const std::string& record, std::size_t first, std::size_t last) {
  // Example: columns(r, 15, 80) of a 20-character record gives its last 6 characters; of a
  // 14-character record it gives the empty string.
  if (record.size() < first) return {};
  return record.substr(first - 1, last - first + 1);
}

// Reads records forward only. Once the stream runs out, ended stays true and every later next() or
// find() returns an empty string, so callers test ended rather than the text.
struct ExpReader {
  std::istream& in;
  bool ended = false;
  std::string next() {
    std::optional<std::string> record = ReadExpRecord(in);
    if (!record) {
      ended = true;
      return {};
    }
    return *record;
  }
  // The first following record whose columns first ... last equal `text`.
  std::string find(std::size_t first, const std::string& text) {
    // Each record read during the search is consumed, so a failed search leaves the reader at the
    // end. For example, find(7, " NATOM") compares columns 7 to 12.
    while (true) {
      std::string record = next();
      if (ended) return {};
      if (columns(record, first, first + text.size() - 1) == text) return record;
    }
  }
};

// Reads one phase from its NATOM record on: the atom count, the lengths from the AB record, the
// angles from ANGLES, then two records per atom from the first AT record, and one record more.
// index counts from 0, and only phase 0 has its count and coordinates checked.
bool readphase(ExpReader& reader, GsasPhaseRecord& phase, int index, const std::filesystem::path& path) {
  const std::string natom = reader.find(7, " NATOM");
  int atoms = 0;
  // Later phases are only counted; an unreadable count there counts none.
  if ((ScanLine(columns(natom, 15, 80), "%d", {&atoms}) != 1 || atoms < 0) && index == 0 && !reader.ended) {
    ReportBadFile(path, "phase 1 has no atom count.");
    return false;
  }
  // When the file ends before the count, atoms stays 0, and phase 0 comes back with no atoms and a
  // zero cell, which GsasPhaseOrthogonalisation then rejects as having no volume.
  atoms = std::max(0, atoms);
  if (atoms > MAXGSASATOMS) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Error: Phase %d has %d atoms.\nCan't handle more than %d atoms.\nRecompile after increasing "
                  "MAXATOMS.\n",
                  index, atoms, MAXGSASATOMS);
    notify(text, "WinMain");
    return false;
  }
  std::string word;
  // The word after the three lengths is read but not used; a missing AB or ANGLES record leaves
  // those values at 0.
  ScanLine(columns(reader.find(7, "AB"), 13, 80), "%f%f%f%s", {&phase.a, &phase.b, &phase.c, &word});
  ScanLine(columns(reader.find(7, "ANGLES"), 13, 80), "%f%f%f", {&phase.alpha, &phase.beta, &phase.gamma});
  std::string first = reader.find(7, "AT");
  // Atoms are taken as consecutive record pairs starting at the first AT record; only the first
  // record of each pair is parsed.
  for (int n = 0; n < atoms; ++n) {
    if (n > 0) first = reader.next();
    reader.next();  // the atom's second record
    // Tested after the second record, so a phase whose last atom lacks either of its records is
    // refused.
    if (reader.ended) {
      ReportBadFile(path, "the file ends inside phase " + std::to_string(index + 1) + ".");
      return false;
    }
    float x = 0, y = 0, z = 0, occupancy = 0;
    // Not an atom at the origin; later phases are only counted.
    if (ScanLine(columns(first, 23, 62), "%f%f%f%f", {&x, &y, &z, &occupancy}) < 3 && index == 0) {
      ReportBadFile(path, "atom " + std::to_string(n + 1) + " of phase " + std::to_string(index + 1) +
                              " has no x, y, z.");
      return false;
    }
    // Columns 23 to 62 hold x, y, z and occupancy; the occupancy is not kept. In later phases,
    // unread coordinates stay 0 and the atom is still stored.
    phase.elementType.push_back(columns(first, 15, 16));
    phase.x.push_back(x);
    phase.y.push_back(y);
    phase.z.push_back(z);
  }
  phase.atomCount = atoms;
  reader.next();  // the record after the atoms is not examined
  return true;
}

}  // namespace

bool ReadGsasExperiment(const std::filesystem::path& mappath, GsasPhaseRecord& phase) {
  phase = {};
  std::filesystem::path path = mappath;
  // Example: map.fob is looked for as map.exp, then as map.EXP.
  path.replace_extension("exp");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    path.replace_extension("EXP");
    in.open(path, std::ios::binary);
  }
  if (!in) {
    notify("Can't find *.exp or *.EXP file", "WinMain");
    return false;
  }
  ExpReader reader{in};
  // Each phase begins at a record with "    PNAM" in columns 5 to 12, and at most MAXGSASPHASES
  // are read. A file with no such record returns true with the phase still zeroed.
  for (int phases = 0; phases < MAXGSASPHASES;) {
    reader.find(5, "    PNAM");
    if (reader.ended) break;
    // Later phases are checked for their size but not kept.
    GsasPhaseRecord read;
    if (!readphase(reader, read, phases, path)) return false;
    if (phases == 0) phase = std::move(read);
    ++phases;
  }
  return true;
}

bool GsasPhaseOrthogonalisation(GsasPhaseRecord& phase) {
  constexpr float RADIAN = 3.1415926536f / 180.0f;
  const float a = phase.a, b = phase.b, c = phase.c;
  const float ca = std::cos(phase.alpha * RADIAN), cb = std::cos(phase.beta * RADIAN);
  const float cg = std::cos(phase.gamma * RADIAN), sg = std::sin(phase.gamma * RADIAN);
  // v2 is the squared cell volume: (abc)² times (1 − cos²α − cos²β − cos²γ + 2 cosα cosβ cosγ).
  // The test !(v2 > 0) also fails NaN, and sg == 0 is refused because the matrix divides by sin γ.
  const float v2 = a * a * b * b * c * c * (1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  if (!(v2 > 0) || !std::isfinite(v2) || sg == 0) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Error: Bad unit cell volume: vol^2 = %f\nUnit cell params have not been read correctly.\nYou can "
                  "still output in ASCII format.\n",
                  static_cast<double>(v2));
    notify(text, "WinMain");
    return false;
  }
  const float v = std::sqrt(v2);
  // Example: a = b = c = 10 Å and all angles 90° give v = 1000, and matrix and inverse are
  // diagonal, to rounding, with 10 and 0.1. The inverse is written out in closed form for this
  // upper-triangular matrix, so the two must change together.
  phase.matrix = {a, b * cg, c * cb, 0, b * sg, c * (ca - cb * cg) / sg, 0, 0, v / (a * b * sg)};
  phase.origin = {0, 0, 0};
  phase.inverse = {1 / a,
                   -cg / (a * sg),
                   b * c * (ca * cg - cb) / (sg * v),
                   0,
                   1 / (b * sg),
                   a * c * (cb * cg - ca) / (sg * v),
                   0,
                   0,
                   a * b * sg / v};
  return true;
}

Vec3 GsasGridToFractional(const GsasPhaseRecord&, const GsasMapHeader& hdr, float column, float row,
                          float section) {
  // Along each map axis the fraction is (index + first index) / divisions; e.g. d1 = 40, s1 = -5
  // and column 9 give 0.1. msect then puts the values on the cell axes: for 1, columns run along
  // y, rows along z and sections along x.
  const float fc = (column + static_cast<float>(hdr.s1)) / static_cast<float>(hdr.d1);
  const float fr = (row + static_cast<float>(hdr.s2)) / static_cast<float>(hdr.d2);
  const float fs = (section + static_cast<float>(hdr.s3)) / static_cast<float>(hdr.d3);
  switch (hdr.msect) {
    case 1:
      return {fs, fc, fr};
    case 2:
      return {fr, fs, fc};
    default:
      return {fc, fr, fs};
  }
}

namespace {

// Column, row and section coordinates of a fractional point.
Vec3 mapaxes(const GsasMapHeader& hdr, const Vec3& f) {
  // This is the inverse of the permutation in GsasGridToFractional.
  switch (hdr.msect) {
    case 1:
      return {f[1], f[2], f[0]};
    case 2:
      return {f[2], f[0], f[1]};
    default:
      return f;
  }
}

}  // namespace

std::array<int32_t, 3> GsasFractionalToCell(const GsasPhaseRecord&, const GsasMapHeader& hdr, const Vec3& f) {
  const Vec3 m = mapaxes(hdr, f);
  const int32_t d[3] = {hdr.d1, hdr.d2, hdr.d3}, s[3] = {hdr.s1, hdr.s2, hdr.s3}, p[3] = {hdr.p1, hdr.p2, hdr.p3};
  std::array<int32_t, 3> cell{};
  for (int a = 0; a < 3; ++a) {
    // Example: d = 40, s = -5 and m = 0.11 give floor(4.4 + 5) = 9. Requiring index < p - 1 keeps
    // index + 1 a grid point too, and a NaN fails index >= 0.
    const float index = std::floor(static_cast<float>(d[a]) * m[a] - static_cast<float>(s[a]));
    // Tested as a real first, so that no far point overflows the integer.
    if (!(index >= 0) || index >= static_cast<float>(p[a] - 1)) return {-1, -1, -1};
    cell[a] = static_cast<int32_t>(index);
  }
  return cell;
}

float InterpolateGsasMap(const GsasPhaseRecord& phase, const GsasMapHeader& hdr,
                         const std::vector<GsasSection>& sections, float x, float y, float z) {
  // The Cartesian point reaches fractional coordinates through the phase's inverse, so
  // GsasPhaseOrthogonalisation must have run first.
  const Vec3 f = multiply(phase.inverse, {x, y, z});
  const auto [i, j, k] = GsasFractionalToCell(phase, hdr, f);
  if (i < 0) return 0;
  const Vec3 m = mapaxes(hdr, f);
  const Vec3 m0 = mapaxes(hdr, GsasGridToFractional(phase, hdr, static_cast<float>(i), static_cast<float>(j),
                                                      static_cast<float>(k)));
  const Vec3 m1 = mapaxes(hdr, GsasGridToFractional(phase, hdr, static_cast<float>(i + 1),
                                                      static_cast<float>(j + 1), static_cast<float>(k + 1)));
  // t lies in [0, 1) within the cell: with the numbers above, the cell's corners are at 0.1 and
  // 0.125, so m = 0.11 gives t = 0.4.
  const float tc = (m[0] - m0[0]) / (m1[0] - m0[0]);
  const float tr = (m[1] - m0[1]) / (m1[1] - m0[1]);
  const float ts = (m[2] - m0[2]) / (m1[2] - m0[2]);
  // Stays within bounds because the header check keeps p1 × p2 ≤ valuesPerSection and the cell
  // test keeps each index + 1 below p.
  auto value = [&](int32_t c, int32_t r, int32_t s) {
    return sections[static_cast<std::size_t>(s)].values[static_cast<std::size_t>(c) +
                                                        static_cast<std::size_t>(hdr.p1) * static_cast<std::size_t>(r)];
  };
  auto lerp = [](float v0, float v1, float t) { return v0 + t * (v1 - v0); };
  // Along the sections, then the rows, then the columns.
  const float v00 = lerp(value(i, j, k), value(i, j, k + 1), ts);
  const float v10 = lerp(value(i + 1, j, k), value(i + 1, j, k + 1), ts);
  const float v01 = lerp(value(i, j + 1, k), value(i, j + 1, k + 1), ts);
  const float v11 = lerp(value(i + 1, j + 1, k), value(i + 1, j + 1, k + 1), ts);
  return lerp(lerp(v00, v01, tr), lerp(v10, v11, tr), tc);
}

// The map fills a parallelepiped in Cartesian space, and the box is the axis-aligned hull of its
// eight corner grid points. Bits 0, 1 and 2 of corner choose the far end of the columns, rows and
// sections, and the first corner replaces the ±10,000,000 start values.
GsasBoundingBox GsasMapBoundingBox(const GsasPhaseRecord& phase, const GsasMapHeader& hdr) {
  GsasBoundingBox box;
  box.minimum = {10000000, 10000000, 10000000};
  box.maximum = {-10000000, -10000000, -10000000};
  for (int corner = 0; corner < 8; ++corner) {
    const float c = (corner & 1) ? static_cast<float>(hdr.p1 - 1) : 0.0f;
    const float r = (corner & 2) ? static_cast<float>(hdr.p2 - 1) : 0.0f;
    const float s = (corner & 4) ? static_cast<float>(hdr.p3 - 1) : 0.0f;
    const Vec3 point = multiply(phase.matrix, GsasGridToFractional(phase, hdr, c, r, s));
    for (int a = 0; a < 3; ++a) {
      box.minimum[a] = std::min(box.minimum[a], point[a]);
      box.maximum[a] = std::max(box.maximum[a], point[a]);
    }
  }
  // The divisions in file order, whatever axis they belong to.
  box.step = {phase.a / static_cast<float>(hdr.d1), phase.b / static_cast<float>(hdr.d2),
              phase.c / static_cast<float>(hdr.d3)};
  return box;
}

bool ResampleGsasMap(GsasPhaseRecord& phase, const GsasMapHeader& hdr, const std::vector<GsasSection>& sections,
                     CrystalStructure& structure, DensityMap& map) {
  map.mapType = 0;
  if (!GsasPhaseOrthogonalisation(phase)) return false;
  const GsasBoundingBox box = GsasMapBoundingBox(phase, hdr);
  structure.orthogonalisation = phase.matrix;
  structure.origin = phase.origin;
  structure.cellLengths = {phase.a, phase.b, phase.c};
  structure.cellAngles = {phase.alpha, phase.beta, phase.gamma};

  int32_t size[3];
  for (int a = 0; a < 3; ++a) {
    // Each axis has n = ceil(span / step) points starting at the minimum; e.g. a 10 Å span at 0.25
    // Å gives 40. Writing the test as !(…) also refuses a NaN.
    map.axes[a] = {box.minimum[a], box.step[a], box.maximum[a], 1.0f};
    const float n = std::ceil((box.maximum[a] - box.minimum[a]) / box.step[a]);
    if (!(n >= 0 && n < 1e7f)) {
      notify("Bad size of the resampled Fourier map.\n", "WinMain");
      return false;
    }
    size[a] = static_cast<int32_t>(n);
  }
  // Each axis is counted in its own step, rounded up: divisions that do not
  // belong to the cell axes (d1 a million times d3, say) ask for far more
  // points than the map holds. A true resampling stays within a small
  // multiple of the map's own points; a thin slab of an oblique cell reaches
  // a few hundred times.
  const double points = static_cast<double>(size[0]) * size[1] * size[2];
  // Example: a 20 × 20 × 20 map allows at most 8,000,000 resampled points.
  if (points > MAXRESAMPLING * static_cast<double>(hdr.p1) * hdr.p2 * hdr.p3) {
    notify("Bad size of the resampled Fourier map.\n", "WinMain");
    return false;
  }
  map.nx = size[0];
  map.ny = size[1];
  map.nz = size[2];
  WarnLargeGrid(map);
  if (!map.AllocateGrid()) return false;

  // Coordinates advance by adding the step, with y in the innermost loop. Points outside the
  // file's map get 0 from InterpolateGsasMap.
  float z = box.minimum[2];
  for (int32_t k = 0; k < map.nz; ++k) {
    float x = box.minimum[0];
    for (int32_t i = 0; i < map.nx; ++i) {
      float y = box.minimum[1];
      for (int32_t j = 0; j < map.ny; ++j) {
        map.at(i, j, k) = InterpolateGsasMap(phase, hdr, sections, x, y, z);
        y += box.step[1];
      }
      x += box.step[0];
    }
    z += box.step[2];
  }
  // The atoms keep the fractional coordinates from the experiment file and all go to molecule 0.
  for (int32_t n = 0; n < phase.atomCount; ++n) {
    const auto at = static_cast<std::size_t>(n);
    structure.AddAtomToMolecule(phase.elementType[at], phase.x[at], phase.y[at], phase.z[at], 0);
  }
  return true;
}

bool ReadGsasFourierMap(const std::filesystem::path& path, CrystalStructure* structure, DensityMap* map) {
  // Null pointers give false without any message.
  if (structure == nullptr || map == nullptr) return false;
  map->mapType = 4;
  const std::optional<std::vector<unsigned char>> file = readbytes(path);
  if (!file) {
    ReportMissingFile(path);
    return false;
  }
  const std::vector<unsigned char>& bytes = *file;
  const auto size = static_cast<int64_t>(bytes.size());

  // Record 1 is padded with zero words; its length is where the header starts.
  int64_t record = TITLEBYTES;
  while (record + 4 <= size && word(bytes, record) == 0) record += 4;
  // Example: titles in bytes 0 to 135 followed by zero words up to byte 199 put the header at 200,
  // so every record is 200 bytes long. A file with only zero words after the titles fails here.
  if (record + HEADERBYTES > size) {
    ReportBadFile(path, "no map header.");
    return false;
  }
  GsasMapHeader hdr;
  int32_t* fields[] = {&hdr.d1, &hdr.d2, &hdr.d3, &hdr.s1, &hdr.s2, &hdr.s3,
                       &hdr.p1, &hdr.p2, &hdr.p3, &hdr.msect, &hdr.valuesPerSection};
  // Eleven of the fourteen header words are read, in this order; the last three are skipped.
  for (int f = 0; f < 11; ++f) *fields[f] = word(bytes, record + 4 * f);
  if (hdr.msect < 1 || hdr.msect > 3) {
    notify(
        "Bad msect value, hdr.msect. Should be 1, 2 or 3.\n Are you sure that the map file was\n created on this "
        "machine?",
        "WinMain");
    return false;
  }
  // p ≥ 2 gives each axis at least one grid cell to interpolate in. p1 × p2 is formed in 64 bits
  // so it cannot overflow before the comparison.
  if (hdr.d1 <= 0 || hdr.d2 <= 0 || hdr.d3 <= 0 || hdr.p1 < 2 || hdr.p2 < 2 || hdr.p3 < 2 ||
      static_cast<int64_t>(hdr.p1) * hdr.p2 > hdr.valuesPerSection) {
    ReportBadFile(path, "bad grid in the map header.");
    return false;
  }
  // A section, its values plus two trailer words, takes whole records. With L = 200 and 400
  // values, 1608 bytes take 1608 / 200 + 1 = 9 records, a stride of 1800 bytes.
  const int64_t sectionbytes = 4 * static_cast<int64_t>(hdr.valuesPerSection) + 8;
  const int64_t records = sectionbytes > record ? sectionbytes / record + 1 : 1;
  // The last section, at 2L + (p3 - 1) R L, must end inside the file; tested
  // by division, since p3 R L of a damaged header may not fit in 64 bits.
  const int64_t room = size - 2 * record - sectionbytes;
  // This bound also keeps every word() read below within the vector, since each section then ends
  // at or before the file's end.
  if (room < 0 || hdr.p3 - 1 > room / (records * record)) {
    ReportBadFile(path, "the file ends before section " + std::to_string(hdr.p3) + ".");
    return false;
  }

  std::vector<GsasSection> sections;
  try {
    sections.resize(static_cast<std::size_t>(hdr.p3));
  } catch (const std::bad_alloc&) {
    badmemory("Fourier data");
    return false;
  }
  for (int32_t k = 0; k < hdr.p3; ++k) {
    // k is widened to 64 bits through records, so the offset cannot overflow.
    const int64_t start = 2 * record + k * records * record;
    GsasSection& section = sections[static_cast<std::size_t>(k)];
    try {
      section.values.resize(static_cast<std::size_t>(hdr.valuesPerSection));
    } catch (const std::bad_alloc&) {
      badmemory("Fourier sections");
      return false;
    }
    for (int32_t v = 0; v < hdr.valuesPerSection; ++v) {
      const float value = real(bytes, start + 4 * static_cast<int64_t>(v));
      // Infinities and NaN are refused, so interpolation only ever mixes finite numbers.
      if (!std::isfinite(value)) {
        ReportBadFile(path, "section " + std::to_string(k + 1) + " holds a value that is no number.");
        return false;
      }
      section.values[static_cast<std::size_t>(v)] = value;
    }
    section.trailer[0] = real(bytes, start + sectionbytes - 8);
    section.trailer[1] = real(bytes, start + sectionbytes - 4);
  }

  GsasPhaseRecord phase;
  // The experiment file is opened only after the whole map has been read and checked.
  if (!ReadGsasExperiment(path, phase)) return false;
  if (!ResampleGsasMap(phase, hdr, sections, *structure, *map)) return false;
  // The space group becomes P1 while the orthogonalisation set by ResampleGsasMap is kept, and the
  // inverse is computed from that matrix.
  structure->SetSpaceGroupKeepMatrix("P1");
  structure->inverseOrthogonalisation = Invert3x3(structure->orthogonalisation);
  return true;
}

}  // namespace dvz
