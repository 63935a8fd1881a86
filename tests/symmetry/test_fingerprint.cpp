// Space-group fingerprints: the base-64 coding, the standardisation steps,
// the codes of known groups worked by hand, the look-up by fingerprint and
// the fingerprint column of the settings table, recomputed from the rows'
// Hall symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "fingerprint_column.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/privileged_origin.h"
#include "symmetry/sg_fingerprint.h"
#include "symmetry/sg_table.h"
#include "symmetry/symmetry_tools.h"

using namespace qx;

namespace {

using Group = qxtest::HallGroup;
using qxtest::hallgroup;

int rowof(std::string_view hm) { return sglistbyhm(hm); }

// An origin text "(1/4,3/4,0)" as a vector.
RVector parseorigin(std::string text) {
  RVector v;
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text.substr(1, text.size() - 2));
  std::string part;
  while (in >> part) {
    const size_t slash = part.find('/');
    v.push_back(slash == std::string::npos ? std::stof(part)
                                           : std::stof(part.substr(0, slash)) / std::stof(part.substr(slash + 1)));
  }
  return v;
}

class Fingerprint : public ::testing::Test {
 protected:
  void SetUp() override { resetrunstate(); }
};

}  // namespace

TEST_F(Fingerprint, Base64Digits) {
  EXPECT_EQ(nr2char(0), '0');
  EXPECT_EQ(nr2char(10), 'A');
  EXPECT_EQ(nr2char(36), 'a');
  EXPECT_EQ(nr2char(62), '{');
  EXPECT_EQ(nr2char(63), '}');
  EXPECT_EQ(char2nr('Z'), 35);
  EXPECT_EQ(char2nr('}'), 63);
  EXPECT_EQ(sgfp_errorcode(), 0);
  EXPECT_EQ(nr2char(64), '!');
  EXPECT_EQ(sgfp_errorcode(), -2);
  resetrunstate();  // a new job starts without an error
  EXPECT_EQ(sgfp_errorcode(), 0);
  char2nr('!');
  EXPECT_EQ(sgfp_errorcode(), -1);
}

TEST_F(Fingerprint, BaseConversionAndPadding) {
  // The identity's nine digits R(i,j) + 1 in base 3 are 16484, "41a" in base 64.
  EXPECT_EQ(string2nr("211121112", 3), 16484);
  EXPECT_EQ(convertbase("211121112", 3, 64), "41a");
  EXPECT_EQ(convertbase("110", 2, 64), "6");
  EXPECT_EQ(convertbase("000", 1, 64), "");  // zero writes no digit ...
  EXPECT_EQ(padzeroes("", 1), "0");           // ... and the padding fills it
  EXPECT_EQ(padzeroes("qW", 3), "0qW");
  EXPECT_EQ(padzeroes("41a", 2), "41a");
  EXPECT_EQ(nr2string(4095, 64), "}}");
}

TEST_F(Fingerprint, CodeLengthsInSinglePrecision) {
  struct Case {
    int d, n, length;
  };
  // d^n = 64^q gives q digits, not q + 1.
  for (const Case c : {Case{3, 9, 3}, Case{2, 3, 1}, Case{4, 3, 1}, Case{8, 2, 1}, Case{5, 3, 2},
                       Case{1, 3, 1}, Case{16, 3, 2}, Case{12, 3, 2}})
    EXPECT_EQ(codelength(c.d, c.n), c.length) << c.d << "^" << c.n;
}

TEST_F(Fingerprint, CenteringStepRanges) {
  RVector step;
  IVector low, high;
  // One third in single precision lies just above 1/3: the range is -2..2.
  RMatrix r(3, 3);
  for (int i = 0; i < 3; ++i) {
    r(i, 1) = i == 0 ? 2.0f / 3.0f : 1.0f / 3.0f;
    r(i, 2) = i == 0 ? 1.0f / 3.0f : 2.0f / 3.0f;
  }
  centeringsteps(r, 3, step, low, high);
  EXPECT_EQ(low, (IVector{-2, -2, -2}));
  EXPECT_EQ(high, (IVector{2, 2, 2}));
  // Halves give -2..2, an axis without centering component -1..1.
  RMatrix c(3, 2);
  c(0, 1) = 0.5f;
  c(1, 1) = 0.5f;
  centeringsteps(c, 3, step, low, high);
  EXPECT_EQ(low, (IVector{-2, -2, -1}));
  EXPECT_EQ(high, (IVector{2, 2, 1}));
  EXPECT_EQ(step[2], 1.0f);
}

