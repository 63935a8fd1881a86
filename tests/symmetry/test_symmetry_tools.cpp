#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "oracle.h"
#include "symmetry/symmetry_tools.h"

using namespace qx;

namespace {

// An operation from its rotation written by rows and its translation.
SymOp op(std::initializer_list<int> byrows, RVector t) {
  SymOp o;
  const int n = static_cast<int>(t.size());
  o.t = std::move(t);
  o.r.assign(static_cast<size_t>(n) * n, 0);
  int k = 0;
  for (int v : byrows) {
    o.at(k / n, k % n) = v;
    ++k;
  }
  return o;
}

SymOp identity3() { return op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}); }
SymOp inversion3(RVector t = {0, 0, 0}) { return op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, std::move(t)); }
SymOp fourz(RVector t = {0, 0, 0}) { return op({0, -1, 0, 1, 0, 0, 0, 0, 1}, std::move(t)); }
SymOp twoz(RVector t = {0, 0, 0}) { return op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, std::move(t)); }
SymOp twoy(RVector t = {0, 0, 0}) { return op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, std::move(t)); }
SymOp mirrory(RVector t = {0, 0, 0}) { return op({1, 0, 0, 0, -1, 0, 0, 0, 1}, std::move(t)); }

// Centering vectors as columns; the zero vector first.
RMatrix centering(std::vector<RVector> vecs) {
  RMatrix c(static_cast<int>(vecs.front().size()), static_cast<int>(vecs.size()));
  for (int j = 0; j < c.cols; ++j)
    for (int i = 0; i < c.rows; ++i) c(i, j) = vecs[j][i];
  return c;
}

const RMatrix primitive = centering({{0, 0, 0}});

void expectvec(const RVector& got, const RVector& want, float tol = 1e-6f) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// Index of the operation of ops equal to o modulo lattice and centering, -1
// when there is none.
int find(const SymOpList& ops, const SymOp& o, const RMatrix& centers) {
  for (size_t k = 0; k < ops.size(); ++k)
    for (int j = 0; j < centers.cols; ++j) {
      RVector t = o.t;
      for (size_t i = 0; i < t.size(); ++i) t[i] += centers(static_cast<int>(i), j);
      if (equalop(o.r, t, ops[k].r, ops[k].t)) return static_cast<int>(k);
    }
  return -1;
}

class SymmetryTools : public ::testing::Test {
 protected:
  void SetUp() override { resetrunstate(); }
};

}  // namespace

TEST_F(SymmetryTools, Storage) {
  SymOpList list;
  allocatesg(list, 4, 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].n(), 4);
  EXPECT_EQ(list[2].r.size(), 16u);
  list[0] = fourz();
  list[1] = twoz();
  reallocatesg(list, 3, 3, 5);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1].r, twoz().r);
  EXPECT_EQ(list[4].n(), 3);
  reallocatesg(list, 3, 5, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].r, fourz().r);

  SymOpList b;
  allocatesg(b, 3, 2);
  copysg({twoy(), mirrory({0, 0, 0.5f}), fourz()}, b);  // as many as b holds
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].t, (RVector{0, 0, 0.5f}));
  reallocatesg(b, 3, 2, 0);
  EXPECT_TRUE(b.empty());

  SymOpProps props;
  allocatesymprops(props, 4);
  EXPECT_EQ(props.axis.size(), 4u);
  EXPECT_EQ(props.w.size(), 4u);
  deallocatesymprops(props);
  EXPECT_TRUE(props.w.empty());
}

TEST_F(SymmetryTools, MultsymopAppliesTheSecondOperationFirst) {
  // 2_1 along z twice is a lattice translation: the identity with t = 0.
  SymOp c;
  multsymop(twoz({0, 0, 0.5f}), twoz({0, 0, 0.5f}), c);
  EXPECT_EQ(c.r, identity3().r);
  EXPECT_EQ(c.t, (RVector{0, 0, 0}));

  // 4 o (x + 1/4): x -> 4(x + (1/4, 0, 0)) = 4x + (0, 1/4, 0).
  multsymop(fourz(), op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.25f, 0, 0}), c);
  EXPECT_EQ(c.r, fourz().r);
  expectvec(c.t, {0, 0.25f, 0});
  // The other order leaves the translation where it was.
  multsymop(op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.25f, 0, 0}), fourz(), c);
  expectvec(c.t, {0.25f, 0, 0});
}

