// Properties, symbols and coordinate triplets of single operations, on
// hand-worked operations.
#include <gtest/gtest.h>

#include <string>

#include "driver/state/run_state.h"
#include "symmetry/symop_props.h"

namespace {

// An operation from its rotation rows and translation.
qx::SymOp makeop(std::initializer_list<int> rows, std::vector<float> t) {
  // Precondition: rows holds exactly n*n values in row order, where n is the length of t; the
  // iterator is advanced once per element without a count check.
  const int n = static_cast<int>(t.size());
  // The rotation starts as n*n zeros and is filled row by row below, so makeop({...9 values}, {3
  // values}) gives a 3x3 operation and 16 values with 4 translations a (3+1)-dimensional one.
  qx::SymOp op{t, std::vector<int>(static_cast<size_t>(n) * n)};
  auto it = rows.begin();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) op.at(i, j) = *it++;
  return op;
}

// Fills the properties with 3 as the third argument, and every case in this file goes through it,
// the four-dimensional ones included.
qx::SymOpProps props(const qx::SymOp& op) {
  qx::SymOpProps p;
  qx::fillsymprops(op, p, 3);
  return p;
}

// One hand-worked row: each integer field is compared with the same-named member of SymOpProps, w
// with its first three components, and style1 and style2 with symopsymbol in styles 1 and 2.
struct Expected {
  const char* name;
  qx::SymOp op;
  int rank, det, order, ordert, sense, trace, axiscode;
  std::vector<float> w;
  const char* style1;
  const char* style2;
};

class SymOpProps : public testing::Test {
 protected:
  // Resets the run state before every test so that nothing left by an earlier test changes the
  // results.
  void SetUp() override { qx::resetrunstate(); }
};

TEST_F(SymOpProps, HandWorkedOperations) {
  // Translations of 1/3 and 2/3 are not exact in float, which is why w is compared with a 1e-5
  // tolerance rather than exactly.
  const float third = 1.0f / 3.0f;
  const Expected cases[] = {
      {"identity", makeop({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}), 0, 1, 1, 1, 0, 3, 0, {0, 0, 0}, "  1", "  1"},
      {"inversion", makeop({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}), 3, -1, 2, 1, 0, -3, 0, {0, 0, 0},
       " -1", " -1"},
      {"21 along b", makeop({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5f, 0.5f}), 2, 1, 2, 2, 0, -1, 10,
       {0, 0.5f, 0}, "  21", "  2_1(0,1,0)"},
      {"c glide", makeop({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0.5f, 0.5f}), 1, -1, 2, 2, 0, 1, 10,
       {0, 0, 0.5f}, "c", "c(0,1,0)"},
      {"mirror", makeop({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0}), 1, -1, 2, 1, 0, 1, 10, {0, 0, 0},
       "  m", "  m(0,1,0)"},
      {"31", makeop({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, third}), 2, 1, 3, 3, 1, 0, 100,
       {0, 0, third}, "  31", "  3+_1(0,0,1)"},
      {"32", makeop({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 2 * third}), 2, 1, 3, 3, 1, 0, 100,
       {0, 0, 2 * third}, "  32", "  3+_2(0,0,1)"},
      {"31 of the other hand", makeop({-1, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, third}), 2, 1, 3, 3, -1, 0,
       100, {0, 0, third}, "  31", "  3-_1(0,0,1)"},
      {"-3", makeop({0, 1, 0, -1, 1, 0, 0, 0, -1}, {0, 0, 0}), 3, -1, 6, 1, 0, 0, 100, {0, 0, 0}, " -3",
       " -3(0,0,1)"},
      {"-6", makeop({-1, 1, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 0}), 3, -1, 6, 1, 0, -2, 100, {0, 0, 0},
       " -6", " -6(0,0,1)"},
      {"-4", makeop({0, 1, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 0}), 3, -1, 4, 1, 0, -1, 100, {0, 0, 0},
       " -4", " -4(0,0,1)"},
      // P t = P (1,0,0): the intrinsic part is shortened away.
      {"2 along [110], t = (1/2,1/2,0)", makeop({0, 1, 0, 1, 0, 0, 0, 0, -1}, {0.5f, 0.5f, 0}), 2, 1, 2, 1,
       0, -1, 11, {0, 0, 0}, "  2", "  2(1,1,0)"},
      {"2 along [110], t = (1,0,0)", makeop({0, 1, 0, 1, 0, 0, 0, 0, -1}, {1, 0, 0}), 2, 1, 2, 1, 0, -1, 11,
       {0, 0, 0}, "  2", "  2(1,1,0)"},
      {"2 along [1-10]", makeop({0, -1, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 0}), 2, 1, 2, 1, 0, -1, -9,
       {0, 0, 0}, "  2", "  2(1,-1,0)"},
      {"n glide", makeop({1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.5f, 0.5f, 0}), 1, -1, 2, 2, 0, 1, 100,
       {0.5f, 0.5f, 0}, "n", "n(0,0,1)"},
      {"d glide", makeop({1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.25f, 0.25f, 0}), 1, -1, 2, 4, 0, 1, 100,
       {0.25f, 0.25f, 0}, "d", "d(0,0,1)"},
      {"42 along c", makeop({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0.5f}), 2, 1, 4, 2, 0, 1, 100,
       {0, 0, 0.5f}, "  42", "  4_2(0,0,1)"},
      {"threefold along [111]", makeop({0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0}), 2, 1, 3, 1, 0, 0, 111,
       {0, 0, 0}, "  3", "  3(1,1,1)"},
  };
  for (const auto& c : cases) {
    // The loop body is shared by all cases, so the trace names the failing operation.
    SCOPED_TRACE(c.name);
    const qx::SymOpProps p = props(c.op);
    EXPECT_EQ(p.rank, c.rank);
    EXPECT_EQ(p.det, c.det);
    EXPECT_EQ(p.order, c.order);
    EXPECT_EQ(p.ordert, c.ordert);
    EXPECT_EQ(p.sense, c.sense);
    EXPECT_EQ(p.trace, c.trace);
    EXPECT_EQ(p.axiscode, c.axiscode);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.w[i], c.w[i], 1e-5f) << i;
    // Symbols are compared exactly, padding included: rotations and screws carry leading spaces ("
    // 21") while the glide letters c, n and d do not.
    EXPECT_EQ(qx::symopsymbol(c.op, p, 3, 1), c.style1);
    EXPECT_EQ(qx::symopsymbol(c.op, p, 3, 2), c.style2);
  }
}