// Centering components no lattice has (1/10000 on two axes) would make a
// box of 4e8 shifts: the fingerprint's and the translation reduction's
// searches both stop.
TEST_F(Fingerprint, CenteringStepsNoLatticeHasStop) {
  RMatrix c(3, 2);
  c(0, 1) = 0.0001f;
  c(1, 1) = 0.0001f;
  RVector step;
  IVector low, high;
  EXPECT_THROW(centeringsteps(c, 3, step, low, high), StopProgram);
  SymOp op;
  op.r = unitmat(3).a;
  op.t = {0.3f, 0.0f, 0.0f};
  SymOpList ops{op};
  EXPECT_THROW(maptominimalpositivet(ops, c), StopProgram);
}

TEST_F(Fingerprint, OriginTexts) {
  EXPECT_EQ(vectortostring({0.75f, 0.0f, 0.0f}), "(3/4,0,0)");
  EXPECT_EQ(vectortostring({0.125f, 0.125f, 0.125f}), "(1/8,1/8,1/8)");
  EXPECT_EQ(vectortostring({-0.25f, 1.0f, 0.000005f}), "(-1/4,1/1,0)");
  EXPECT_EQ(vectortostring({0.0f, 0.0f, 11.0f / 12.0f}), "(0,0,11/12)");
  // No fraction below a denominator of 100 within 0.001: five decimals.
  EXPECT_EQ(vectortostring({0.00523f, 0.0f, 0.0f}), "(0.00523,0,0)");
}