TEST_F(SymmetryTools, ProdopAppliesTheFirstOperationFirst) {
  IVector r3;
  RVector t3;
  // (R2, t2) o (R1, t1) with R1 = 4 about z, t1 = (1/4, 0, 0) and
  // R2 = 2 about y, t2 = (0, 1/2, 0): R3 = R2 R1, t3 = R2 t1 + t2.
  const SymOp a = fourz({0.25f, 0, 0}), b = twoy({0, 0.5f, 0});
  prodop(a.r, a.t, b.r, b.t, r3, t3);
  EXPECT_EQ(r3, op({0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, 0, 0}).r);
  expectvec(t3, {0.75f, 0.5f, 0});  // (-1/4 + 1, 1/2, 0)

  // Sums of 1.0 and 0.995: into [-0.01, 0.99], both ends kept.
  const SymOp e = identity3();
  prodop(e.r, {0.5f, 0.5f, 0.99f}, e.r, {0.5f, 0.495f, 0}, r3, t3);
  expectvec(t3, {0.0f, -0.005f, 0.99f});
  prodop(e.r, {-0.01f, -1.5f, 7.25f}, e.r, {0, 0, 0}, r3, t3);
  expectvec(t3, {-0.01f, 0.5f, 0.25f});
  EXPECT_THROW(prodop(e.r, {NAN, 0, 0}, e.r, {0, 0, 0}, r3, t3), StopProgram);
}

TEST_F(SymmetryTools, EqualopModuloLatticeWithinFivePercent) {
  const SymOp a = twoz();
  struct Case {
    float t1, t2;
    bool equal;
  };
  const Case cases[] = {{0.0f, 0.96f, true}, {0.0f, 0.94f, false}, {0.05f, 0.0f, true},
                        {0.5f, -0.5f, true}, {0.25f, 0.5f, false}, {-0.97f, 0.0f, true}};
  for (const Case& c : cases)
    EXPECT_EQ(equalop(a.r, {0, 0, c.t1}, a.r, {0, 0, c.t2}), c.equal) << c.t1 << " " << c.t2;
  EXPECT_FALSE(equalop(a.r, {0, 0, 0}, fourz().r, {0, 0, 0}));
}

TEST_F(SymmetryTools, ProjectionOperator) {
  RMatrix p;
  int k = 0;
  projectionoperator(toreal(rotation(fourz())), p, k);
  EXPECT_EQ(k, 4);
  RMatrix want(3, 3);
  want(2, 2) = 1;
  EXPECT_EQ(p, want);

  projectionoperator(toreal(unitmat(3)), p, k);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(p, toreal(unitmat(3)));

  projectionoperator(toreal(rotation(inversion3())), p, k);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(p, RMatrix(3, 3));

  // Threefold about [111] (x -> z, y -> x, z -> y): P has every element 1/3.
  projectionoperator(toreal(rotation(op({0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0}))), p, k);
  EXPECT_EQ(k, 3);
  for (float v : p.a) EXPECT_NEAR(v, 1.0f / 3.0f, 1e-6f);

  // A shear has no finite order: an orderly stop instead of a hang.
  EXPECT_THROW(projectionoperator(toreal(rotation(op({1, 1, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}))), p, k),
               StopProgram);
}

