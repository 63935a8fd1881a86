// The settings table: integrity of the data and the look-ups by number and
// by Hermann-Mauguin symbol.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "symmetry/sg_table.h"

namespace {

using qx::sglist;

TEST(SgTable, FlagsNumbersAndSymbolsAreConsistent) {
  int nstandard = 0, nalternative = 0, nblank = 0;
  std::map<int, int> standards;  // number -> count of "S" rows
  std::set<std::string_view> hm;
  for (const auto& row : sglist) {
    if (row.flag == "S") ++nstandard, ++standards[row.number];
    else if (row.flag == "A") ++nalternative;
    else if (row.flag.empty()) ++nblank;
    else ADD_FAILURE() << "flag '" << row.flag << "' of " << row.hmsymbol;
    EXPECT_TRUE(hm.insert(row.hmsymbol).second) << "duplicate " << row.hmsymbol;
    EXPECT_LE(row.hmsymbol.size(), 9u) << row.hmsymbol;
    EXPECT_LE(row.hallsymbol.size(), 16u) << row.hallsymbol;
    EXPECT_EQ(row.hmsymbol.find(' '), std::string_view::npos) << row.hmsymbol;
    EXPECT_TRUE(row.origin.starts_with('(') && row.origin.ends_with(')')) << row.hmsymbol;
  }
  EXPECT_EQ(sglist.size(), 509u);
  EXPECT_EQ(nstandard, 232);
  EXPECT_EQ(nalternative, 8);
  EXPECT_EQ(nblank, 269);
  // One standard row per group, two for 15 (C2/c, I2/a) and 203 (Fd-3:1, Fd-3).
  ASSERT_EQ(standards.size(), 230u);
  for (const auto& [number, count] : standards) {
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 230);
    EXPECT_EQ(count, number == 15 || number == 203 ? 2 : 1) << "group " << number;
  }
  int origin000 = 0;
  for (const auto& row : sglist) origin000 += row.origin == "(0,0,0)";
  EXPECT_EQ(origin000, 415);
}

TEST(SgTable, NumberZeroBlockAndOrder) {
  // Rows 158..325 (1-based) are the further orthorhombic axis settings
  // without number, between the last row of 74 and the first of 75.
  for (int i = 0; i < qx::nsglist; ++i) {
    const bool inblock = i >= 157 && i <= 324;
    EXPECT_EQ(sglist[i].number == 0, inblock) << "row " << i + 1;
  }
  EXPECT_EQ(sglist[156].number, 74);
  EXPECT_EQ(sglist[325].number, 75);
  EXPECT_EQ(sglist[157].hmsymbol, "P2122");
  EXPECT_EQ(sglist[324].hmsymbol, "Imam");
  // Numbers never decrease, except that I112/b and I112/a (rows 65, 66) are
  // settings of C2/c among the rows of 12.
  int last = 0;
  for (int i = 0; i < qx::nsglist; ++i) {
    if (sglist[i].number == 0 || i == 64 || i == 65) continue;
    EXPECT_GE(sglist[i].number, last) << "row " << i + 1;
    last = sglist[i].number;
  }
}

TEST(SgTable, CheckedRows) {
  struct Case {
    int row;  // 1-based
    const char* hm;
    const char* hall;
    const char* flag;
    int number;
    const char* origin;
  };
  const Case cases[] = {
      {1, "P1", "P 1", "S", 1, "(0,0,0)"},
      {65, "I112/b", "-I 2b", "", 15, "(0,0,0)"},
      {66, "I112/a", "-I 2a", "", 15, "(1/4,1/4,1/4)"},
      {71, "P21/c", "-P 2ybc", "S", 14, "(0,0,0)"},
      {394, "P42/nnm", "-P 4ac 2bc", "S", 134, "(1/4,3/4,1/4)"},
      {417, "P321", "P 3 2\"", "S", 150, "(0,0,0)"},
      {418, "P3112", "P 31 2c (0 0 1)", "S", 151, "(0,0,0)"},
      {450, "P6122", "P 61 2 (0 0 -1)", "S", 178, "(0,0,11/12)"},
      {477, "Fd-3", "-F 2uv 2vw 3", "S", 203, "(5/8,1/8,1/8)"},
      {509, "Ia-3d", "-I 4bd 2c 3", "S", 230, "(3/4,3/4,1/4)"},
  };
  for (const auto& c : cases) {
    const auto& row = sglist[c.row - 1];
    EXPECT_EQ(row.hmsymbol, c.hm) << c.row;
    EXPECT_EQ(row.hallsymbol, c.hall) << c.row;
    EXPECT_EQ(row.flag, c.flag) << c.row;
    EXPECT_EQ(row.number, c.number) << c.row;
    EXPECT_EQ(row.origin, c.origin) << c.row;
  }
  // Codes stored for the two groups whose origin the search cannot express.
  EXPECT_EQ(sglist[469].fingerprint, "3300222f002I83");
  EXPECT_EQ(sglist[470].fingerprint, "33122272f002I81");
}

TEST(SgTable, SharedHallSymbols) {
  std::map<std::string_view, std::vector<std::string_view>> byhall;
  for (const auto& row : sglist) byhall[row.hallsymbol].push_back(row.hmsymbol);
  std::set<std::set<std::string_view>> shared;
  for (const auto& [hall, hms] : byhall)
    if (hms.size() > 1) shared.insert({hms.begin(), hms.end()});
  const std::set<std::set<std::string_view>> expected = {
      {"Ccca:1", "Cccb:1"}, {"Abaa:1", "Acaa:1"}, {"Bbcb:1", "Bbab:1"}};
  EXPECT_EQ(shared, expected);
}

TEST(SgTable, LookUpByNumberGivesTheStandardRow) {
  const std::pair<int, int> cases[] = {  // number, 1-based row (0: none)
      {1, 1}, {14, 71}, {15, 79}, {203, 476}, {139, 401}, {230, 509},
      {0, 0}, {231, 0}, {-1, 0}};
  for (const auto& [number, row] : cases)
    EXPECT_EQ(qx::sglistbynumber(number), row - 1) << number;
}

TEST(SgTable, LookUpBySymbolIsExact) {
  const std::pair<const char*, int> cases[] = {  // symbol, 1-based row (0: none)
      {"P21/c", 71}, {"P21/c   ", 71}, {"p21/c", 0}, {" P21/c", 0}, {"P21/c1", 0},
      {"P21", 18}, {"Fd-3:1", 476}, {"Imam", 325}, {"", 0}, {"   ", 0}};
  for (const auto& [symbol, row] : cases)
    EXPECT_EQ(qx::sglistbyhm(symbol), row - 1) << '"' << symbol << '"';
}

}  // namespace
