#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "data/grid_reflections.h"
#include "data/grids.h"
#include "data/merge_equivalents.h"
#include "data/working_set.h"
#include "driver/base/fortran_format.h"
#include "test_working_set_fixture.h"

using qx::qx_module;
using namespace wstest;

namespace {

const std::vector<float> ortho{7.1f, 9.3f, 11.7f, 90, 90, 90};
const std::vector<float> monoclinic{6.3f, 8.2f, 9.1f, 90, 104.5f, 90};
const std::vector<Atom> atoms{{0.11, 0.23, 0.07, 6.0}, {0.31, 0.05, 0.41, 8.0}, {0.72, 0.64, 0.19, 7.0}};

// Every reflection of the octant h, k, l >= 0 up to the resolution, with
// the model's amplitude and phase; one per set of equivalents in the groups
// of these tests, so that reflectionlist "unique" keeps them all.
void octant(int hmax, int kmax, int lmax, float sthlmax) {
  for (int h = 0; h <= hmax; ++h)
    for (int k = 0; k <= kmax; ++k)
      for (int l = 0; l <= lmax; ++l) {
        const std::vector<int> hkl{h, k, l};
        if ((h == 0 && k == 0 && l == 0) || qx::sthlofindices(hkl) > sthlmax) continue;
        const auto f = modelf(atoms, hkl);
        addreflection(hkl, static_cast<float>(std::abs(f)), std::arg(f));
      }
}

}  // namespace

// (1,0,0) in P1 fills one value of the stored half: its mate (-1,0,0) lies
// at the same position and receives the same value. In the plane h_1 = 0
// both mates are entries, with conjugate values.
TEST(WorkingSet, FriedelMatesInAndOutOfThePlaneOfFirstIndexZero) {
  setupjob(ortho, p1, {8, 8, 8});
  auto& m = qx_module;
  m.fillmissingsthl = 0.0f;
  addreflection({1, 0, 0}, 2.0f, 0.3);
  addreflection({0, 1, 2}, 3.0f, 1.1);
  std::string screen;
  ASSERT_FALSE(process(screen)) << screen;
  ASSERT_EQ(m.mtotalf, 4);
  ASSERT_EQ(m.mendf, 3);
  std::vector<std::vector<int>> indices;
  for (const auto& r : m.memrefl) indices.push_back(r.indices);
  // grid order: position of (1,0,0) is 2, (0,1,2) 2*(5 + 2*40), (0,-1,-2) 2*(5*7 + 40*6)
  EXPECT_EQ(indices, (std::vector<std::vector<int>>{{0, 0, 0}, {1, 0, 0}, {0, 1, 2}, {0, -1, -2}}));
  const auto& a = m.memrefl[1];
  EXPECT_EQ(a.position, 2);
  EXPECT_NEAR(a.inputa, 2.0f * std::cos(0.3f), 1e-6f);
  EXPECT_NEAR(a.inputb, -2.0f * std::sin(0.3f), 1e-6f);
  EXPECT_NEAR(a.obsamp, 2.0f, 1e-6f);
  EXPECT_EQ(a.code, qx::ReflectionCode::knownphase);
  const auto& b = m.memrefl[2];
  const auto& c = m.memrefl[3];
  EXPECT_NEAR(b.inputa, c.inputa, 1e-6f);
  EXPECT_NEAR(b.inputb, -c.inputb, 1e-6f);
  EXPECT_NEAR(b.inputb, -3.0f * std::sin(1.1f), 1e-6f);
  for (size_t j = 1; j < m.memrefl.size(); ++j) {
    EXPECT_GT(m.memrefl[j].position, m.memrefl[j - 1].position);
    EXPECT_EQ(m.memrefl[j].curra, 0.0f);
  }
  // refl keeps its signed positions: (1,0,0) stored as itself.
  EXPECT_EQ(m.refl[0].position, 2);
}

