// Helpers of the reader, data-engine and settings tests: the map fixtures
// written by tests/oracles/write_viewer_maps.py, the shipped settings folder,
// reading a whole file, a value changed in a settings file, a scratch folder,
// and writing small files in a test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dvztest {

inline std::filesystem::path mapfixture(const std::string& name) {
  return std::filesystem::path(QX_TEST_DATA) / "viewer" / "maps" / name;
}

// The viewer's shipped settings and scene heads (viewer/share).
inline std::filesystem::path viewershare() {
  return std::filesystem::path(QX_TEST_DATA) / ".." / ".." / "viewer" / "share";
}

// The bytes of a file; empty when it cannot be read.
inline std::string readtext(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A settings file's text (lines of a key, tabs and a value) with the value
// of the key's line replaced; unchanged without such a line.
inline std::string withvalue(std::string text, const std::string& key, const std::string& value) {
  const std::size_t line = text.find("\n" + key + "\t");
  if (line == std::string::npos) return text;
  const std::size_t start = text.find_first_not_of('\t', line + 1 + key.size());
  return text.replace(start, text.find('\n', start) - start, value);
}

// The value of grid point (i, j, k) in the .fou, XD and GSAS text grids.
inline float gridvalue(int i, int j, int k) { return 100.0f * i + 10.0f * j + k + 0.5f; }

// The lines of expected.txt that start with `key`, split into words.
inline std::vector<std::vector<std::string>> expected(const std::string& key) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(mapfixture("expected.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty() && row[0] == key) rows.push_back(row);
  }
  return rows;
}

// A .fou file of a 2 x 2 x 1 map on a 2 A cubic cell (matrix 2 I), values
// 1 to 4, with the given atom lines appended; the matrix lines, the size
// lines and the section lines (two skipped lines and the values) can be
// replaced.
inline std::string foufile(const std::string& atoms, const std::string& matrix = "2\n0\n0\n0\n2\n0\n0\n0\n2\n",
                           const std::string& sizes = "2\n2\n1\n", const std::string& section = "s\ns\n1\n2\n3\n4\n") {
  std::string text = "t\nt\n" + matrix + "0\n0\n0\nc\n2\n2\n2\n1.5707963268\n1.5707963268\n1.5707963268\na\n";
  for (int a = 0; a < 3; ++a) text += "0\n1\n1\n0\n";
  return text + "s\n" + sizes + section + atoms;
}

// The largest structure a .fou holds: 2000 carbon atoms in P1, 1.5 Angstrom
// apart on a 10 x 10 x 20 lattice in a 15 x 15 x 30 cell, with 5500 bonds
// between nearest neighbours.
inline std::string latticefou() {
  std::string atoms = "atoms\n2000\n14\n";
  for (int n = 0; n < 2000; ++n) {
    atoms += "C" + std::to_string(n + 1) + "\n6\n1\n0\n";
    for (float x : {0.05f + 0.1f * static_cast<float>(n % 10), 0.05f + 0.1f * static_cast<float>(n / 10 % 10),
                    0.025f + 0.05f * static_cast<float>(n / 100)})
      atoms += std::to_string(x) + "\n";
    atoms += "0\n0\n0\n0\n0\n0\n0\n";
  }
  return foufile(atoms, "15\n0\n0\n0\n15\n0\n0\n0\n30\n");
}

// A .fou file that reads but whose structure does not fill the cell: 200
// carbon atoms in a 10 A cubic cell, 100 at (0.30, 0.30, 0.30) and 100 at
// (0.45, 0.30, 0.30), 1.5 A apart, so that its one molecule holds 10000
// bonds, beyond the 8000 that a molecule keeps. In atom mode it fills.
inline std::string overbondedfou() {
  std::string atoms = "atoms\n200\n14\n";
  for (int n = 0; n < 200; ++n)
    atoms += "C" + std::to_string(n + 1) + "\n6\n1\nx\n" + (n < 100 ? "0.30" : "0.45") + "\n0.30\n0.30\n0\n0\n0\n0\n0\n0\n0\n";
  return foufile(atoms, "10\n0\n0\n0\n10\n0\n0\n0\n10\n");
}

// A fresh folder under the build tree, removed with the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : path(std::filesystem::path(QX_BINARY_DIR) / "scratch" / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }
  std::string read(const std::string& name) const { return readtext(path / name); }
  std::filesystem::path path;
};

}  // namespace dvztest
