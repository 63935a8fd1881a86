// Tentative Hermann-Mauguin symbols of groups built from Hall symbols and of
// hand-made (3+1)-dimensional groups.
#include <gtest/gtest.h>

#include <string>

#include "driver/state/run_state.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/hm_symbol.h"

namespace {

std::string fromhall(std::string hall) {
  int ncenter = 0, nops = 0;
  qx::RMatrix center;
  qx::SymOpList ops;
  qx::sgfromhall(hall, ncenter, center, nops, ops);
  return qx::tentativehmsymbol(ops, center, qx::RMatrix(3, 1), 3);
}

class HmSymbol : public testing::Test {
 protected:
  void SetUp() override { qx::resetrunstate(); }
};

TEST_F(HmSymbol, GroupsFromHallSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"P 1", "P1"},
      {"-P 1", "P-1"},
      {"C 1", "C1"},
      {"-P 2ybc", "P121/c1"},        // full monoclinic symbol
      {"-P 2c", "P1121/m"},          // screw along c
      {"-P 2ac 2n", "Pnma"},
      {"-P 4 2", "P4/mmm"},
      {"-F 4 2 3", "Fm-3m"},
      {"P 3", "P3"},                 // P311 rewritten
      {"P 31", "P31"},               // P3111 rewritten
      {"P 32", "P32"},
      {"P 3 2\"", "P321"},
      {"P 3 2", "P312"},
      {"-P 3", "P-3"},
      {"R 3 2\"", "R32"},            // no "1" for R groups
      {"P 61 2 (0 0 -1)", "P6122"},
      {"P 6", "P6"},
      {"-P 6 2", "P6/mmm"},
      {"P 2 2 3", "P23"},
      {"-C 2bc 2", "Cmce"},          // Cmca rewritten
      {"-I 4 2", "I4/mmm"},
      {"-P 4 2 3", "Pm-3m"},
  };
  for (const auto& [hall, symbol] : cases) EXPECT_EQ(fromhall(hall), symbol) << hall;
}

TEST_F(HmSymbol, CenteringLetters) {
  auto centers = [](std::vector<std::array<float, 3>> vs) {
    qx::RMatrix c(3, static_cast<int>(vs.size()) + 1);
    for (size_t k = 0; k < vs.size(); ++k)
      for (int i = 0; i < 3; ++i) c(i, static_cast<int>(k) + 1) = vs[k][i];
    return c;
  };
  const float h = 0.5f, t1 = 1.0f / 3, t2 = 2.0f / 3;
  EXPECT_EQ(qx::findcenteringsymbol(centers({})), 'P');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{h, h, 0}})), 'C');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{h, 0, h}})), 'B');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{0, h, h}})), 'A');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{h, h, h}})), 'I');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{h, 0, 0}})), 'X');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{t2, t1, t1}, {t1, t2, t2}})), 'R');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{t2, t1, 0}, {t1, t2, 0}})), 'X');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{0, h, h}, {h, 0, h}, {h, h, 0}})), 'F');
  // Total 111 but unequal component sums.
  EXPECT_EQ(qx::findcenteringsymbol(centers({{1, 0, 0}, {0, 0, h}, {0, 1, h}})), 'X');
  EXPECT_EQ(qx::findcenteringsymbol(centers({{h, h, 0}, {h, 0, h}})), 'X');
}

TEST_F(HmSymbol, OtherDimensionsGiveBlank) {
  qx::SymOp identity5{std::vector<float>(5, 0.0f), qx::unitmat(5).a};
  EXPECT_EQ(qx::tentativehmsymbol({identity5}, qx::RMatrix(5, 1), qx::RMatrix(3, 2), 3), "");
  qx::SymOp identity2{std::vector<float>(2, 0.0f), qx::unitmat(2).a};
  EXPECT_EQ(qx::tentativehmsymbol({identity2}, qx::RMatrix(2, 1), qx::RMatrix(2, 0), 2), "");
}

TEST_F(HmSymbol, SuperspaceGroup) {
  // P112/m(a00)0s: q = (alpha, 0, 0) normal to the unique axis c; the
  // twofold and the inversion turn q into -q (r44 = -1), the mirror keeps it
  // and carries the shift 1/2 along the fourth coordinate.
  auto op = [](int r11, int r33, int r44, float t4) {
    qx::SymOp o{{0, 0, 0, t4}, std::vector<int>(16, 0)};
    o.at(0, 0) = r11;
    o.at(1, 1) = r11;
    o.at(2, 2) = r33;
    o.at(3, 3) = r44;
    return o;
  };
  const qx::SymOpList group = {op(1, 1, 1, 0), op(-1, 1, -1, 0), op(-1, -1, -1, 0), op(1, -1, 1, 0.5f)};
  qx::RMatrix q(3, 1);
  q(0, 0) = 0.3123f;
  EXPECT_EQ(qx::tentativehmsymbol(group, qx::RMatrix(4, 1), q, 3), "P112/m(a00)0s");
  // A rational component: q = (alpha, 0, 1/2), whose third component the
  // twofold and the inversion turn into -1/2, equivalent to 1/2.
  q(2, 0) = 0.5f;
  EXPECT_EQ(qx::tentativehmsymbol(group, qx::RMatrix(4, 1), q, 3), "P112/m(a01/2)0s");
  // A centering vector with a fourth component gives X.
  qx::RMatrix c(4, 2);
  c(3, 1) = 0.5f;
  EXPECT_EQ(qx::tentativehmsymbol(group, c, q, 3).front(), 'X');
}

TEST_F(HmSymbol, Rewrites) {
  const std::pair<const char*, const char*> cases[] = {
      {"Fd-3g", "Fd-3m"}, {"Cmcb", "Cmce"}, {"P652121", "P6522"}, {"Pm-3c", "Pm-3n"}, {"P4/mmm", "P4/mmm"},
      {"Cmca(00g)", "Cmca(00g)"}};
  for (const auto& [from, to] : cases) {
    std::string s = from;
    qx::standardizesgsymbol(s);
    EXPECT_EQ(s, to);
  }
}

}  // namespace