TEST_F(SymmetryTools, SymopsJustShifted) {
  // 2 about z at x = 1/4 is the axis through the origin moved.
  EXPECT_TRUE(symopsjustshifted(twoz().r, {0, 0, 0}, twoz().r, {0.5f, 0, 0}, primitive));
  // A screw is not a shifted rotation ...
  EXPECT_FALSE(symopsjustshifted(twoy().r, {0, 0.5f, 0}, twoy().r, {0, 0, 0}, primitive));
  // ... except in a C-centred lattice, where 2 and 2_1 along y alternate.
  const RMatrix c = centering({{0, 0, 0}, {0.5f, 0.5f, 0}});
  EXPECT_TRUE(symopsjustshifted(twoy().r, {0, 0.5f, 0}, twoy().r, {0, 0, 0}, c));
  // Mirror and c-glide perpendicular to y.
  EXPECT_FALSE(symopsjustshifted(mirrory().r, {0, 0, 0}, mirrory().r, {0, 0, 0.5f}, primitive));
  EXPECT_TRUE(symopsjustshifted(mirrory().r, {0, 0, 0}, mirrory().r, {0, 0.5f, 0}, primitive));
  EXPECT_FALSE(symopsjustshifted(mirrory().r, {0, 0, 0}, twoy().r, {0, 0, 0}, primitive));
}

TEST_F(SymmetryTools, PreferredTranslations) {
  EXPECT_TRUE(firsttvecbetter({0, 0, 0.5f}, {0.5f, 0, 0.5f}));
  EXPECT_FALSE(firsttvecbetter({0.5f, 0, 0.5f}, {0, 0, 0.5f}));
  EXPECT_TRUE(firsttvecbetter({0.25f, 0, 0}, {0, 0.25f, 0}));
  EXPECT_FALSE(firsttvecbetter({0, 0.25f, 0}, {0.25f, 0, 0}));
  EXPECT_FALSE(firsttvecbetter({-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}));  // negative
  EXPECT_FALSE(firsttvecbetter({0.5f, 0, 0}, {0.5f, 0, 0}));          // equal

  const RMatrix c = centering({{0, 0, 0}, {0.5f, 0.5f, 0}});
  SymOpList ops{twoz({0.5f, 0.5f, 0.25f}), twoz({1.5f, -0.5f, 0.25f}), mirrory({0.5f, 0, 0})};
  maptominimalpositivet(ops, c);
  expectvec(ops[0].t, {0, 0, 0.25f});
  expectvec(ops[1].t, {0, 0, 0.25f});
  expectvec(ops[2].t, {0.5f, 0, 0});  // ties with (0, 1/2, 0): the larger leading component wins

  // F centring: (1/2, 1/2, 1/2) -> (1/2, 0, 0), the first of three
  // equally short; primitive lattice: only reduced.
  const RMatrix f = centering({{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}});
  ops = {twoz({0.5f, 0.5f, 0.5f}), twoz({0.25f, 0.75f, 0.25f})};
  maptominimalpositivet(ops, f);
  expectvec(ops[0].t, {0.5f, 0, 0});
  expectvec(ops[1].t, {0.75f, 0.25f, 0.25f});  // of three of equal length
  ops = {twoz({-0.25f, 1.5f, 0})};
  maptominimalpositivet(ops, primitive);
  expectvec(ops[0].t, {0.75f, 0.5f, 0});
  // A "centering" of 1/1000 steps would take 10^9 shifts: an orderly stop.
  ops = {twoz({0.5f, 0.5f, 0.5f})};
  EXPECT_THROW(maptominimalpositivet(ops, centering({{0, 0, 0}, {0.001f, 0.001f, 0.001f}})), StopProgram);
}

