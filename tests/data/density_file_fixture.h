// Helpers of the density-file tests: a job on a given grid and cell with a
// density of known values, working reflections, a scratch folder with the
// job's log (and the working folder set to it), whole files, and the stop
// of a reader or writer with its log.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"

namespace densfix {

namespace fs = std::filesystem;

// Volume of a cell from its six parameters (degrees).
inline float cellvolume(const std::vector<float>& p) {
  const double d = std::numbers::pi / 180.0;
  const double ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d);
  return static_cast<float>(p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
}

// A density whose value at voxel x is known without any file: smooth, of
// both signs, and different along every axis (so a transposed or shifted
// read shows).
inline float knowndensity(const std::vector<int>& x, const std::vector<int>& n) {
  double v = 0.1;
  for (size_t i = 0; i < x.size(); ++i) {
    const double f = static_cast<double>(x[i]) / n[i];
    v += std::sin(2 * std::numbers::pi * (f + 0.1 * static_cast<double>(i))) / static_cast<double>(i + 1) +
         0.05 * static_cast<double>(i + 1) * f;
  }
  return static_cast<float>(v);
}

// A job in three dimensions (or sdim = n.size(), real dimension rdim) on the
// grid n with the cell params (lengths, angles; the volume is appended),
// and rho filled with knowndensity times the voxel volume.
inline void setjob(const std::vector<int>& n, const std::vector<float>& params, float volume, int rdim) {
  qx::resetrunstate();
  auto& q = qx::qx_module;
  q.sdim = static_cast<int>(n.size());
  q.rdim = rdim;
  q.ncellpar = rdim * (rdim + 1) / 2;
  q.cell = params;
  q.cell.push_back(volume);
  q.title = "density file test";
  qx::setvoxeldivision(n);
  q.capvx = volume / static_cast<float>(q.nvoxtot);
  q.rho.assign(static_cast<size_t>(q.nvoxtot), 0.0f);
  std::vector<int> x(n.size());
  for (int off = 0; off < q.nvoxtot; ++off) {
    qx::coordinates(off, x);
    q.rho[static_cast<size_t>(off)] = knowndensity(x, n) * q.capvx;
  }
}

inline void setjob3d(const std::vector<int>& n, const std::vector<float>& params = {7.5f, 8.25f, 9.5f, 90.0f, 101.5f, 90.0f}) {
  setjob(n, params, cellvolume(params), 3);
}

// A scratch folder named after the running test, with the job's log open
// in it (rewritten).
inline fs::path scratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) / (std::string("qxmaps_") + info->test_suite_name() + "_" + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  qx::openlog((dir / "job.qxlog").string(), true);
  return dir;
}

inline std::string readfile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A working reflection with its place in the structure-factor grid and its
// current amplitude, A and B (as the lists store them).
inline qx::ReflectionEntry entry(std::vector<int> h, int position, float amp, float a, float b) {
  qx::ReflectionEntry r;
  r.indices = std::move(h);
  r.position = position;
  r.curramp = amp;
  r.curra = a;
  r.currb = b;
  return r;
}

// Runs the test body in its scratch folder: fallback names and the
// viewer's map are made in the working directory.
class InScratch {
 public:
  explicit InScratch(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InScratch() { fs::current_path(old_); }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  fs::path old_;
};

// The lines of a text, without their line ends.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline void writefile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The log so far (closed and reopened for appending).
inline std::string logtext() {
  const std::string name = qx::logfile();
  qx::closelog();
  std::string text = readfile(name);
  qx::openlog(name, false);
  return text;
}

// Runs f, which must stop the job with the message stop; returns the log,
// which then holds the failure block.
inline std::string stoplog(const std::function<void()>& f, const std::string& stop) {
  const std::string name = qx::logfile();
  std::string message = "(no stop)";
  ::testing::internal::CaptureStdout();
  try {
    f();
  } catch (const qx::StopProgram& e) {
    message = e.what();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(message, stop);
  qx::closelog();
  std::string text = readfile(name);
  qx::openlog(name, false);
  return text;
}

// Largest difference between array and knowndensity times the voxel volume
// of the grid n, in density units; relative to the value when asked (for
// text files with five significant digits).
inline double maxdeviation(std::span<const float> array, const std::vector<int>& n, float volume,
                           bool relative = false) {
  int64_t total = 1;
  for (int ni : n) total *= ni;
  const double capvx = volume / static_cast<double>(total);
  std::vector<int> x(n.size());
  double dev = 0.0;
  for (int64_t off = 0; off < total; ++off) {
    int64_t r = off;
    for (size_t i = 0; i < n.size(); ++i) {
      x[i] = static_cast<int>(r % n[i]);
      r /= n[i];
    }
    const double expected = knowndensity(x, n);
    const double d = std::abs(array[static_cast<size_t>(off)] / capvx - expected);
    dev = std::max(dev, relative ? d / std::max(std::abs(expected), 1e-3) : d);
  }
  return dev;
}

}  // namespace densfix
