// Derivation of the space group from a density: structures built in a known
// group, moved to a random origin and handed over as a P1 job, come back
// with their centering, their operations, the group's name from the
// settings table and, with "use", as the job's group at its origin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/metric.h"
#include "driver/run_state.h"
#include "symsearch/derive_centering.h"
#include "symsearch/qx_symsearch.h"
#include "symsearch/symmetry_derivation.h"
#include "test_origin_fixture.h"

using namespace qx;

namespace {

struct Case {
  const char* name;
  const char* hall;          // group the model is built in
  std::vector<float> cell;
  std::vector<std::vector<double>> atoms;
  const char* hm;            // expected settings-table symbol
  const char* expecthall;
};

std::string logpath(const std::string& name) {
  return (std::filesystem::path(QX_BINARY_DIR) / ("derive_" + name + ".qxlog")).string();
}

std::string readfile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A model of the case at origin x0, the job's group P1 with room for the
// working entry; the log goes to a file of the test's own.
void setupjob(const Case& c, const std::vector<double>& x0, const std::vector<int>& grid, int hmax) {
  auto& m = qx_module;
  resetrunstate();
  m.terminal = 0;
  m.cell = c.cell;
  int flag = 0;
  allfromcell(flag);
  ASSERT_EQ(flag, 0);
  qxtest::setgroup(c.hall);
  qxtest::setreflections(grid, hmax);
  std::vector<double> w;
  for (size_t a = 0; a < c.atoms.size(); ++a) w.push_back(6.0 + 4.0 * static_cast<double>(a));
  qxtest::setmodel(c.atoms, w, x0);
  qxtest::searchgroup("P 1");
  ASSERT_TRUE(openlog(logpath(c.name), true));
}

const std::vector<double> shift0{0.137, 0.291, 0.412};

const std::vector<std::vector<double>> fouratoms{
    {0.11, 0.23, 0.07}, {0.31, 0.05, 0.42}, {0.19, 0.37, 0.28}, {0.42, 0.14, 0.18}};

TEST(DeriveGroup, C2cFromAP1Job) {
  const Case c{"c2c", "-C 2yc", {10.0f, 12.0f, 14.0f, 90.0f, 100.0f, 90.0f}, fouratoms, "C2/c", "-C 2yc"};
  setupjob(c, shift0, {24, 24, 24}, 8);
  auto& m = qx_module;
  m.derivesym = "yes";
  m.expandedlog = 1;
  derivesymmetry();
  closelog();
  const std::string log = readfile(logpath(c.name));
  EXPECT_NE(log.find("Centering vectors:"), std::string::npos) << log;
  EXPECT_NE(log.find("  0.500  0.500  0.000"), std::string::npos) << log;
  EXPECT_NE(log.find("    HM symbol:     C2/c"), std::string::npos) << log;
  EXPECT_NE(log.find("    Hall symbol:   -C 2yc"), std::string::npos) << log;
  EXPECT_EQ(m.currhoprops.dersg, "C2/c");
  EXPECT_EQ(m.nsym, 1);  // "yes" leaves the job's group alone
}

}  // namespace
