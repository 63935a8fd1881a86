#include "data/xplor_map.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "data/density_file_io.h"
#include "data/density_files.h"
#include "data/grid_reflections.h"
#include "driver/base/allocation.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/base/whole_file.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// Lines of a text file with their numbers, counted from 1; a trailing CR
// is dropped.
class NumberedLines {
 public:
  explicit NumberedLines(const std::string& name) : in_(name) {}
  bool isopen() const { return in_.is_open(); }
  // The number counts the line being read, also when it is missing.
  bool next(std::string& line) {
    ++number_;
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool skip(int64_t count) {
    std::string line;
    for (int64_t k = 0; k < count; ++k)
      if (!next(line)) return false;
    return true;
  }
  void rewind() {
    in_.clear();
    in_.seekg(0);
    number_ = 0;
  }
  int number() const { return number_; }
  bool close() {
    in_.close();
    return !in_.fail();
  }

 private:
  std::ifstream in_;
  int number_ = 0;
};

// The number of title lines from line 2; false when it does not read.
bool titlecount(NumberedLines& lines, int& t) {
  std::string line;
  if (!lines.skip(1) || !lines.next(line)) return false;
  int flag = 0;
  t = -1;
  oneint(line, t, flag);
  return flag == 0 && t >= 0;
}

// The grid line after the title: per axis the size n_i, the first index
// s_i and the last e_i. False when a line is missing or the line does not
// hold 3 sdim integers.
struct XplorGrid {
  std::vector<int> n, s, e;
};
bool readgridline(NumberedLines& lines, XplorGrid& g) {
  int t = 0;
  if (!titlecount(lines, t) || !lines.skip(t)) return false;
  std::string line;
  if (!lines.next(line)) return false;
  const int sdim = qx_module.sdim;
  std::vector<int> words(static_cast<size_t>(3 * sdim));
  int flag = 0;
  arrayint(line, words, flag);
  if (flag != 0) return false;
  g.n.resize(sdim);
  g.s.resize(sdim);
  g.e.resize(sdim);
  for (int i = 0; i < sdim; ++i) {
    g.n[i] = words[3 * i];
    g.s[i] = words[3 * i + 1];
    g.e[i] = words[3 * i + 2];
  }
  return true;
}

// The grid of a file, checked before any caller allocates by it: every
// size at least 1, and no more points than the file has characters (each
// value carries its decimal point).
XplorGrid xplorgrid(const std::string& file) {
  NumberedLines lines(file);
  if (!lines.isopen())
    failstop({"Routine ReadXPlor:", "Error! Cannot open density file for reading!", "Input file name: " + file,
              "Stopping."},
             stopreadreference);
  XplorGrid g;
  const bool ok = readgridline(lines, g);
  const int64_t points = ok ? gridpoints(g.n) : -1;
  if (points < 0 || points > filesize(file))
    failstop({"Routine ReadXPlor:", messageformat("(a,i5)", {"Unexpected format of the file " + file + "at line",
                                                             lines.number()})},
             stopreadreference);
  return g;
}

// Values per data line and their field width, learnt from the first data
// line of section 0 (the third line, as older readers did, fails on
// sections of fewer than thirteen values).
bool datalayout(NumberedLines& lines, int& v, int& w) {
  int t = 0;
  std::string line;
  if (!titlecount(lines, t) || !lines.skip(static_cast<int64_t>(t) + 4) || !lines.next(line)) return false;
  const std::string_view data = trimright(line);
  v = static_cast<int>(std::count(data.begin(), data.end(), '.'));
  if (v < 1) return false;
  w = static_cast<int>(data.size()) / v;
  return w >= 1;
}

// One value from a field of the data line: a number and nothing else.
bool readfield(const std::string& line, size_t start, int w, float& value) {
  std::string field = start < line.size() ? line.substr(start, static_cast<size_t>(w)) : std::string();
  int flag = 0;
  onereal(field, value, flag);
  return flag == 0 && trimright(field).empty();
}

// The writing itself; its failures are raised for the entry to handle.
void putxplor(std::span<const float> array, const std::string& name) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  const std::string routine = "Routine WriteXPlor:", fileline = "Output file: " + file;
  const int64_t total = checkedmaparray(array, routine, fileline);
  WholeFile out(file);
  if (!out.is_open())
    writefailure({routine, "Error! Cannot open density file for writing!", fileline}, "",
                 stopwritedensity);

