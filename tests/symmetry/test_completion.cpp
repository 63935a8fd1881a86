#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "driver/metric.h"
#include "driver/operation_triplets.h"
#include "driver/state/run_state.h"
#include "symmetry/generators.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/matrices.h"
#include "symmetry/sg_table.h"
#include "symmetry/symmetry_completion.h"
#include "symmetry/symmetry_tools.h"

using qx::qx_module;

namespace {

const std::vector<float> cubic{10, 10, 10, 90, 90, 90};
const std::vector<float> hexagonal{10, 10, 12, 90, 90, 120};

// A three-dimensional job with typed operations and centering vectors, as
// the input leaves it, with the metric of the cell.
void typedgroup(const std::vector<std::string>& ops, const std::vector<std::string>& centers,
                std::vector<int> nvox = {24, 24, 24}, const std::vector<float>& cell = cubic) {
  qx::resetrunstate();
  auto& m = qx_module;
  m.sdim = m.rdim = 3;
  m.ncellpar = 6;
  m.cell = cell;
  m.cell.push_back(0.0f);
  int flag = 0;
  qx::allfromcell(flag);
  ASSERT_EQ(flag, 0);
  m.nsym = static_cast<int>(ops.size());
  m.ncenter = static_cast<int>(centers.size());
  qx::allocatesg(m.smop, 3, m.nsym * m.ncenter);
  for (int i = 0; i < m.nsym; ++i) qx::onesym(ops[i], m.smop[i], i + 1, flag);
  m.center = qx::RMatrix(3, m.ncenter);
  for (int k = 0; k < m.ncenter; ++k) qx::onecen(centers[k], m.center, k, flag);
  ASSERT_EQ(flag, 0);
  m.nvox = std::move(nvox);
}

const std::vector<std::string> primitive{"0 0 0"};

// completesymmetry with its messages.
std::string complete(int& err) {
  err = 0;
  testing::internal::CaptureStdout();
  qx::completesymmetry(err);
  return testing::internal::GetCapturedStdout();
}

qx::SymOp op(const std::string& triplet) {
  qx::SymOp o;
  int flag = 0;
  qx::onesym(triplet, o, 1, flag);
  return o;
}

void expectop(int p, const std::string& triplet, const std::vector<float>& t) {
  const qx::SymOp& got = qx_module.smop[p];
  EXPECT_EQ(got.r, op(triplet).r) << "position " << p;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got.t[i], t[i], 1e-6f) << "position " << p;
}

}  // namespace

TEST(CompleteSymmetry, ExpandsByCenteringInBlocks) {
  typedgroup({"x,y,z", "-x,-y,-z"}, {"1/2 1/2 1/2", "0 0 0"});
  int err = 0;
  complete(err);
  ASSERT_EQ(err, 0);
  const auto& m = qx_module;
  EXPECT_EQ(m.nsymprim, 2);
  EXPECT_EQ(m.nsym, 4);
  EXPECT_FLOAT_EQ(m.center(0, 0), 0.0f);  // the zero vector first
  EXPECT_FLOAT_EQ(m.center(0, 1), 0.5f);
  expectop(2, "x,y,z", {0.5f, 0.5f, 0.5f});
  expectop(3, "-x,-y,-z", {0.5f, 0.5f, 0.5f});
  EXPECT_EQ(m.centro, 1);
  EXPECT_EQ(m.sgprops[0], 1);
}

// The identity typed second moves to the front of every centering block,
// so that each block keeps the order of the typed operations.
TEST(CompleteSymmetry, IdentityFirstInEveryBlock) {
  typedgroup({"-x,-y,-z", "x,y,z"}, {"0 0 0", "1/2 1/2 1/2"});
  int err = 0;
  complete(err);
  ASSERT_EQ(err, 0);
  expectop(0, "x,y,z", {0, 0, 0});
  expectop(1, "-x,-y,-z", {0, 0, 0});
  expectop(2, "x,y,z", {0.5f, 0.5f, 0.5f});
  expectop(3, "-x,-y,-z", {0.5f, 0.5f, 0.5f});
}

TEST(CompleteSymmetry, CenteringVectorsReducedIntoTheCell) {
  typedgroup({"x,y,z"}, {"0 0 0", "1.5 0 0"});
  int err = 0;
  complete(err);
  ASSERT_EQ(err, 0);
  EXPECT_FLOAT_EQ(qx_module.center(0, 1), 0.5f);
  expectop(1, "x,y,z", {0.5f, 0, 0});
}

