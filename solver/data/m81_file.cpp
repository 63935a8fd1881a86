/*
 * Reads and writes density in the m81 layout. A file holds a header record of 35 32-bit words, one
 * record per section with the nvox[0]*nvox[1] points of an a-b plane, and a final record with the
 * largest and smallest value. All records share the length 4*max(P,35) bytes, so sections are
 * reached by seeking past the header. writezelk runs putzelk under guardwrite, which applies the
 * failure choice. readzelk and nvoxfromzelk check the header against sdim and the file size before
 * using its counts. Files hold plain densities: writing divides by capvx, and reading multiplies
 * by cell volume over grid points.
 */
#include "data/m81_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "data/density_file_io.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/base/whole_file.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Header length in words, and also the minimum record length, so sections of fewer than 35 points
// are padded.
constexpr int headerwords = 35;
// Header slots for axes; axes beyond sdim are written as size 1 and must read back as 1.
constexpr int maxaxes = 6;

// Word offsets (0-based) of the header.
constexpr int wsizes = 0;
constexpr int wpoints = 6;
constexpr int wsections = 7;
// Two words per axis, start then end, so the limits fill words 8..19.
constexpr int wlimits = 8;
// One step word per axis, words 20..25; the axis order follows at 26..31.
constexpr int wsteps = 20;
constexpr int worder = 26;
// Set to 1 when rdim < sdim.
constexpr int wmodulated = 34;

// A 10x10 section needs max(100, 35) words, which is 400 bytes; a 5x5 section still takes 35
// words, which is 140 bytes.
int64_t recordbytes(int64_t points) { return 4 * std::max<int64_t>(points, headerwords); }

// The job's dimension fits the header's axes; otherwise the sentence that
// says which it holds.
std::string_view dimensionfault() { return dimensionlimit(rhotype::zelk, qx_module.sdim); }
bool supporteddimension() { return dimensionfault().empty(); }

// A header that describes a grid this reader can take: sizes of at least 1,
// the axes beyond sdim of size 1, points per section and sections in
// agreement with the sizes, and a file long enough for every section.
bool headerconsistent(const std::array<unsigned char, 4 * headerwords>& h, int64_t bytes) {
  std::array<int, maxaxes> n{};
  for (int i = 0; i < maxaxes; ++i) n[i] = getint(&h[4 * (wsizes + i)]);
  // A negative total from gridpoints is treated as a rejected header.
  const int64_t total = gridpoints(n);
  if (total < 0) return false;
  for (int i = qx_module.sdim; i < maxaxes; ++i)
    if (n[i] != 1) return false;
  // Example: 10x10x20 gives points 100 and sections 20. The file must then hold 400 x 21 = 8400
  // bytes, the header plus every section; the extremes record is not required.
  const int64_t points = static_cast<int64_t>(n[0]) * n[1];
  if (getint(&h[4 * wpoints]) != points || getint(&h[4 * wsections]) != total / points) return false;
  return bytes >= recordbytes(points) * (total / points + 1);
}

// Reads the header record; false when the file is shorter.
bool readheader(std::ifstream& in, std::array<unsigned char, 4 * headerwords>& h) {
  in.read(reinterpret_cast<char*>(h.data()), static_cast<std::streamsize>(h.size()));
  return static_cast<size_t>(in.gcount()) == h.size();
}

// The writing itself; its failures are raised for the entry to handle.
void putzelk(std::span<const float> array, const std::string& name) {
  const QxModule& q = qx_module;
  const std::string_view file = trimright(name);
  const std::string routine = "Routine WriteZelk:", fileline = "Output file: " + std::string(file);
  if (!supporteddimension())
    writefailure({routine, "Error! " + std::string(dimensionfault()), fileline}, "", stopwritedensity);
  // Sections follow from the checked grid total: total / points.
  const int64_t total = checkedmaparray(array, routine, fileline);
  const int64_t points = static_cast<int64_t>(q.nvox[0]) * q.nvox[1];
  const int64_t sections = total / points;
  const int64_t reclen = recordbytes(points);

  WholeFile out(std::string(file), std::ios::binary);
  if (!out.is_open())
    writefailure(
        {"Routine WriteZelk:", "Error! Cannot open density file for writing!", "Output file: " + std::string(file)}, "",
        stopwritedensity);

  std::vector<unsigned char> record(static_cast<size_t>(reclen));
  auto writerecord = [&] {
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    if (!out.good()) densitywritefault(routine, fileline);
  };

  // Header: the sizes, and for every axis the cell borders and the step;
  // axes beyond sdim have one point.
  std::fill(record.begin(), record.end(), 0x20);
  unsigned char* h = record.data();
  for (int i = 0; i < maxaxes; ++i) {
    const bool used = i < q.sdim;
    const int n = used ? q.nvox[i] : 1;
    putint(h + 4 * (wsizes + i), n);
    putreal(h + 4 * (wlimits + 2 * i), 0.0f);
    putreal(h + 4 * (wlimits + 2 * i + 1), used ? static_cast<float>(n - 1) / static_cast<float>(n) : 0.0f);
    putreal(h + 4 * (wsteps + i), used ? 1.0f / static_cast<float>(n) : 1.0f);
    putint(h + 4 * (worder + i), i + 1);
  }
  putint(h + 4 * wpoints, static_cast<int32_t>(points));
  putint(h + 4 * wsections, static_cast<int32_t>(sections));
  putint(h + 4 * 32, 4);
  putint(h + 4 * 33, 1);
  // Marks the density as modulated when rdim < sdim.
  putint(h + 4 * wmodulated, q.rdim < q.sdim ? 1 : 0);
  writerecord();

  // The extremes start from +-100000, as the file's readers expect.
  float largest = -100000.0f;
  float smallest = 100000.0f;
  std::fill(record.begin(), record.end(), 0x20);
  for (int64_t k = 0; k < sections; ++k) {
    for (int64_t j = 0; j < points; ++j) {
      // Stored values are density times voxel volume; dividing by capvx writes the density.
      const float v = array[static_cast<size_t>(k * points + j)] / q.capvx;
      largest = std::max(largest, v);
      smallest = std::min(smallest, v);
      putreal(&record[static_cast<size_t>(4 * j)], v);
    }
    writerecord();
  }
  // Closing record: largest, then smallest, then filler.
  std::fill(record.begin(), record.end(), 0x20);
  putreal(&record[0], largest);
  putreal(&record[4], smallest);
  writerecord();
  closedensityfile(out, routine, fileline);
  logline("Electron density written to file " + std::string(file) + ".");
  logline("");
}

}  // namespace