  out << " \n" << fortranformat("(i7)", {1}) << '\n' << trimright(q.title) << '\n';
  std::vector<FortranValue> items;
  if (q.rdim == 2 && q.sdim == 2) {
    // Two dimensions padded to three: one point along c, a cell of 10 A.
    out << fortranformat("(9I8)", {q.nvox[0], 0, q.nvox[0] - 1, q.nvox[1], 0, q.nvox[1] - 1, 1, 0, 0}) << '\n';
    out << fortranformat("(6F12.4)", {q.cell[0], q.cell[1], 10.0f, 90.0f, 90.0f, q.cell[2]}) << '\n';
  } else {
    for (int i = 0; i < q.sdim; ++i) {
      items.emplace_back(q.nvox[i]);
      items.emplace_back(0);
      items.emplace_back(q.nvox[i] - 1);
    }
    out << fortranformat("(" + std::to_string(3 * q.sdim) + "I8)", items) << '\n';
    items.clear();
    for (int i = 0; i < q.ncellpar; ++i) items.emplace_back(q.cell[i]);
    out << fortranformat("(" + std::to_string(q.ncellpar) + "F12.4)", items) << '\n';
  }
  out << "ZYX\n";

  const int64_t m = q.sdim == 1 ? q.nvox[0] : static_cast<int64_t>(q.nvox[0]) * q.nvox[1];
  std::vector<float> section(static_cast<size_t>(m));
  for (int64_t k = 0; k * m < total && out.good(); ++k) {
    out << fortranformat("(i7)", {k}) << '\n';
    items.clear();
    for (int64_t j = 0; j < m; ++j) items.emplace_back(array[static_cast<size_t>(k * m + j)] / q.capvx);
    out << fortranformat("(6e12.5)", items) << '\n';
  }
  const DensityStats st = densitystats(array.first(static_cast<size_t>(total)));
  out << "-9999\n" << fortranformat("(2e12.5)", {st.mean / q.capvx, st.sigma / q.capvx}) << '\n';
  closedensityfile(out, routine, fileline);
  logline("Electron density written to file " + file);
  logline("");
}

}  // namespace

void writexplor(std::span<const float> array, const std::string& name, OnFailure on) {
  guardwrite(on, [&] { putxplor(array, name); });
}

void readxplor(std::span<float> array, const std::string& name, int mode) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  NumberedLines lines(file);
  if (!lines.isopen())
    failstop({"Routine ReadXPlor:", "Error! Cannot open density file for reading!", "Input file name: " + file,
              "Stopping."},
             stopreadreference);
  // Failures before the first section report layer 0.
  int layer = 0;
  auto failread = [&] {
    lines.close();
    failstop({"Routine ReadXPlor:", messageformat("(a,i5)", {"Error reading reference density at layer", layer})},
             stopreadreference);
  };

  int v = 0, w = 0;
  if (!datalayout(lines, v, w)) failread();
  lines.rewind();

  XplorGrid g;
  if (!readgridline(lines, g)) failread();
  const int64_t total = gridpoints(g.n);
  if (total < 0) failread();
  for (int i = 0; i < q.sdim; ++i)
    if (g.s[i] != 0 || g.n[i] != int64_t{g.e[i]} + 1)
      logline(fortranformat("(a,i2,a)", {"Warning, the start or end of the grid in the density along dimension", i + 1,
                                         "does not lie on the borders of the unit cell."}));
  if (total != static_cast<int64_t>(array.size())) wrongarraysize();

  std::string line;
  if (!lines.next(line)) failread();
  float scale = 1.0f;
  if (mode == 0) {
    std::vector<float> cell(static_cast<size_t>(q.ncellpar));
    int flag = 0;
    arrayreal(line, cell, flag);
    if (flag != 0) failread();
    for (int i = 0; i < std::min(q.sdim, q.ncellpar); ++i)
      if (std::abs(cell[i] - q.cell[i]) > 0.0001f)
        logline(fortranformat("(a,i2,a)", {"Warning, cell parameter number", i + 1,
                                           " in the density  is different from what is given in the input file."}));
    scale = cellvolume() / static_cast<float>(total);
  }

  if (!lines.next(line)) failread();
  std::string first10 = line.substr(0, std::min<size_t>(10, line.size()));
  first10.resize(10, ' ');
  if (first10 != "ZYX       ")
    logline(fortranformat("(a,i2,a)", {"Warning, string ZYX expected on line", lines.number(),
                                       " of the density. Instead found " + first10}));

  const int64_t m = q.sdim == 1 ? g.n[0] : static_cast<int64_t>(g.n[0]) * g.n[1];
  for (int64_t k = 0; k * m < total; ++k) {
    layer = static_cast<int>(k + 1);
    int label = 0, flag = 0;
    if (!lines.next(line)) failread();
    const int labelline = lines.number();
    oneint(line, label, flag);
    if (flag != 0) failread();
    if (mode == 0 && label != k) {
      lines.close();
      failstop({messageformat("(a,i5,a)", {"Error, inconsistency in the density on line", labelline, "."}),
                messageformat("(a,i4,a,i4,a)", {"Label of the layer nr.", k, " is", label, "."})},
               stopreadreference);
    }
    for (int64_t j = 0; j < m; j += v) {
      if (!lines.next(line)) failread();
      for (int64_t f = 0; f < v && j + f < m; ++f) {
        float value = 0.0f;
        // a value near the float limit may overflow with the voxel volume
        if (!readfield(line, static_cast<size_t>(f * w), w, value) || !std::isfinite(value * scale)) failread();
        array[static_cast<size_t>(k * m + j + f)] = value * scale;
      }
    }
  }
  if (!lines.close())
    failstop({"Routine ReadXPlor:", "Error! Cannot close density file.", "Input file: " + file}, stopreadreference);
}

