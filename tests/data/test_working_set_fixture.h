// A three-dimensional job as the input and the run set-up leave it: cell
// and metric, the completed group of typed operations, the voxel division
// with an empty sf; reflections added as the reflection input stores them.
// The log goes to a file of the test's scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/working_set.h"
#include "driver/base/messages.h"
#include "driver/metric.h"
#include "driver/operation_triplets.h"
#include "driver/state/run_state.h"
#include "symmetry/symmetry_completion.h"
#include "symmetry/symmetry_tools.h"

namespace wstest {

using qx::qx_module;

// Space groups by their operations.
inline const std::vector<std::string> p1{"x,y,z"};
inline const std::vector<std::string> pm1{"x,y,z", "-x,-y,-z"};
inline const std::vector<std::string> p21{"x,y,z", "-x,y+1/2,-z"};
inline const std::vector<std::string> p21c{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
inline const std::vector<std::string> p212121{"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"};
inline const std::vector<std::string> p31{"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"};
inline const std::vector<std::string> p41{"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2", "y,-x,z+3/4"};

inline std::filesystem::path scratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::path(::testing::TempDir()) /
             (std::string("qxws_") + info->test_suite_name() + "_" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string readtext(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The job; its log opened in the scratch folder (logpath()).
inline void setupjob(const std::vector<float>& cell, const std::vector<std::string>& ops,
                     const std::vector<int>& nvox, const std::vector<std::string>& centers = {"0 0 0"}) {
  qx::resetrunstate();
  auto& m = qx_module;
  m.sdim = m.rdim = 3;
  m.ncellpar = 6;
  m.cell = cell;
  m.cell.push_back(0.0f);
  m.terminal = 0;
  int flag = 0;
  qx::allfromcell(flag);
  m.nsym = static_cast<int>(ops.size());
  m.ncenter = static_cast<int>(centers.size());
  qx::allocatesg(m.smop, 3, m.nsym * m.ncenter);
  for (int i = 0; i < m.nsym; ++i) qx::onesym(ops[static_cast<size_t>(i)], m.smop[static_cast<size_t>(i)], i + 1, flag);
  m.center = qx::RMatrix(3, m.ncenter);
  for (int k = 0; k < m.ncenter; ++k) qx::onecen(centers[static_cast<size_t>(k)], m.center, k, flag);
  ASSERT_EQ(flag, 0);
  m.nvox = nvox;
  int err = 0;
  qx::completesymmetry(err);
  ASSERT_EQ(err, 0);
  qx::setvoxeldivision(nvox);
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  ASSERT_TRUE(qx::openlog((scratch() / "job.qxlog").string(), true));
}

inline std::string logtext() {
  qx::closelog();
  return readtext(qx::logfile());
}

// A reflection as the input stores it: amplitude f and, when given, the
// phase phi (radians) of F; B holds the negated imaginary part.
inline void addreflection(const std::vector<int>& h, float f, std::optional<double> phi = std::nullopt,
                          int group = 0) {
  auto& m = qx_module;
  qx::ReflectionEntry r;
  r.indices = h;
  r.obsamp = f;
  r.inputa = f;
  r.group = group;
  if (phi) {
    r.inputa = static_cast<float>(f * std::cos(*phi));
    r.inputb = static_cast<float>(-f * std::sin(*phi));
    r.code = qx::ReflectionCode::knownphase;
    m.haveab = 1;
  }
  m.refl.push_back(r);
  m.totalf = m.totalallocatedf = static_cast<int>(m.refl.size());
  m.startf = 0;
  m.endf = m.totalf - 1;
  m.ngroups = std::max(m.ngroups, group);
}

// A small model: atoms (fractional x, y, z, weight) expanded by the job's
// operations; F(h) = sum w exp(2 pi i h.(R x + t)).
struct Atom {
  double x, y, z, w;
};
inline std::complex<double> modelf(const std::vector<Atom>& atoms, const std::vector<int>& h) {
  const auto& m = qx_module;
  std::complex<double> f = 0.0;
  for (const Atom& a : atoms) {
    const double x[3] = {a.x, a.y, a.z};
    for (int k = 0; k < m.nsym; ++k) {
      const auto& op = m.smop[static_cast<size_t>(k)];
      double hx = 0.0;
      for (int i = 0; i < 3; ++i) {
        double xi = op.t[static_cast<size_t>(i)];
        for (int j = 0; j < 3; ++j) xi += op.at(i, j) * x[j];
        hx += h[static_cast<size_t>(i)] * xi;
      }
      f += a.w * std::polar(1.0, 2.0 * std::numbers::pi * hx);
    }
  }
  return f;
}

// Runs step with the screen captured; whether it stopped.
template <typename Step>
bool stops(Step step, std::string& screen) {
  ::testing::internal::CaptureStdout();
  bool stopped = false;
  try {
    step();
  } catch (const qx::StopProgram&) {
    stopped = true;
  }
  screen = ::testing::internal::GetCapturedStdout();
  return stopped;
}

// processreflections with the screen captured; whether it stopped.
inline bool process(std::string& screen) {
  return stops([] { qx::processreflections(); }, screen);
}

// processreflections, which must run to its end.
inline void process() {
  std::string screen;
  ASSERT_FALSE(process(screen)) << screen;
}

}  // namespace wstest
