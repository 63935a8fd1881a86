// Derivation of the space group from a density: structures built in a known
// group, moved to a random origin and handed over as a P1 job, come back
// with their centering, their operations, the group's name from the
// settings table and, with "use", as the job's group at its origin.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "driver/base/messages.h"
#include "driver/metric.h"
#include "driver/state/qx_symsearch.h"
#include "driver/state/run_state.h"
#include "symmetry/symmetry_tools.h"
#include "symsearch/derive_centering.h"
#include "symsearch/derive_group.h"
#include "symsearch/symmetry_derivation.h"
#include "symsearch/symmetry_step.h"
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
  bool invert = false;  // the structure taken through the origin
};

std::string logpath(const std::string& name) {
  return (std::filesystem::path(QX_BINARY_DIR) / ("derive_" + name + ".qxlog")).string();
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
  if (c.invert) qxtest::mirrorimage();
  qxtest::searchgroup("P 1");
  ASSERT_TRUE(openlog(logpath(c.name), true));
}

using qxtest::shift0;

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
  const std::string log = qxtest::readfile(logpath(c.name));
  EXPECT_NE(log.find("Centering vectors:"), std::string::npos) << log;
  EXPECT_NE(log.find("  0.500  0.500  0.000"), std::string::npos) << log;
  EXPECT_NE(log.find("    HM symbol:     C2/c"), std::string::npos) << log;
  EXPECT_NE(log.find("    Hall symbol:   -C 2yc"), std::string::npos) << log;
  EXPECT_EQ(m.currhoprops.dersg, "C2/c");
  EXPECT_EQ(m.nsym, 1);  // "yes" leaves the job's group alone
}

// Each structure, at a random origin in a P1 job, gives its own group;
// the inverted copy of an enantiomorphic structure gives the other hand.
TEST(DeriveGroup, KnownStructuresGiveTheirGroups) {
  const std::vector<float> triclinic{9.0f, 10.0f, 11.0f, 80.0f, 95.0f, 105.0f};
  const std::vector<float> monoclinic{10.0f, 12.0f, 14.0f, 90.0f, 100.0f, 90.0f};
  const std::vector<float> orthorhombic{9.0f, 11.0f, 13.0f, 90.0f, 90.0f, 90.0f};
  const std::vector<float> tetragonal{10.0f, 10.0f, 13.0f, 90.0f, 90.0f, 90.0f};
  const std::vector<float> cubic{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  // a few point atoms in P1 come close to a centre of symmetry
  const std::vector<std::vector<double>> eightatoms{
      {0.11, 0.23, 0.07}, {0.31, 0.05, 0.42}, {0.19, 0.37, 0.28}, {0.42, 0.14, 0.18},
      {0.63, 0.71, 0.12}, {0.82, 0.48, 0.66}, {0.27, 0.86, 0.53}, {0.55, 0.29, 0.91}};
  const std::vector<Case> cases{
      {"p1", "P 1", triclinic, eightatoms, "P1", "P 1"},
      {"pm1", "-P 1", triclinic, fouratoms, "P-1", "-P 1"},
      {"p21c", "-P 2ybc", monoclinic, fouratoms, "P21/c", "-P 2ybc"},
      {"p212121", "P 2ac 2ab", orthorhombic, fouratoms, "P212121", "P 2ac 2ab"},
      {"i222", "I 2 2", orthorhombic, fouratoms, "I222", "I 2 2"},
      {"p41212", "P 4abw 2nw", tetragonal, fouratoms, "P41212", "P 4abw 2nw"},
      {"p43212", "P 4abw 2nw", tetragonal, fouratoms, "P43212", "P 4nw 2abw", true},
      {"p213", "P 2ac 2ab 3", cubic, {{0.11, 0.23, 0.37}, {0.31, 0.05, 0.42}}, "P213", "P 2ac 2ab 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setupjob(c, shift0, {24, 24, 24}, 7);
    qx_module.derivesym = "yes";
    derivesymmetry();
    closelog();
    const std::string log = qxtest::readfile(logpath(c.name));
    EXPECT_EQ(qx_module.currhoprops.dersg, c.hm) << log;
    EXPECT_NE(log.find("    Hall symbol:   " + std::string(c.expecthall) + "\n"), std::string::npos) << log;
  }
}

// With "use" the job takes the group, the test operation stays after it,
// and the symmetry step delivers the structure factors at the group's
// origin: gemmi's operations of the Hall symbol hold for the phases.
TEST(DeriveGroup, AdoptedGroupHoldsAtItsOrigin) {
  const Case c{"c2c_use", "-C 2yc", {10.0f, 12.0f, 14.0f, 90.0f, 100.0f, 90.0f}, fouratoms, "C2/c", "-C 2yc"};
  setupjob(c, shift0, {24, 24, 24}, 8);
  auto& m = qx_module;
  // one test operation (a mirror the structure lacks) after the P1 group
  SymOp mirror = m.smop[0];
  mirror.at(2, 2) = -1;
  qxtest::searchgroup("P 1", {mirror});
  m.derivesym = "use";
  m.searchsym = 1;
  m.autofinevoxels = 0;
  handlesymmetry();
  closelog();
  const std::string log = qxtest::readfile(logpath(c.name));
  ASSERT_EQ(m.nsymprim, 4) << log;
  EXPECT_EQ(m.ncenter, 2);
  EXPECT_EQ(m.nsym, 8);
  ASSERT_EQ(static_cast<int>(m.smop.size()), m.nsym + m.ntestsym + 1);
  EXPECT_EQ(m.smop[m.nsym].r, mirror.r);
  EXPECT_TRUE(isunitmatrixi(rotation(m.smop[0])));
  EXPECT_NE(log.find("Testing for presence of the test symmetry operations"), std::string::npos);

  std::ostringstream in;
  in << "-C 2yc\n";
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[j];
    in << r.indices[0] << ' ' << r.indices[1] << ' ' << r.indices[2] << ' ' << r.curra << ' ' << -r.currb << '\n';
  }
  const auto out = runoracletext("derived_group_gemmi.py", in.str());
  if (!out) GTEST_SKIP() << "gemmi is missing";
  std::istringstream result(*out);
  double error = 100.0;
  int pairs = 0;
  result >> error >> pairs;
  EXPECT_GT(pairs, 100);
  EXPECT_LT(error, 2.0) << log;
}

}  // namespace