TEST_F(SymmetryTools, CenteringTest) {
  const RMatrix i = centering({{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
  EXPECT_TRUE(iscenterext({-0.5f, 1.5f, 0.5f}, i));
  EXPECT_TRUE(iscenterext({1, 0, -2}, i));
  EXPECT_FALSE(iscenterext({0.5f, 0.5f, 0}, i));
  EXPECT_TRUE(iscenterext({0, 1.000001f, 0}, primitive));
  EXPECT_FALSE(iscenterext({0, 0.5f, 0}, primitive));
}

TEST_F(SymmetryTools, StationaryPoint) {
  RVector x;
  stationarypoint(inversion3({0.5f, 0, 0.5f}), x);  // centre at (1/4, 0, 1/4)
  expectvec(x, {0.25f, 0, 0.25f});
  stationarypoint(twoz({0.5f, 0, 0.5f}), x);  // screw: the nearest point of its axis
  expectvec(x, {0.25f, 0, 0});
  stationarypoint(mirrory({0, 0.5f, 0}), x);  // mirror at y = 1/4
  expectvec(x, {0, 0.25f, 0});
}

TEST_F(SymmetryTools, SiteSymmetryKeepsItsTolerance) {
  // P2/m with all translations zero.
  const SymOpList p2m{identity3(), twoy(), inversion3(), mirrory()};
  EXPECT_EQ(sitesymmetry({0.1225f, 0.1581f, 0.1871f}, p2m, primitive), 1);
  EXPECT_EQ(sitesymmetry({0, 0, 0}, p2m, primitive), 4);
  EXPECT_EQ(sitesymmetry({0.5f, 0.5f, 0}, p2m, primitive), 4);
  EXPECT_EQ(sitesymmetry({0.3f, 0, 0.2f}, p2m, primitive), 2);      // on the mirror
  EXPECT_EQ(sitesymmetry({0.0004f, 0.2f, 0}, p2m, primitive), 2);  // on the axis within 0.001
  EXPECT_FLOAT_EQ(kepttolerances().from0to1, 0.001f);
  // C2/m: the centring adds the images shifted by (1/2, 1/2, 0).
  const RMatrix c = centering({{0, 0, 0}, {0.5f, 0.5f, 0}});
  EXPECT_EQ(sitesymmetry({0.25f, 0.25f, 0}, p2m, c), 2);  // inversion centre of C2/m
}

TEST_F(SymmetryTools, ClosureOfFourfoldAndInversion) {
  SymOpList ops;
  generatesgfromgen({fourz(), inversion3()}, primitive, ops);
  ASSERT_EQ(ops.size(), 8u);
  EXPECT_EQ(ops[0].r, fourz().r);
  EXPECT_EQ(ops[1].r, inversion3().r);
  for (const SymOp& a : ops)
    for (const SymOp& b : ops) {
      SymOp ab;
      multsymop(a, b, ab);
      EXPECT_GE(find(ops, ab, primitive), 0);
    }

  generatesgfromgen({identity3()}, primitive, ops);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].r, identity3().r);
}

TEST_F(SymmetryTools, ClosureOfAnInfiniteGroupStops) {
  SymOpList ops;
  EXPECT_THROW(generatesgfromgen({op({1, 1, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})}, primitive, ops),
               StopProgram);
}

TEST_F(SymmetryTools, ClosureAgreesWithGemmi) {
  std::istringstream in(qxtest::runoracle("closure_gemmi.py"));
  struct Group {
    std::string hall;
    std::vector<RVector> centers;
    SymOpList gens, ops;
  };
  std::vector<Group> groups;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string tag;
    l >> tag;
    if (tag == "G") {
      groups.emplace_back();
      std::getline(l >> std::ws, groups.back().hall);
      continue;
    }
    ASSERT_FALSE(groups.empty());
    Group& g = groups.back();
    if (tag == "C") {
      RVector c(3);
      l >> c[0] >> c[1] >> c[2];
      g.centers.push_back(c);
      continue;
    }
    SymOp o = identity3();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) l >> o.at(i, j);
    l >> o.t[0] >> o.t[1] >> o.t[2];
    (tag == "g" ? g.gens : g.ops).push_back(o);
  }
  ASSERT_EQ(groups.size(), 10u);
  for (const Group& g : groups) {
    SCOPED_TRACE(g.hall);
    const RMatrix centers = centering(g.centers);
    SymOpList ops;
    generatesgfromgen(g.gens, centers, ops);
    ASSERT_EQ(ops.size(), g.ops.size());
    for (size_t i = 0; i < g.gens.size(); ++i) {
      EXPECT_EQ(ops[i].r, g.gens[i].r);
      expectvec(ops[i].t, g.gens[i].t);
    }
    // The same set: every operation of gemmi's once among ours.
    std::vector<int> hits(ops.size(), 0);
    for (const SymOp& o : g.ops) {
      const int k = find(ops, o, centers);
      ASSERT_GE(k, 0);
      ++hits[k];
    }
    for (int h : hits) EXPECT_EQ(h, 1);
  }
}

