#include "data/ccp4_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include "data/density_file_io.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/base/whole_file.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

constexpr int headerbytes = 1024;
constexpr int recordwords = 258;  // the writer's records: header and symmetry text, then the values
constexpr int32_t machinestamp = 17476;

// What the reader takes from the header, the axes as a, b, c.
struct Ccp4Header {
  bool swapped = false;          // big-endian file
  std::array<int, 3> count{};    // NC, NR, NS: columns, rows, sections
  std::array<int, 3> axis{};     // MAPC, MAPR, MAPS: the cell axis (1..3) of each
  std::array<int, 3> n{};        // points along a, b, c
  int mode = 0;
  std::array<int, 3> start{};
  std::array<int, 3> interval{};  // NX, NY, NZ
  std::array<float, 6> cell{};
  int nsymbt = 0;
};

uint32_t wordat(const unsigned char* p, bool swapped) {
  const uint32_t v = getword(p);
  return swapped ? (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24) : v;
}

// The byte order from the machine stamp (0x44 little-endian, 0x11
// big-endian); a file without a usable stamp is taken in the order in
// which its mode reads as a small number.
bool bigendian(const unsigned char* h) {
  if (h[212] == 0x44) return false;
  if (h[212] == 0x11) return true;
  return wordat(h + 12, false) > 16;
}

// Reads and decodes the header; false when the file is shorter or its axis
// order is no permutation of the three axes.
enum class HeaderStatus { ok, short_file, bad_axes };
HeaderStatus readheader(std::ifstream& in, Ccp4Header& hd) {
  std::array<unsigned char, headerbytes> h{};
  in.read(reinterpret_cast<char*>(h.data()), headerbytes);
  if (in.gcount() != headerbytes) return HeaderStatus::short_file;
  hd.swapped = bigendian(h.data());
  auto word = [&](int k) { return static_cast<int32_t>(wordat(&h[4 * (k - 1)], hd.swapped)); };
  for (int i = 0; i < 3; ++i) {
    hd.count[i] = word(1 + i);
    hd.start[i] = word(5 + i);
    hd.interval[i] = word(8 + i);
    hd.axis[i] = word(17 + i);
  }
  for (int i = 0; i < 6; ++i) hd.cell[i] = std::bit_cast<float>(wordat(&h[4 * (10 + i)], hd.swapped));
  hd.mode = word(4);
  hd.nsymbt = word(24);
  std::array<int, 3> sorted = hd.axis;
  std::sort(sorted.begin(), sorted.end());
  if (sorted != std::array<int, 3>{1, 2, 3}) return HeaderStatus::bad_axes;
  for (int i = 0; i < 3; ++i) hd.n[hd.axis[i] - 1] = hd.count[i];
  return HeaderStatus::ok;
}

// The grid is usable and the file holds every value after the symmetry
// text, at the given bytes per value (values of any mode take at least one).
bool gridinfile(const Ccp4Header& hd, int64_t bytes, int valuebytes) {
  const int64_t total = gridpoints(hd.n);
  return total > 0 && hd.nsymbt >= 0 && bytes >= headerbytes + static_cast<int64_t>(hd.nsymbt) + valuebytes * total;
}

[[noreturn]] void badaxes(const std::string& file) {
  failstop({"Error, the axis order (MAPC, MAPR, MAPS) of the CCP4 map " + file + " is not a permutation of 1, 2, 3."},
           stopreaddensity);
}

// The map has three axes: a density of another dimension stops the reader
// with the routine's lines.
void checkdimension(std::string_view routine, std::string_view label, const std::string& file) {
  const std::string_view limit = dimensionlimit(rhotype::ccp4, qx_module.sdim);
  if (!limit.empty())
    failstop({routine, "Error! " + std::string(limit), std::string(label) + file, "Stopping."}, stopreaddensity);
}

// The writing itself; its failures are raised for the entry to handle.
void putccp4(std::span<const float> array, const std::string& name) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  const std::string routine = "Routine WriteCCP4:", fileline = "File name: " + file;
  if (const std::string_view limit = dimensionlimit(rhotype::ccp4, q.sdim); !limit.empty())
    writefailure({routine, "Error! " + std::string(limit), fileline}, "", stopwritedensity);
  const int64_t total = checkedmaparray(array, routine, fileline);
  const DensityStats st = densitystats(array.first(static_cast<size_t>(total)));

  WholeFile out(file, std::ios::binary);
  if (!out.is_open())
    writefailure({routine, "Error! Cannot open density file for writing!", fileline}, "",
                 "Error during writing of the reference density. Check the log file.");

  std::vector<unsigned char> record(4 * recordwords, 0x20);
  unsigned char* h = record.data();
  auto word = [&](int k) { return h + 4 * (k - 1); };
  std::fill(h, h + headerbytes, 0);
  for (int i = 0; i < 3; ++i) {
    putint(word(1 + i), q.nvox[i]);
    putint(word(5 + i), 0);
    putint(word(8 + i), q.nvox[i]);
    putint(word(17 + i), i + 1);
  }
  putint(word(4), 2);
  for (int i = 0; i < 6; ++i) putreal(word(11 + i), q.cell[i]);
  putreal(word(20), st.min / q.capvx);
  putreal(word(21), st.max / q.capvx);
  putreal(word(22), static_cast<float>(st.mean / q.capvx));
  putint(word(23), 1);
  putint(word(24), 8);
  std::memcpy(word(53), "MAP ", 4);
  putint(word(54), machinestamp);
  putreal(word(55), static_cast<float>(st.sigma / q.capvx));
  putint(word(56), 1);
  std::memset(word(57), ' ', 800);
  const std::string_view label = "CCP4 map generated by Quenlorix";
  std::memcpy(word(57), label.data(), label.size());
  std::memcpy(word(257), "X,Y,Z   ", 8);
  out.write(reinterpret_cast<const char*>(h), static_cast<std::streamsize>(record.size()));

  for (int64_t first = 0; first < total && out.good(); first += recordwords) {
    std::fill(record.begin(), record.end(), 0x20);
    const int64_t count = std::min<int64_t>(recordwords, total - first);
    for (int64_t j = 0; j < count; ++j)
      putreal(&record[static_cast<size_t>(4 * j)], array[static_cast<size_t>(first + j)] / q.capvx);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  closedensityfile(out, routine, fileline);
}

}  // namespace