// The expansion of one reflection per set of equivalents must give, at every
// filled position, the structure factor of the model that made them
// (conjugate convention: A = Re F, B = -Im F).
TEST(WorkingSet, ExpansionReproducesTheModel) {
  struct Case {
    const std::vector<std::string>* group;
    std::vector<float> cell;
    std::vector<int> nvox;
  } cases[] = {{&p212121, ortho, {16, 20, 24}}, {&p21c, monoclinic, {16, 20, 24}}};
  for (const Case& c : cases) {
    setupjob(c.cell, *c.group, c.nvox);
    auto& m = qx_module;
    m.reflectionlist = "unique";
    octant(6, 8, 10, 0.45f);
    if (c.group == &p21c)  // the octant holds one of each pair h,k,l / h,k,-l only
      for (int h = 1; h <= 6; ++h)
        for (int l = 1; l <= 10; ++l)
          for (int k = 0; k <= 8; ++k) {
            const std::vector<int> hkl{h, k, -l};
            if (qx::sthlofindices(hkl) > 0.45f) continue;
            const auto f = modelf(atoms, hkl);
            addreflection(hkl, static_cast<float>(std::abs(f)), std::arg(f));
          }
    std::string screen;
    ASSERT_FALSE(process(screen)) << screen;
    int filled = 0;
    for (int j = 1; j <= m.mendf; ++j) {
      const auto& r = m.memrefl[static_cast<size_t>(j)];
      ASSERT_EQ(qx::arraylocationsf(r.indices).position, r.position);
      ASSERT_EQ(qx::arraylocationsf(r.indices).friedel, 1);
      if (r.code == qx::ReflectionCode::missing) continue;
      ++filled;
      const auto f = modelf(atoms, r.indices);
      ASSERT_NEAR(r.inputa, f.real(), 2e-4 * 21.0) << r.indices[0] << r.indices[1] << r.indices[2];
      ASSERT_NEAR(r.inputb, -f.imag(), 2e-4 * 21.0) << r.indices[0] << r.indices[1] << r.indices[2];
    }
    // Every position of the stored half within the resolution is filled
    // (extinct input reflections are used too).
    int expected = 0;
    std::vector<int> h(3);
    for (int64_t p = 1; p < m.nvoxtotsf; ++p) {
      qx::centredindices(p, h);
      if (qx::withinindexbound(h) && qx::sthlofindices(h) <= 0.45f) ++expected;
    }
    EXPECT_EQ(filled, expected);
  }
}

TEST(WorkingSet, IndicesMustStayBelowHalfTheVoxelDivision) {
  struct Case {
    int nvox;
    int index;
    bool stops;
    const char* shown = "";  // the maximum as the message shows it
  } cases[] = {{8, 3, false}, {8, 4, true, "  4"}, {9, 4, false}, {9, 5, true, "  5"},
               // wider than the field: in full
               {8, 1000, true, "1000"}};
  for (const Case& c : cases) {
    setupjob({10, 10, 10, 90, 90, 90}, p1, {c.nvox, 12, 12});
    addreflection({1, 0, 0}, 1.0f);
    addreflection({c.index, 2, 1}, 1.0f);
    std::string screen;
    EXPECT_EQ(process(screen), c.stops) << c.nvox << ' ' << c.index;
    const std::string messages = "Error, the maximum of the reflection index h is" + std::string(c.shown) +
                                 "\nThis reaches or exceeds half of the voxel division along that axis.\n"
                                 "Please, increase the voxel division appropriately.\n";
    EXPECT_EQ(screen.find(messages) != std::string::npos, c.stops) << screen;
    const std::string log = logtext();
    EXPECT_NE(log.find("Maximum indices in expanded reflection set:" + qx::fortranformat("(3i4)", {c.index, 2, 1})),
              std::string::npos)
        << log;
  }
}

// Missing reflections: every empty position inside the resolution that is
// not extinct and stays off the half-way planes; none when the limit is 0.
TEST(WorkingSet, MissingReflections) {
  for (float limit : {0.0f, 0.3f, 0.9f}) {
    setupjob(ortho, p212121, {16, 20, 24});
    auto& m = qx_module;
    m.fillmissingsthl = limit;
    addreflection({1, 1, 1}, 5.0f);
    addreflection({0, 0, 0}, 40.0f);
    std::string screen;
    ASSERT_FALSE(process(screen)) << screen;
    int expected = 0;
    std::vector<int> h(3);
    for (int64_t p = 1; p < m.nvoxtotsf; ++p) {
      qx::centredindices(p, h);
      int op = 0;
      bool observed = false;
      for (int sx : {1, -1})
        for (int sy : {1, -1})
          for (int sz : {1, -1}) observed = observed || h == std::vector<int>{sx, sy, sz};
      if (!observed && qx::withinindexbound(h) && qx::sthlofindices(h) < limit && !qx::extinct(h, op)) ++expected;
    }
    EXPECT_EQ(m.missingnr, expected) << limit;
    EXPECT_EQ(m.mtotalf, expected + 8 / 2 + 1) << limit;  // 8 equivalents, 4 stored, and F(000)
    for (const auto& r : m.memrefl) {
      int op = 0;
      if (r.code == qx::ReflectionCode::missing) {
        EXPECT_FALSE(qx::extinct(r.indices, op));
        EXPECT_EQ(r.obsamp, 0.0f);
        EXPECT_NE(r.indices[0], -8);  // the half-way plane of the first axis
      }
    }
    EXPECT_EQ(m.memrefl[0].obsamp, 40.0f);  // F(000) from the input
    const std::string log = logtext();
    EXPECT_NE(log.find("Number of reflections treated as missing:" + qx::fortranformat("(i7)", {expected}) + "\n"),
              std::string::npos);
  }
}

