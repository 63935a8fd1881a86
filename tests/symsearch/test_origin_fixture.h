// Models for the origin search and the alignment: a group of a Hall symbol
// with its generators and flags, the structure factors of a model at a
// given origin, and how well the current structure factors match a model at
// one of the origins the group allows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/base/messages.h"
#include "symmetry/generators.h"
#include "symmetry/symmetry_completion.h"
#include "symsearch_fixture.h"

namespace qxtest {

// The group with its generators and flags, and room for test operations
// and the spare working entry after it.
inline void searchgroup(const std::string& hall, const std::vector<qx::SymOp>& testops = {}) {
  auto& m = qx::qx_module;
  setgroup(hall);
  qx::findgenerators();
  qx::fillsgprops();
  m.ntestsym = static_cast<int>(testops.size());
  m.smop.resize(static_cast<size_t>(m.nsym));
  for (const auto& op : testops) m.smop.push_back(op);
  m.smop.push_back(m.smop[0]);
}

using Values = std::vector<std::complex<double>>;

// The current structure factors as true F (B is stored negated).
inline Values currentvalues() {
  Values v;
  for (const auto& r : qx::qx_module.memrefl) v.emplace_back(r.curra, -r.currb);
  return v;
}

inline void setvalues(const Values& v) {
  auto& m = qx::qx_module;
  for (size_t j = 0; j < v.size(); ++j) setvalue(m.memrefl[j], v[j]);
  qx::memrefl2sf();
}

// F of the model moved by x0, the current values left alone.
inline Values modelvalues(const std::vector<std::vector<double>>& atoms, const std::vector<double>& w,
                          const std::vector<double>& x0) {
  const Values keep = currentvalues();
  setmodel(atoms, w, x0);
  Values v = currentvalues();
  setvalues(keep);
  return v;
}

// Correlation of two lists of structure factors, F(000) left out.
inline double correlation(const Values& a, const Values& b) {
  std::complex<double> ab = 0.0;
  double aa = 0.0, bb = 0.0;
  for (size_t j = 1; j < a.size(); ++j) {
    ab += a[j] * std::conj(b[j]);
    aa += std::norm(a[j]);
    bb += std::norm(b[j]);
  }
  return ab.real() / std::sqrt(aa * bb);
}

// The best correlation of the current values with the model at any of the
// given origins.
inline double bestmatch(const std::vector<std::vector<double>>& atoms, const std::vector<double>& w,
                        const std::vector<std::vector<double>>& origins) {
  const Values now = currentvalues();
  double best = -1.0;
  for (const auto& o : origins) best = std::max(best, correlation(now, modelvalues(atoms, w, o)));
  return best;
}

// The eight origins of a group whose origins differ by halves.
inline std::vector<std::vector<double>> halforigins() {
  std::vector<std::vector<double>> o;
  for (int i = 0; i < 8; ++i) o.push_back({0.5 * (i & 1), 0.5 * ((i >> 1) & 1), 0.5 * ((i >> 2) & 1)});
  return o;
}

// The whole text of a file.
inline std::string readfile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The log of the test in a scratch file, and its text.
class LogFile {
 public:
  LogFile() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(::testing::TempDir()) /
            (std::string("qx_") + info->test_suite_name() + "_" + info->name() + ".qxlog");
    qx::openlog(path_.string(), true);
  }
  ~LogFile() { qx::closelog(); }
  std::string text() {
    qx::closelog();
    return readfile(path_);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qxtest