// Each failing stage reports in its own words and ends the completion.
TEST(CompleteSymmetry, ReportsEachFailingStage) {
  struct Case {
    std::vector<std::string> ops, centers;
    std::vector<int> nvox;
    std::vector<float> cell;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {{"x,y,z", "x+1,y,z"}, primitive, {24, 24, 24}, cubic,
       {"Error, the symmetry operations  1 and  2 are identical!"}},
      {{"x,y,z", "-x,-y,-z", "-x+1/2,-y+1/2,-z+1/2"}, {"0 0 0", "1/2 1/2 1/2"}, {24, 24, 24}, cubic,
       {"Error, the symmetry operations  2 and  3 are translationally equivalent.\nSymOp  2 = SymOp  3 + Center  2."}},
      {{"x,y,z"}, {"0 0 0", "1/2 1/2 1/2", "1.5 .5 .5"}, {24, 24, 24}, cubic,
       {"Error, the centering vectors  2 and  3 are equivalent."}},
      // a threefold axis needs a = b and gamma = 120
      {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, primitive, {24, 24, 24}, cubic,
       {"number  2 is not properly defined or is incompatible with the cell parameters.(Error indicator: R^T*G/=G*R^-1)",
        "number  3 is not properly defined"}},
      {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, primitive, {24, 24, 24}, {10, 11, 12, 90, 90, 120},
       {"number  2 is not properly defined"}},
      {{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, primitive, {32, 30, 40}, cubic,
       {"Error, the rotational part of the symmetry operation number  2 is not consistent with the voxel division.",
        "operation number  4 is not consistent"}},
      {{"x,y,z", "-x,-y,z+1/2"}, primitive, {24, 24, 25}, cubic,
       {"Error, the translational part of the symmetry operation number  2 is not consistent with the voxel division."}},
      {{"x,y,z"}, {"0 0 0", "2/3 1/3 1/3", "1/3 2/3 2/3"}, {30, 30, 40}, cubic,
       {"Error, the centering vector number  2 is not consistent with the voxel division.",
        "Error, the centering vector number  3 is not"}},
      {{"x,y,z"}, {"0 0 0", "1/2 1/2 0", "1/2 0 1/2"}, {24, 24, 24}, cubic,
       {"Error, the list of centering vectors is incomplete! Sum of vectors  2 and  3 was not found in the list."}},
      {{"x,y,z", "-y,x,z"}, primitive, {24, 24, 24}, cubic,
       {"Error, the list of operations is incomplete! Product of operations  2 and  2 was not found in the list."}},
  };
  for (const auto& c : cases) {
    typedgroup(c.ops, c.centers, c.nvox, c.cell);
    int err = 0;
    const std::string out = complete(err);
    EXPECT_EQ(err, 100) << c.messages[0];
    for (const auto& text : c.messages) EXPECT_NE(out.find(text), std::string::npos) << out;
    EXPECT_EQ(qx_module.ngen, 0) << "no generators after a failure";
  }
}

// The group of the Hall symbol -P 4 2 on the division (32, 30, 40): the
// fourfold axis maps x onto y, which the grid cannot follow.
TEST(CompleteSymmetry, HallGroupOnAGridItDoesNotFit) {
  typedgroup({}, primitive, {32, 30, 40}, {10, 10, 14, 90, 90, 90});
  auto& m = qx_module;
  std::string hall = "-P 4 2";
  qx::sgfromhall(hall, m.ncenter, m.center, m.nsym, m.smop);
  ASSERT_EQ(m.nsym, 16);
  int err = 0;
  const std::string out = complete(err);
  EXPECT_EQ(err, 100);
  EXPECT_NE(out.find("Error, the rotational part of the symmetry operation number"), std::string::npos) << out;
  EXPECT_EQ(out.find("translational part"), std::string::npos) << out;
}

TEST(CompleteSymmetry, ClosedListsPass) {
  // (x,y,z+1/2) twice is (x,y,z+1): the identity modulo the lattice.
  typedgroup({"x,y,z", "-x,y,z+1/2"}, primitive);
  int err = 0;
  complete(err);
  EXPECT_EQ(err, 0);
  typedgroup({"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, primitive, {24, 24, 24}, hexagonal);
  complete(err);
  EXPECT_EQ(err, 0);
}

// A (3+1)-dimensional operation whose fourth row mixes the first two axes:
// x4' = x1 + x2 + x4. On the division (8, 8, 8, 4) the grid point (1,0,0,0)
// goes to x4 = 1/2 voxel, although the sum over one vector 1/n is whole.
TEST(CompleteSymmetry, VoxelTestOfEveryElementInSuperspace) {
  for (int n4 : {4, 8}) {
    qx::resetrunstate();
    auto& m = qx_module;
    m.sdim = 4;
    m.rdim = 3;
    m.nsym = 2;
    m.ncenter = 1;
    qx::allocatesg(m.smop, 4, 2);
    for (int i = 0; i < 4; ++i) m.smop[0].at(i, i) = 1;
    m.smop[1].at(0, 0) = m.smop[1].at(1, 1) = -1;
    m.smop[1].at(2, 2) = m.smop[1].at(3, 3) = 1;
    m.smop[1].at(3, 0) = m.smop[1].at(3, 1) = 1;
    m.center = qx::RMatrix(4, 1);
    // The metric I + R^T R is kept by the group {I, R}.
    const qx::IMatrix r = qx::rotation(m.smop[1]);
    qx::IMatrix rtr(4, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) rtr(i, j) += r(k, i) * r(k, j);
    m.gs = qx::toreal(rtr);
    for (int i = 0; i < 4; ++i) m.gs(i, i) += 1.0f;
    m.gsi = qx::rinvert(m.gs);
    m.nvox = {8, 8, 8, n4};
    int err = 0;
    const std::string out = complete(err);
    if (n4 == 4) {
      EXPECT_EQ(err, 100);
      EXPECT_NE(out.find("rotational part of the symmetry operation number  2"), std::string::npos) << out;
    } else {
      EXPECT_EQ(err, 0) << out;
    }
  }
}

TEST(GroupFlags, MirrorImagePairsAndCentrosymmetry) {
  struct Case {
    std::vector<std::string> ops;
    std::vector<float> cell;
    int centro, chiralpair;
  };
  const std::vector<Case> cases = {
      {{"x,y,z"}, cubic, 0, 0},
      {{"x,y,z", "-x,y+1/2,-z"}, cubic, 0, 0},                       // P21
      {{"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}, hexagonal, 0, 1},  // P31
      {{"x,y,z", "-x,-y,-z"}, cubic, 1, 0},                          // P-1
  };
  for (const auto& c : cases) {
    typedgroup(c.ops, primitive, {24, 24, 24}, c.cell);
    int err = 0;
    complete(err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(qx_module.centro, c.centro) << c.ops.size();
    EXPECT_EQ(qx_module.sgprops[1], c.chiralpair) << c.ops.size();
  }
}

TEST(GroupFlags, OperationsThatSurviveTheTwinLaw) {
  typedgroup({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, primitive);
  int err = 0;
  complete(err);
  EXPECT_EQ(qx_module.survivetwin, (std::vector<int>{1, 1, 1, 1}));

  typedgroup({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, primitive);
  qx_module.ntwin = 1;
  qx_module.twinop = {op("x,-y,-z")};
  complete(err);
  EXPECT_EQ(qx_module.survivetwin, (std::vector<int>{1, 0, 1, 0}));

  typedgroup({"x,y,z", "-x,y,-z"}, primitive);
  qx_module.ntwin = 1;
  qx_module.twinop = {op("x,-y,-z")};
  complete(err);
  EXPECT_EQ(qx_module.survivetwin, (std::vector<int>{1, 1}));
}

TEST(Generators, OperationsAndCenteringVectors) {
  typedgroup({"x,y,z"}, primitive);
  int err = 0;
  complete(err);
  EXPECT_EQ(qx_module.ngen, 0);
  EXPECT_EQ(qx_module.gencenters, (std::vector<int>{0}));

  // P21/c typed as identity, screw, inversion, glide: the glide and the
  // screw generate, the inversion is their product.
  typedgroup({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}, primitive);
  complete(err);
  EXPECT_EQ(qx_module.generators, (std::vector<int>{3, 1}));
  EXPECT_EQ(qx_module.ngen, 2);

  typedgroup({"x,y,z"}, {"0 0 0", "1/2 1/2 1/2"});
  complete(err);
  EXPECT_EQ(qx_module.gencenters, (std::vector<int>{1}));

  typedgroup({"x,y,z"}, {"0 0 0", "0 1/2 1/2", "1/2 0 1/2", "1/2 1/2 0"});
  complete(err);
  EXPECT_EQ(qx_module.gencenters, (std::vector<int>{1, 2}));
  EXPECT_EQ(qx_module.ngcenter, 2);
}

TEST(AutoVoxels, DivisionsFromIndicesAndTranslations) {
  struct Case {
    std::vector<std::string> ops;
    std::vector<int> h;
    float shannon;
    std::vector<int> nvox;
  };
  const std::vector<Case> cases = {
      // 4_1: translations 1/4, 1/2, 3/4 along z give den 4; T = 2 + 9*2 = 20
      // gives 24 (6*4), not 32; x and y are coupled by the fourfold axis.
      {{"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2", "y,-x,z+3/4"}, {0, 0, 9}, 2.0f, {8, 8, 24}},
      // 3_1: den 3 and T = 2 + 2*2.5 = 7 give 9.
      {{"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}, {0, 0, 2}, 2.5f, {8, 8, 9}},
      // a threefold axis couples x and y: the large index along x sets both
      {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, {20, 0, 0}, 2.0f, {45, 45, 8}},
  };
  for (const auto& c : cases) {
    typedgroup(c.ops, primitive, {24, 24, 24}, hexagonal);
    auto& m = qx_module;
    m.fillmissingsthl = 0.0f;
    qx::ReflectionEntry r;
    r.indices = c.h;
    m.refl = {r};
    m.startf = m.endf = 0;
    std::vector<int> nvox;
    qx::getautovoxels(nvox, 0.0f, c.shannon);
    EXPECT_EQ(nvox, c.nvox) << c.ops.size() << " " << c.h[2];
  }
  // The target 2 with den 1 gives 10: 8 lies beyond the bounds of the
  // exponents (a superspace axis, where no cell length adds indices).
  qx::resetrunstate();
  auto& m = qx_module;
  m.sdim = 4;
  m.rdim = 3;
  m.nsym = m.ncenter = 1;
  qx::allocatesg(m.smop, 4, 1);
  for (int i = 0; i < 4; ++i) m.smop[0].at(i, i) = 1;
  m.center = qx::RMatrix(4, 1);
  m.rcell = {0.1f, 0.1f, 0.1f, 90, 90, 90, 0.001f};
  m.fillmissingsthl = 0.0f;
  std::vector<int> nvox;
  qx::getautovoxels(nvox, 0.0f, 2.0f);
  EXPECT_EQ(nvox[3], 10);
}

// Every setting of the table: the completed group has gemmi's size and
// centrosymmetry, its automatic grid passes the voxel test, and its
// generators rebuild it.
TEST(CompleteSymmetry, EverySettingAgainstGemmi) {
  std::ostringstream symbols;
  for (const auto& row : qx::sglist) symbols << row.hallsymbol << '\n';
  const auto out = runoracletext("group_order_gemmi.py", symbols.str());
  if (!out) GTEST_SKIP() << "gemmi not available";
  std::istringstream expected(*out);
  int failures = 0;
  for (const auto& row : qx::sglist) {
    int order = 0, centro = 0;
    ASSERT_TRUE(expected >> order >> centro) << row.hallsymbol;
    qx::resetrunstate();
    auto& m = qx_module;
    m.sdim = m.rdim = 3;
    std::string hall(row.hallsymbol);
    qx::SymOpList ops;
    qx::sgfromhall(hall, m.ncenter, m.center, m.nsym, ops);
    m.smop = ops;
    // A metric kept by every rotation of the group: the sum of R^T R.
    qx::IMatrix sum(3, 3);
    for (const auto& o : ops) {
      const qx::IMatrix r = qx::rotation(o);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int k = 0; k < 3; ++k) sum(i, j) += r(k, i) * r(k, j);
    }
    m.gs = qx::toreal(sum);
    m.gsi = qx::rinvert(m.gs);
    m.cell = {0, 0, 0, 0, 0, 0, 1};
    m.rcell = {0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      m.cell[i] = std::sqrt(m.gs(i, i));
      m.rcell[i] = std::sqrt(m.gsi(i, i));
    }
    qx::getautovoxels(m.nvox, 0.0f, 2.0f);
    int err = 0;
    const std::string messages = complete(err);
    EXPECT_EQ(err, 0) << row.hallsymbol << '\n' << messages;
    EXPECT_EQ(m.nsym, order) << row.hallsymbol;
    EXPECT_EQ(m.centro, centro) << row.hallsymbol;
    // The generators and centering generators close into the whole group.
    qx::SymOpList gens, rebuilt;
    for (int g : m.generators) gens.push_back(m.smop[g]);
    if (gens.empty()) gens.push_back(m.smop[0]);
    qx::generatesgfromgen(gens, m.center, rebuilt);
    EXPECT_EQ(static_cast<int>(rebuilt.size()), m.nsymprim) << row.hallsymbol;
    if (err != 0 || m.nsym != order) ++failures;
  }
  EXPECT_EQ(failures, 0);
}