TEST_F(Fingerprint, TranslationComparisons) {
  // More zero components first, then the shorter vector, then more
  // positive components, then the larger leading component.
  EXPECT_TRUE(firstintrvecbetter({0, 0, 0.5f}, {0.25f, 0, 0.25f}));
  EXPECT_TRUE(firstintrvecbetter({0.25f, 0, 0}, {0, 0, 0.5f}));
  EXPECT_TRUE(firstintrvecbetter({0.25f, 0.25f, 0}, {-0.25f, 0.25f, 0}));
  EXPECT_TRUE(firstintrvecbetter({0.5f, 0, 0}, {0, 0.5f, 0}));
  EXPECT_FALSE(firstintrvecbetter({0, 0.5f, 0}, {0, 0.5f, 0}));
  // A vector with no positive component is never better, unless it is zero.
  EXPECT_FALSE(firstintrvecbetter({-0.25f, 0, 0}, {0.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(firstintrvecbetter({0, 0, 0}, {0.5f, 0, 0}));
  EXPECT_TRUE(firstvecbigger({0.5f, 0, 0}, {0, 0.5f, 0.5f}));
  EXPECT_FALSE(firstvecbigger({0.5f, 0, 0}, {0.5f, 0, 0}));
}

TEST_F(Fingerprint, SortAndGeneratorsOfPmmm) {
  Group g = hallgroup("-P 2 2");
  sortsymopsforgen(g.ops, g.centers);
  // The inversion first, the identity last.
  EXPECT_EQ(g.ops.front().r, (IVector{-1, 0, 0, 0, -1, 0, 0, 0, -1}));
  EXPECT_EQ(g.ops.back().r, (IVector{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // Larger fixed space (the mirrors, rank 2) before the twofold axes; among
  // the mirrors the larger R(1,1) first.
  EXPECT_EQ(g.ops[1].r, (IVector{1, 0, 0, 0, 1, 0, 0, 0, -1}));
  const std::vector<int> gens = searchgenerators(g.ops, g.centers);
  ASSERT_EQ(gens.size(), 3u);
  EXPECT_EQ(gens[0], 0);
}

TEST_F(Fingerprint, StandardisedTranslationsOfAScrewAndAGlide) {
  // The screw of P21/c at a translation off by a lattice vector keeps its
  // intrinsic part (0, 1/2, 0); the glide its (0, 0, 1/2).
  Group g = hallgroup("-P 2ybc");
  for (SymOp& op : g.ops)
    for (float& t : op.t) t += 1.0f;
  standardintrvec(g.ops, g.centers);
  maptominimalpositivet(g.ops, g.centers);
  for (const SymOp& op : g.ops) {
    if (op.r == IVector{-1, 0, 0, 0, 1, 0, 0, 0, -1} || op.r == IVector{1, 0, 0, 0, -1, 0, 0, 0, 1}) {
      EXPECT_EQ(op.t, (RVector{0, 0.5f, 0.5f}));
    }
  }
}

TEST_F(Fingerprint, CodesOfKnownGroups) {
  const std::pair<const char*, const char*> cases[] = {
      {"P 1", "33001041a0 (0,0,0)"},
      {"-P 1", "3300100n{0 (0,0,0)"},
      {"P 2y", "3300100qW0 (0,0,0)"},
      {"P 2yb", "3300120qW2 (0,0,0)"},
      {"C 2y", "33121060qW0 (0,0,0)"},
      {"F 1", "3322103541a0 (0,0,0)"},
      {"R 1", "331310H41a0 (0,0,0)"},
      {"-P 2y", "3300200n{03}20 (0,0,0)"},
  };
  for (const auto& [hall, text] : cases) EXPECT_EQ(qxtest::hallfingerprint(hall), text) << hall;
}

TEST_F(Fingerprint, CheckingRowsOfTheTable) {
  const std::pair<const char*, const char*> rows[] = {
      {"P1", "33001041a0 (0,0,0)"},
      {"P-1", "3300100n{0 (0,0,0)"},
      {"C2/c", "33122260n{03}21 (0,0,0)"},
      {"P42/nnm", "3300320n{71xQ73}27 (1/4,3/4,1/4)"},
      {"P6122", "3300263Xx0142p00 (0,0,11/12)"},
      {"Fd-3", "332224352IEL2ewL (5/8,1/8,1/8)"},
  };
  for (const auto& [hm, text] : rows) {
    const int row = rowof(hm);
    ASSERT_GE(row, 0) << hm;
    EXPECT_EQ(qxtest::rowfingerprint(row), text) << hm;
    EXPECT_EQ(sgfingerprint[row], std::string_view(text).substr(0, std::string_view(text).find(' '))) << hm;
  }
}

TEST_F(Fingerprint, SameGroupWrittenDifferentlyGivesTheSameCode) {
  Group g = hallgroup("-C 2yc");
  const RVector origin = {0, 0, 0};
  std::string want;
  RMatrix centers = g.centers;
  sgfp(g.ops, centers, origin, want);
  ASSERT_EQ(want, "33122260n{03}21 (0,0,0)");

  // Operations reversed (the identity kept first), translations moved by
  // lattice and centering translations, centering vectors reversed.
  SymOpList ops(g.ops.begin() + 1, g.ops.end());
  std::reverse(ops.begin(), ops.end());
  ops.insert(ops.begin(), g.ops.front());
  for (size_t k = 0; k < ops.size(); ++k) {
    ops[k].t[0] += (k % 2 == 0) ? 0.5f : -1.0f;
    ops[k].t[1] += (k % 2 == 0) ? 0.5f : 2.0f;
  }
  RMatrix reversed(3, 2);
  reversed(0, 0) = 0.5f;
  reversed(1, 0) = 0.5f;
  const SymOpList given = ops;
  std::string text;
  sgfp(ops, reversed, origin, text);
  EXPECT_EQ(text, want);
  // The operations are left alone; the centering vectors end sorted.
  EXPECT_EQ(ops.size(), given.size());
  for (size_t k = 0; k < ops.size(); ++k) EXPECT_EQ(ops[k].t, given[k].t);
  EXPECT_EQ(reversed(0, 0), 0.0f);
  EXPECT_EQ(reversed(0, 1), 0.5f);
}

TEST_F(Fingerprint, AGroupThatCannotBeCodedDoesNotStopTheNext) {
  // A twofold screw with the translation 1/65: its denominator is no
  // base-64 digit.
  Group g = hallgroup("P 2y");
  g.ops[1].t = {0, 1.0f / 65.0f, 0};
  std::string text = "as given";
  sgfp(g.ops, g.centers, {0, 0, 0}, text);
  EXPECT_EQ(sgfp_errorcode(), -2);
  EXPECT_EQ(text, "as given");

  Group p1 = hallgroup("P 1");
  sgfp(p1.ops, p1.centers, {0, 0, 0}, text);
  EXPECT_EQ(sgfp_errorcode(), 0);
  EXPECT_EQ(text, "33001041a0 (0,0,0)");
}

TEST_F(Fingerprint, LookupByFingerprint) {
  // The first "S" row among those that match, else the first match.
  EXPECT_EQ(sglistbyfp("33122270n{03}21"), rowof("I2/a"));
  EXPECT_EQ(sglistbyfp("33123260n{541Y53}25"), rowof("Ccca"));
  EXPECT_EQ(sglistbyfp("332224352IEL2ewL"), rowof("Fd-3:1"));
  EXPECT_EQ(sglistbyfp("3300100n{0 (3/4,0,0)"), rowof("P-1"));  // the origin part is cut off
  EXPECT_EQ(sglistbyfp("33001041a0"), rowof("P1"));
  EXPECT_EQ(sglistbyfp("3300222f002I83"), rowof("P213"));
  EXPECT_EQ(sglistbyfp("33122272f002I81"), rowof("I213"));
  EXPECT_EQ(sglistbyfp("3300100n{"), -1);
  EXPECT_EQ(sglistbyfp(""), -1);
  EXPECT_EQ(sglistbyfp(" 33001041a0"), -1);
}

// The column stored in sg_fingerprint_data.cpp is what our own code gives
// for every row, whether each row starts a job (kept tolerance 0.00001) or
// comes after other symmetry work (kept tolerance 0.001); so are the two
// codes the table stores for P213 and I213. The computed origin is the
// table's origin or, for twelve rows, one equivalent to it (and for I213).
namespace {

void expectcolumn(float preset) {
  const std::vector<std::string> equivalentrows = {"C2/n", "I212121", "Cmma", "Abmm", "Bmam",    "Cccb", "Abaa",
                                                   "Acaa", "Bbcb",    "Icab", "I213", "Fd-3c:1", "Fd-3c"};
  int equivalent = 0;
  for (int i = 0; i < nsglist; ++i) {
    resetrunstate();
    from0to1vec({}, preset);
    const std::string text = qxtest::rowfingerprint(i);
    const std::string code = text.substr(0, text.find(' '));
    const std::string origin = text.substr(text.find(' ') + 1);
    const std::string hm(sglist[i].hmsymbol);
    EXPECT_EQ(code, sgfingerprint[i]) << hm;
    if (!sglist[i].fingerprint.empty()) {
      EXPECT_EQ(code, sglist[i].fingerprint) << hm;
    }
    if (origin == sglist[i].origin) continue;
    ++equivalent;
    const Group g = hallgroup(std::string(sglist[i].hallsymbol));
    RVector shift = parseorigin(origin);
    const RVector stored = parseorigin(std::string(sglist[i].origin));
    for (size_t k = 0; k < shift.size(); ++k) shift[k] -= stored[k];
    EXPECT_TRUE(equivalentorigin(shift, g.ops, g.centers)) << hm << " " << origin;
    EXPECT_NE(std::find(equivalentrows.begin(), equivalentrows.end(), hm), equivalentrows.end())
        << hm << " " << origin << " table " << sglist[i].origin;
  }
  EXPECT_EQ(equivalent, 13);
}

}  // namespace

TEST_F(Fingerprint, ColumnRecomputesIdentically) { expectcolumn(0.00001f); }

TEST_F(Fingerprint, ColumnRecomputesIdenticallyAfterOtherSymmetryWork) { expectcolumn(0.001f); }