namespace {

SymOp operation(std::vector<int> rows, std::vector<float> t) {
  SymOp op;
  op.t = std::move(t);
  op.r.assign(9, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) op.at(i, j) = rows[static_cast<size_t>(3 * i + j)];
  return op;
}

void primitivecandidates() {
  resetrunstate();
  qx_symsearch = QxSymSearch{};
  qx_symsearch.nguesscen = 1;
  qx_symsearch.guesscen = RMatrix(3, 1);
  qx_module.terminal = 0;
}

const std::vector<int> twofoldz{-1, 0, 0, 0, -1, 0, 0, 0, 1};
const std::vector<int> twofoldx{1, 0, 0, 0, -1, 0, 0, 0, -1};

// A candidate whose product with the group is a translation that is no
// centering vector is refused with every product made with it; a factor
// equal to the limit takes part.
TEST(DeriveGroupClosure, RefusesCandidatesThatAddTranslations) {
  primitivecandidates();
  qx_module.limitagrfac = 20.0f;
  Candidates c;
  c.ops = {operation(twofoldz, {0, 0, 0}), operation(twofoldz, {0.5f, 0, 0}), operation(twofoldx, {0, 0, 0.5f}),
           operation(twofoldx, {0, 0, 0})};
  c.agrfac = {5.0f, 6.0f, 20.0f, 20.5f};
  const SymOpList group = closegroup(c);
  // 1, 2z, 2x at z = 1/4 and their product 2y
  ASSERT_EQ(group.size(), 4u);
  EXPECT_EQ(group[1].r, operation(twofoldz, {0, 0, 0}).r);
  EXPECT_EQ(group[2].r, operation(twofoldx, {0, 0, 0}).r);
  EXPECT_NEAR(group[2].t[2], 0.5f, 1e-6f);
  for (const auto& op : group) EXPECT_FALSE(op.r == twofoldz && std::fabs(op.t[0] - 0.5f) < 0.01f);
}

// Nothing below the limit: the identity alone, adopted with "use" as a
// group of one operation per centering vector.
TEST(DeriveGroupClosure, IdentityAloneIsAGroup) {
  primitivecandidates();
  Candidates c;
  c.ops = {operation(twofoldz, {0, 0, 0})};
  c.agrfac = {60.0f};
  const SymOpList group = closegroup(c);
  ASSERT_EQ(group.size(), 1u);
  qx_module.sdim = 3;
  qx_module.nsym = 1;
  qx_module.smop = {operation({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})};
  qx_module.derivesym = "use";
  identifyandreport(group);
  EXPECT_EQ(qx_module.currhoprops.dersg, "P1");
  EXPECT_EQ(qx_module.nsym, 1);
  EXPECT_EQ(qx_module.smop.size(), 2u);
}

// A centering that no setting of the table has: the tentative symbol and
// the fingerprint with its origin.
TEST(DeriveGroupClosure, GroupMissingFromTheTable) {
  primitivecandidates();
  auto& s = qx_symsearch;
  s.nguesscen = 3;
  s.guesscen = RMatrix(3, 3);
  s.guesscen(0, 1) = 1.0f / 3.0f;
  s.guesscen(0, 2) = 2.0f / 3.0f;
  const std::string path = logpath("missing");
  ASSERT_TRUE(openlog(path, true));
  identifyandreport({operation({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})});
  closelog();
  const std::string log = qxtest::readfile(path);
  EXPECT_NE(log.find("The space group was not found in the database."), std::string::npos) << log;
  EXPECT_NE(log.find("    Tentative HM symbol: X1"), std::string::npos) << log;
  EXPECT_NE(log.find("    Fingerprint:         "), std::string::npos) << log;
  EXPECT_EQ(log.find("    HM symbol:"), std::string::npos) << log;
}

// The first derivation of a job (the reduction modulo 1 still at its
// starting tolerance) and a later one give the same report.
TEST(DeriveGroup, LaterDerivationRepeatsTheFirst) {
  const Case c{"repeat", "-P 2ybc", {10.0f, 12.0f, 14.0f, 90.0f, 100.0f, 90.0f}, fouratoms, "P21/c", "-P 2ybc"};
  setupjob(c, shift0, {24, 24, 24}, 7);
  qx_module.derivesym = "yes";
  ASSERT_FLOAT_EQ(kepttolerances().from0to1, 0.00001f);
  derivesymmetry();
  closelog();
  const std::string first = qxtest::readfile(logpath(c.name));
  EXPECT_FLOAT_EQ(kepttolerances().from0to1, 0.001f);
  ASSERT_TRUE(openlog(logpath(c.name), true));
  derivesymmetry();
  closelog();
  EXPECT_EQ(qxtest::readfile(logpath(c.name)), first);
  EXPECT_EQ(qx_module.currhoprops.dersg, "P21/c");
}

}  // namespace