TEST_F(SymmetryTools, SuperspaceOperationsComposeAndFold) {
  // (3+1)-dimensional operations; the fourth row couples x1 into x4.
  const SymOp a = op({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}, {0, 0.5f, 0, 0.5f});
  const SymOp b = op({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -1}, {0.5f, 0, 0.25f, 0.75f});
  const IVector rab = op({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 1}, {0, 0, 0, 0}).r;
  // a o b: t = Ra tb + ta = (-1/2, 1/2, -1/4, -1/4), folded to (1/2, 1/2, 3/4, 3/4).
  SymOp c;
  multsymop(a, b, c);
  EXPECT_EQ(c.r, rab);
  expectvec(c.t, {0.5f, 0.5f, 0.75f, 0.75f});
  IVector r3;
  RVector t3;
  prodop(b.r, b.t, a.r, a.t, r3, t3);
  EXPECT_EQ(r3, rab);
  expectvec(t3, {0.5f, 0.5f, 0.75f, 0.75f});
  // b o a: t = Rb ta + tb = (1/2, -1/2, 1/4, 1/4), folded to (1/2, 1/2, 1/4, 1/4).
  multsymop(b, a, c);
  EXPECT_EQ(c.r, rab);
  expectvec(c.t, {0.5f, 0.5f, 0.25f, 0.25f});

  // The two orders differ by the translation (0, 0, 1/2, 1/2), so the group
  // holds it: 4 rotations times 2 translations.
  SymOpList ops;
  generatesgfromgen({a, b}, RMatrix(4, 1), ops);
  ASSERT_EQ(ops.size(), 8u);
  EXPECT_GE(find(ops, op({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0.5f, 0.5f}), RMatrix(4, 1)), 0);
  // With that vector as centering, the group modulo centering has 4.
  const RMatrix cen = centering({{0, 0, 0, 0}, {0, 0, 0.5f, 0.5f}});
  generatesgfromgen({a, b}, cen, ops);
  EXPECT_EQ(ops.size(), 4u);
}

TEST_F(SymmetryTools, OriginShifts) {
  SymOpList ops{inversion3()};
  shiftsgorigin(ops, {0.25f, 0, 0}, 0);
  expectvec(ops[0].t, {0.5f, 0, 0});
  ops = {inversion3()};
  shiftsgorigin(ops, {0.75f, 0, 0}, 0);
  expectvec(ops[0].t, {1.5f, 0, 0});  // not reduced
  ops = {inversion3(), fourz()};
  shiftsgorigin(ops, {0.75f, 0, 0}, 1);
  expectvec(ops[0].t, {0.5f, 0, 0});
  expectvec(ops[1].t, {0.75f, 0.25f, 0});  // -(R - I) v = (3/4, -3/4, 0)

  const SymOpList p1bar{identity3(), inversion3()};
  EXPECT_TRUE(equivalentorigin({0.5f, 0, 0}, p1bar, primitive));
  EXPECT_TRUE(equivalentorigin({0.5f, 0.5f, 0.5f}, p1bar, primitive));
  EXPECT_FALSE(equivalentorigin({0.25f, 0, 0}, p1bar, primitive));
  // In I-1 the origin may also move by (1/4, 1/4, 1/4).
  const RMatrix i = centering({{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
  EXPECT_TRUE(equivalentorigin({0.25f, 0.25f, 0.25f}, p1bar, i));
}