// A satellite position whose satellite index never occurs in the input is
// not made a missing reflection.
TEST(WorkingSet, SatelliteIndicesOfTheInputOnly) {
  qx::resetrunstate();
  auto& m = qx_module;
  m.sdim = 4;
  m.rdim = 3;
  m.ncellpar = 6;
  m.cell = {8, 8, 8, 90, 90, 90, 0};
  m.qvec = qx::RMatrix(3, 1);
  m.qvec(2, 0) = 0.31f;
  m.terminal = 0;
  int flag = 0;
  qx::allfromcell(flag);
  m.nsym = 1;
  m.ncenter = 1;
  qx::allocatesg(m.smop, 4, 1);
  qx::onesym("x1,x2,x3,x4", m.smop[0], 1, flag);
  m.center = qx::RMatrix(4, 1);
  ASSERT_EQ(flag, 0);
  m.nvox = {8, 8, 8, 4};
  int err = 0;
  qx::completesymmetry(err);
  ASSERT_EQ(err, 0);
  qx::setvoxeldivision(m.nvox);
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  m.fillmissingsthl = 0.5f;
  addreflection({1, 0, 0, 0}, 1.0f);
  addreflection({1, 1, 0, 1}, 1.0f);
  std::string screen;
  ASSERT_FALSE(process(screen)) << screen;
  int order[3] = {0, 0, 0};  // missing entries with satellite index -1, 0, 1
  for (const auto& r : m.memrefl)
    if (r.code == qx::ReflectionCode::missing) {
      ASSERT_GE(r.indices[3], -1);
      ASSERT_LE(r.indices[3], 1);
      ++order[r.indices[3] + 1];
    }
  // The mate of (1,1,0,1) brings satellite index -1 only through Friedel's
  // law; the table holds the indices as read: 0 and 1.
  EXPECT_EQ(order[0], 0);
  EXPECT_GT(order[1], 0);
  EXPECT_GT(order[2], 0);
}

TEST(WorkingSet, LogSectionsAndOwners) {
  setupjob(ortho, p212121, {16, 20, 24});
  auto& m = qx_module;
  m.expandedlog = 1;
  m.fips = "yes";
  m.fillmissingsthl = 0.2f;
  m.intformatchlow = 3.0f;
  addreflection({0, 0, 3}, 4.0f);
  addreflection({0, 0, -3}, 6.0f);
  addreflection({1, 2, 3}, 2.0f);
  std::string screen;
  ASSERT_FALSE(process(screen)) << screen;
  ASSERT_EQ(m.totalf, 2);
  // owners: the refl entry of each filled entry, -1 for missing and F(000)
  ASSERT_EQ(m.memrefl2refl.size(), m.memrefl.size());
  EXPECT_EQ(m.memrefl2refl[0], -1);
  for (size_t j = 1; j < m.memrefl.size(); ++j) {
    const auto& r = m.memrefl[j];
    if (r.code == qx::ReflectionCode::missing) {
      EXPECT_EQ(m.memrefl2refl[j], -1);
    } else {
      const auto& owner = m.refl[static_cast<size_t>(m.memrefl2refl[j])];
      EXPECT_EQ(owner.code, r.code);
      EXPECT_NEAR(owner.obsamp, r.obsamp, 1e-5f);
    }
  }
  const std::string log = logtext();
  const std::string expected =
      "Number of reflections in the input file:         3\n"
      "\n-------------------------\nAveraging of reflections:\n-------------------------\n"
      "Redundancy   : 1.500\nRint         :38.462\n\n"
      "Reflections read from the input file and averaged:\n"
      "Number:    h    k    l         F          ArrayLocation\n"
      "     1:    0    0    3        5.099020          1080\n"
      "     2:    1    2    3        2.000000          1118\n\n"
      "\n---------------------------------------------\n"
      "Extinct reflections found in the  input file:\n"
      "---------------------------------------------\n"
      "The reflection (number, indices) is extinct due to the indicated symmetry operation.\n"
      "    1:   0   0   3     SymOp:  2  Amplitude:    5.0990\n"
      "Info:    1 reflections found that are extinct according to the symmetry.\n"
      "These reflections will be used in the calculation.\n"
      "Maximum indices in expanded reflection set:   1   2   3\n\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  // amplitudes above 3 for the matching with a reference: (0,0,3) and its
  // mate, both entries of the plane h = 0
  EXPECT_NE(log.find("The following reflections will be used for matching with the reference file:\n"
                     "   0   0   3        5.099020\n   0   0  -3        5.099020\n"),
            std::string::npos)
      << log;
}