TEST_F(SymOpProps, SymbolOnlyInThreeDimensions) {
  const qx::SymOp op = makeop({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5f, 0});
  // Properties are still filled with 3, so only the third argument of symopsymbol differs here,
  // and with 2 or 4 the symbol comes back empty.
  EXPECT_EQ(qx::symopsymbol(op, props(op), 2, 1), "");
  EXPECT_EQ(qx::symopsymbol(op, props(op), 4, 1), "");
}

TEST_F(SymOpProps, SuperspaceLetters) {
  // A (3+1)-dimensional twofold along c and mirror normal to c, with shifts
  // along the fourth coordinate.
  const auto op4 = [](int s, float t4) {
    // s = 1 gives the twofold (-x1, -x2, x3) and s = -1 the mirror (x1, x2, -x3); the fourth
    // coordinate is kept and shifted by t4.
    return makeop({-s, 0, 0, 0, 0, -s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}, {0, 0, 0, t4});
  };
  // The letter follows t4: 0 gives 0, 1/2 gives s, 1/3 or 2/3 gives t, 1/4 or 3/4 gives q, 1/6 or
  // 5/6 gives h, and 0.2, matching none of these, gives '?'.
  const std::pair<float, const char*> twofold[] = {
      {0, "  2|0"}, {0.5f, "  2|s"}, {1.0f / 3, "  2|t"}, {2.0f / 3, "  2|t"}, {0.25f, "  2|q"},
      {0.75f, "  2|q"}, {1.0f / 6, "  2|h"}, {5.0f / 6, "  2|h"}, {0.2f, "  2|?"}};
  for (const auto& [t4, symbol] : twofold) {
    const qx::SymOp op = op4(1, t4);
    qx::SymOpProps p;
    qx::fillsymprops(op, p, 3);
    EXPECT_EQ(qx::symopsymbol(op, p, 3, 1), symbol) << t4;
  }
  const qx::SymOp mirror = op4(-1, 0.5f);
  qx::SymOpProps p;
  qx::fillsymprops(mirror, p, 3);
  // Style 2 adds the axis after the letter, as for the three-dimensional mirror.
  EXPECT_EQ(qx::symopsymbol(mirror, p, 3, 2), "  m|s(0,0,1)");
  // A reversed fourth coordinate carries no letter.
  qx::SymOp reversed = op4(1, 0.5f);
  // With x4 reversed the intrinsic share of t4 is (-1/2 + 1/2) / 2 = 0, so the letter is 0
  // although t4 is 1/2.
  reversed.at(3, 3) = -1;
  qx::fillsymprops(reversed, p, 3);
  EXPECT_EQ(qx::symopsymbol(reversed, p, 3, 1), "  2|0");
}

