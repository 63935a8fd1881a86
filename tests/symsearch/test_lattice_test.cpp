// The work space of the symmetry search: cell corners, lattice steps, and
// the test whether a translation belongs to the known or candidate lattice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/state/qx_symsearch.h"
#include "driver/state/run_state.h"
#include "symsearch/lattice_test.h"

using namespace qx;

namespace {

// Lays the vectors out one per column of an n-row matrix, the form the centering tables center and
// guesscen take; each vector needs at least n entries.
RMatrix columns(int n, const std::vector<RVector>& vs) {
  RMatrix c(n, static_cast<int>(vs.size()));
  for (size_t k = 0; k < vs.size(); ++k)
    for (int i = 0; i < n; ++i) c(i, static_cast<int>(k)) = vs[k][i];
  return c;
}

}  // namespace

TEST(LatticeTest, TranslationsOfKnownLattices) {
  struct Probe {
    RVector t;
    bool lattice;
  };
  struct Case {
    const char* lattice;
    std::vector<RVector> centers;
    RVector stepd;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases{
      {"P", {{0, 0, 0}}, {1, 1, 1}, {{{0.5f, 0, 0}, true}, {{0.3f, 0.1f, 0.7f}, true}}},
      {"I",
       {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
       {0.5f, 0.5f, 0.5f},
       {{{0.5f, 0.5f, 0.5f}, true},
        {{1, 0, 0}, true},
        {{0.5f, 0, 0}, false},
        {{-0.5f, 1.5f, 0.5f}, true},
        {{0.5f, 0.5f, 0.499f}, false}}},
      {"C",
       {{0, 0, 0}, {0.5f, 0.5f, 0}},
       {0.5f, 0.5f, 1},
       {{{0.5f, 0.5f, 0}, true}, {{0.5f, 0.5f, 0.5f}, false}, {{0, 0.5f, 0}, false}}},
      {"R (obverse)",
       {{0, 0, 0}, {2 / 3.0f, 1 / 3.0f, 1 / 3.0f}, {1 / 3.0f, 2 / 3.0f, 2 / 3.0f}},
       {1 / 3.0f, 1 / 3.0f, 1 / 3.0f},
       {{{1 / 3.0f, 2 / 3.0f, 2 / 3.0f}, true}, {{1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, false}}},
      // A component of 0.00001 or less counts as zero for the step.
      {"tiny component", {{0, 0, 0}, {0.5f, 0.00001f, 0}}, {0.5f, 1, 1}, {}},
  };
  for (const auto& c : cases) {
    // Each case starts from a cleared state, so the previous lattice's steps and corners cannot
    // carry over.
    resetrunstate();
    qx_module.sdim = 3;
    qx_module.center = columns(3, c.centers);
    qx_module.ncenter = static_cast<int>(c.centers.size());
    prepareforsym(knownlattice);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(qx_symsearch.stepd[i], c.stepd[i]) << c.lattice << " " << i;
    for (const auto& p : c.probes)
      EXPECT_EQ(checklatttrans(p.t, knownlattice), p.lattice)
          << c.lattice << " (" << p.t[0] << "," << p.t[1] << "," << p.t[2] << ")";
  }
}

// The candidate lattice is A-centred while the known one is primitive. A translation is judged
// only against the lattice named, an index naming neither lattice accepts every translation, and
// stepd follows the lattice prepareforsym was last given.
TEST(LatticeTest, CandidateLatticeIsSeparateFromTheKnownOne) {
  resetrunstate();
  qx_module.sdim = 3;
  qx_module.center = columns(3, {{0, 0, 0}});
  qx_module.ncenter = 1;
  qx_symsearch.guesscen = columns(3, {{0, 0, 0}, {0, 0.5f, 0.5f}});
  qx_symsearch.nguesscen = 2;
  prepareforsym(candidatelattice);
  EXPECT_EQ(qx_symsearch.stepd, (RVector{1, 0.5f, 0.5f}));
  EXPECT_FALSE(checklatttrans({0.5f, 0.5f, 0}, candidatelattice));
  EXPECT_TRUE(checklatttrans({0, 0.5f, 0.5f}, candidatelattice));
  EXPECT_TRUE(checklatttrans({0.5f, 0.5f, 0}, knownlattice));  // primitive
  EXPECT_TRUE(checklatttrans({0.5f, 0.5f, 0}, 3));             // no such lattice
  prepareforsym(knownlattice);
  EXPECT_EQ(qx_symsearch.stepd, (RVector{1, 1, 1}));
}

TEST(LatticeTest, CellCornersInOdometerOrder) {
  resetrunstate();
  qx_module.sdim = 4;
  qx_module.ncenter = 1;
  qx_module.center = RMatrix(4, 1);
  prepareforsym(knownlattice);
  const IMatrix& p = qx_symsearch.p;
  ASSERT_EQ(p.rows, 4);
  ASSERT_EQ(p.cols, 16);
  // With sdim 4 there are 2^4 = 16 corners, and row i of column col holds bit i of col: column 5
  // is (1, 0, 1, 0).
  for (int col = 0; col < 16; ++col)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p(i, col), (col >> i) & 1) << "column " << col;
  EXPECT_EQ(qx_symsearch.mind.size(), 4u);
  EXPECT_EQ(qx_symsearch.maxd.size(), 4u);
}

TEST(LatticeTest, ResetClearsTheWorkSpace) {
  resetrunstate();
  qx_module.sdim = 3;
  prepareforsym(knownlattice);
  qx_symsearch.nguesscen = 4;
  // The second reset must empty the corners, the steps and the candidate count set just before.
  resetrunstate();
  EXPECT_EQ(qx_symsearch.p.cols, 0);
  EXPECT_TRUE(qx_symsearch.stepd.empty());
  EXPECT_EQ(qx_symsearch.nguesscen, 0);
}