// on decides whether a failure inside putzelk stops the job or is raised from here.
void writezelk(std::span<const float> array, const std::string& name, OnFailure on) {
  guardwrite(on, [&] { putzelk(array, name); });
}

void readzelk(std::span<float> array, const std::string& name) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open())
    failstop({"Routine ReadZelk:", "Error! Cannot open density file for reading!", "Input file: " + file, "Stopping."},
             stopreadreference);
  auto failread = [&] {
    in.close();
    failstop({"Routine ReadZelk:", "Error! Cannot read from the density file.", "Input file: " + file},
             stopreadreference);
  };
  std::array<unsigned char, 4 * headerwords> h{};
  // Any failed check goes through failread, which closes the stream and stops.
  if (!supporteddimension() || !readheader(in, h) || !headerconsistent(h, filesize(file))) failread();

  int64_t total = 1;
  // Only the first sdim sizes multiply; the header check has already required the rest to be 1.
  for (int i = 0; i < q.sdim; ++i) total *= getint(&h[4 * (wsizes + i)]);
  if (total != static_cast<int64_t>(array.size())) wrongarraysize();
  // Voxel volume of the file's grid: a cell of 1000 on 10x10x10 points gives 1 per point.
  const float scale = cellvolume() / static_cast<float>(total);

  for (int i = 0; i < q.sdim; ++i) {
    const int n = getint(&h[4 * (wsizes + i)]);
    const float start = getreal(&h[4 * (wlimits + 2 * i)]);
    const float end = getreal(&h[4 * (wlimits + 2 * i + 1)]);
    // Written as !(... <= tol) so a NaN limit also warns. These are warnings only: the data are
    // still read as a grid on the whole cell.
    if (!(std::abs(start) <= 1e-5f) || !(std::abs(end - static_cast<float>(n - 1) / static_cast<float>(n)) <= 1e-4f))
      logline(fortranformat("(a,i2,a)", {"Warning, the start or end of the grid in the density " + file +
                                             " along dimension",
                                         i + 1, "does not lie on the borders of the unit cell."}));
  }
  for (int i = 0; i < q.sdim; ++i) {
    if (getint(&h[4 * (worder + i)]) != i + 1) {
      logline("Warning, the order of axes in the density" + file + " is not 123...");
      break;
    }
  }

  // The record length of the sections is that of the header: P from word 7.
  const int64_t points = getint(&h[4 * wpoints]);
  const int64_t reclen = recordbytes(points);
  std::vector<unsigned char> record(static_cast<size_t>(reclen));
  // Skips the header record; sections start at one record length.
  in.seekg(reclen);
  for (int64_t off = 0; off < total; off += points) {
    in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(reclen));
    if (in.gcount() != reclen) failread();
    for (int64_t j = 0; j < points; ++j) {
      // a value near the float limit may overflow with the voxel volume
      const float v = getreal(&record[static_cast<size_t>(4 * j)]) * scale;
      // A value that overflows after scaling stops the read instead of entering the map.
      if (!std::isfinite(v)) failread();
      array[static_cast<size_t>(off + j)] = v;
    }
  }
  in.close();
  if (in.fail())
    failstop({"Routine ReadZelk:", "Error! Cannot close the density file.", "Input file: " + file},
             stopreadreference);
}

// Reads only the header, after the same checks as readzelk, and resizes n to sdim.
void nvoxfromzelk(const std::string& name, std::vector<int>& n) {
  const std::string file(trimright(name));
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 4 * headerwords> h{};
  if (!supporteddimension() || !in.is_open() || !readheader(in, h) || !headerconsistent(h, filesize(file)))
    failstop({"Routine ReadZelk:", "Error! Cannot open or read density file!", "Input file: " + file, "Stopping."},
             stopreadreference);
  n.resize(static_cast<size_t>(qx_module.sdim));
  for (int i = 0; i < qx_module.sdim; ++i) n[static_cast<size_t>(i)] = getint(&h[4 * (wsizes + i)]);
}

}  // namespace qx