void writeccp4(std::span<const float> array, const std::string& name, OnFailure on) {
  guardwrite(on, [&] { putccp4(array, name); });
}

void readccp4(std::span<float> array, const std::string& name) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  checkdimension("Routine ReadCCP4:", "Input file name: ", file);
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open())
    failstop({"Routine ReadCCP4:", "Error! Cannot open density file for writing!", "Input file name: " + file,
              "Stopping."},
             stopreadreference);
  auto failread = [&] {
    in.close();
    failstop({"Routine ReadCCP4:", "Error! Cannot read from the density file.", "Input file name: " + file,
              "Stopping."},
             stopreadreference);
  };
  Ccp4Header hd;
  const HeaderStatus status = readheader(in, hd);
  if (status == HeaderStatus::short_file) failread();
  if (status == HeaderStatus::bad_axes) badaxes(file);
  const int64_t total = gridpoints(hd.n);
  if (total < 1) failread();
  if (total != static_cast<int64_t>(array.size())) wrongarraysize();
  if (hd.mode != 2)
    failstop({messageformat("(a,i2,a)", {"Error, the mode of the CCP4 map " + file + " should be 2, and it is", hd.mode, "."})},
             stopreaddensity);
  if (hd.start != std::array<int, 3>{0, 0, 0} || hd.interval != hd.n)
    failstop({"Error, the CCP4 map " + file +
              " does not contain the density in the whole unit cell, or the density is translated."},
             stopreaddensity);
  if (!gridinfile(hd, filesize(file), 4)) failread();
  for (int i = 0; i < q.ncellpar && i < 6; ++i) {
    if (std::abs(hd.cell[i] - q.cell[i]) > 0.0001f) {
      logline("Warning, cell parameters in the density " + file + " are different from what is given in the input file.");
      break;
    }
  }

  // Columns, rows and sections run along the cell axes MAPC, MAPR, MAPS.
  const float scale = cellvolume() / static_cast<float>(total);
  const std::array<int64_t, 3> stride{1, hd.n[0], static_cast<int64_t>(hd.n[0]) * hd.n[1]};
  const int64_t cstep = stride[hd.axis[0] - 1], rstep = stride[hd.axis[1] - 1], sstep = stride[hd.axis[2] - 1];
  std::vector<unsigned char> row(static_cast<size_t>(4) * hd.count[0]);
  in.seekg(headerbytes + static_cast<int64_t>(hd.nsymbt));
  for (int s = 0; s < hd.count[2]; ++s) {
    for (int r = 0; r < hd.count[1]; ++r) {
      in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
      if (in.gcount() != static_cast<std::streamsize>(row.size())) failread();
      for (int c = 0; c < hd.count[0]; ++c) {
        // a value near the float limit may overflow with the voxel volume
        const float v = std::bit_cast<float>(wordat(&row[static_cast<size_t>(4) * c], hd.swapped)) * scale;
        if (!std::isfinite(v)) failread();
        array[static_cast<size_t>(c * cstep + r * rstep + s * sstep)] = v;
      }
    }
  }
  in.close();
  if (in.fail())
    failstop({"Routine ReadCCP4:", "Error! Cannot close the density file.", "Input file name: " + file}, stopreadreference);
}

void nvoxfromccp4(const std::string& name, std::vector<int>& n) {
  const std::string file(trimright(name));
  checkdimension("Routine ReadCCP4:", "Input file: ", file);
  std::ifstream in(file, std::ios::binary);
  Ccp4Header hd;
  const HeaderStatus status = in.is_open() ? readheader(in, hd) : HeaderStatus::short_file;
  if (status == HeaderStatus::bad_axes) badaxes(file);
  if (status != HeaderStatus::ok || !gridinfile(hd, filesize(file), 1))
    failstop({"Routine ReadCCP4:", "Error! Cannot open or read density file!", "Input file: " + file, "Stopping."},
             stopreadreference);
  n.assign(hd.n.begin(), hd.n.end());
}

}  // namespace qx