void nvoxfromxplor(const std::string& name, std::vector<int>& n) {
  n = xplorgrid(std::string(trimright(name))).n;
}

void readhklfromxplor(int& count) {
  QxModule& q = qx_module;
  const std::string& file = input_module.externreflfile;
  const int sdim = q.sdim;
  auto isorigin = [&](const std::vector<int>& h) { return std::all_of(h.begin(), h.end(), [](int x) { return x == 0; }); };
  if (count == 0) {
    std::vector<int> n(static_cast<size_t>(sdim), 1);
    nvoxfromfile(file, rhotype::xplor, n);
    allocatearray(q.hklrho, gridpoints(n), "hklrho");
    readxplor(q.hklrho, file, 1);
    // intensities are squared amplitudes in single precision everywhere on;
    // negative values mark absent reflections
    if (!std::all_of(q.hklrho.begin(), q.hklrho.end(), [](float v) { return v < 0.0f || std::isfinite(v * v); }))
      stopprogram("Error, the XPLOR reflection grid " + file +
                  " holds an amplitude whose square lies beyond single precision.");
  }

  // Visit the points in file order, first axis fastest, with the indices
  // they stand for.
  const XplorGrid g = xplorgrid(file);
  if (gridpoints(g.n) != static_cast<int64_t>(q.hklrho.size()))
    stopprogram("Error, the XPLOR reflection grid " + file + " changed while it was read.");
  for (int i = 0; i < sdim; ++i) {
    const int64_t first = g.s[i], last = first + g.n[i] - 1;
    if (std::abs(first) >= indexlimit || std::abs(last) >= indexlimit)
      stopprogram("Error, the XPLOR reflection grid " + file + " holds indices of 16777216 or more in magnitude.");
  }
  std::vector<int> k(static_cast<size_t>(sdim), 0), h(static_cast<size_t>(sdim));
  RVector x(static_cast<size_t>(sdim));
  auto sthl = [&](const std::vector<int>& h) {
    for (int i = 0; i < sdim; ++i) x[i] = static_cast<float>(h[i]);
    return sinthl(x);
  };
  ReflectionEntry origin;
  origin.indices.assign(static_cast<size_t>(sdim), 0);
  int entries = 1;
  for (float value : q.hklrho) {
    for (int i = 0; i < sdim; ++i) h[i] = g.s[i] + k[i];
    if (isorigin(h)) {
      origin.obsamp = origin.inputa = value;
    } else if (value >= 0.0f) {
      if (count == 0) {
        // the resolution limits need the metric, which only the fill has:
        // the count holds every reflection of the grid
        ++entries;
      } else if (!withinresolutionlimits(sthl(h))) {
        ++q.droppedbylimits;
      } else {
        if (entries >= static_cast<int>(q.refl.size()))
          stopprogram("Error, more XPLOR grid reflections than counted. Internal error of the program. Please inform "
                      "the autor.");
        ReflectionEntry r;
        r.indices = h;
        r.obsamp = r.inputa = value;
        if (value > 0.0f) ++q.nonzeroread;
        q.refl[static_cast<size_t>(entries)] = std::move(r);
        ++entries;
      }
    }
    for (int i = 0; i < sdim && ++k[i] == g.n[i]; ++i) k[i] = 0;
  }
  if (count == 0) {
    count = entries;
    return;
  }
  if (q.refl.empty())
    stopprogram("Error, no room for the XPLOR grid reflections. Internal error of the program. Please inform the autor.");
  q.refl[0] = std::move(origin);
  count = entries;
  q.hklrho.clear();
  q.hklrho.shrink_to_fit();
}

void readreflfromxplorgrid(int pass) {
  QxModule& q = qx_module;
  if (pass == 1) {
    int count = 0;
    readhklfromxplor(count);
    q.totalf = count;
    return;
  }
  if (q.terminal) std::cout << "  Reading reflections from file " << input_module.externreflfile << "..." << std::endl;
  int count = q.totalf;
  readhklfromxplor(count);
  q.totalallocatedf = q.totalf;
  q.totalf = count;
  q.startf = 0;
  q.endf = q.totalf - 1;
  if (q.terminal) std::cout << "  ...successfully finished." << std::endl;
}

}  // namespace qx