TEST_F(SymOpProps, IntrinsicTranslationOverEveryCoordinate) {
  // Hand-worked: w = (t + R t + ... + R^(k-1) t) / k, the translation of
  // the k-th power shared out, then shortened by lattice vectors; the
  // modulation coordinate keeps its share.
  const float third = 1.0f / 3.0f;
  const struct {
    const char* name;
    qx::SymOp op;
    std::vector<float> w;
    // ordert is the expected value of translationorder(w): 1 for no intrinsic part, 2 for halves,
    // 3 for thirds, 4 for the quarter of the coupled mirror.
    int ordert;
  } cases[] = {
      {"2 along [110], t = (1,0,0)", makeop({0, 1, 0, 1, 0, 0, 0, 0, -1}, {1, 0, 0}), {0, 0, 0}, 1},
      {"c glide", makeop({1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0.5f, 0.5f}), {0, 0, 0.5f}, 2},
      {"superspace inversion", makeop({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}, {0.1f, 0.2f, 0.3f, 0.4f}),
       {0, 0, 0, 0}, 1},
      {"a|s glide", makeop({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0.5f, 0, 0.2f, 0.5f}),
       {0.5f, 0, 0, 0.5f}, 2},
      {"21|0 turning q into -q", makeop({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1}, {0.2f, 0.4f, 0.5f, 0.3f}),
       {0, 0, 0.5f, 0}, 2},
      {"2|t", makeop({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, third}), {0, 0, 0, third}, 3},
      // the fourth row couples to x2: (R t + t) / 2 = (0, 0, 0, 1/4)
      {"mirror coupled to x4", makeop({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}, {0, 0.5f, 0, 0}),
       {0, 0, 0, 0.25f}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Example for "a|s glide": R t = (1/2, 0, -0.2, 1/2), and (t + R t) / 2 = (1/2, 0, 0, 1/2),
    // the x3 shift cancelling because R reverses it.
    const std::vector<float> w = qx::intrinsictranslation(c.op);
    ASSERT_EQ(w.size(), c.w.size());
    for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.w[i], 1e-5f) << i;
    EXPECT_EQ(qx::translationorder(w), c.ordert);
    // the properties hold the real-space part of the same translation
    const qx::SymOpProps p = props(c.op);
    // Only the first three components are checked, so for the four-dimensional cases the fourth
    // share is checked only through intrinsictranslation.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.w[i], c.w[i], 1e-5f) << i;
  }
}

TEST_F(SymOpProps, CoordinateTriplets) {
  const qx::SymOp screw = makeop({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5f, 0.5f});
  // Each component is right-aligned in a field 13 characters wide; the "xyz" names separate fields
  // with commas and the "x123" names do not.
  std::string xyz = qx::symopinttab(screw, "xyz");
  EXPECT_EQ(xyz, "           -x,        1/2+y,        1/2-z");
  // Removing the padding gives the compact triplet that is compared next.
  std::erase(xyz, ' ');
  EXPECT_EQ(xyz, "-x,1/2+y,1/2-z");
  EXPECT_EQ(qx::symopinttab(screw, "x123"), "          -x1       1/2+x2       1/2-x3");
  // Hexagonal rows, a translation without a short fraction, superspace names.
  const qx::SymOp op = makeop({1, -1, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0, 0.75f, 0.1f, 0});
  std::string s = qx::symopinttab(op, "xyz");
  std::erase(s, ' ');
  EXPECT_EQ(s, "x-y,3/4+y,0.100-z,t");
  // A negative translation is written in full.
  std::string neg = qx::symopinttab(makeop({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.5f, 0, 0}), "xyz");
  std::erase(neg, ' ');
  EXPECT_EQ(neg, "-1/2+x,y,z");
}

}  // namespace
