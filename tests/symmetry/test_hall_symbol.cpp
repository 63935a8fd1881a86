// Hall symbols: normalisation, generator symbols with their default axes,
// origin shifts, the groups built, and the refusals of invalid symbols.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/symop_props.h"

namespace {

std::string triplet(const qx::SymOp& op) {
  std::string s = qx::symopinttab(op, "xyz");
  std::erase(s, ' ');
  return s;
}

struct Group {
  std::string symbol;
  int ncenter = -1;
  qx::RMatrix center;
  int nops = -1;
  qx::SymOpList ops;
  std::vector<std::string> triplets() const {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(triplet(op));
    return out;
  }
};

Group build(std::string symbol) {
  Group g;
  qx::sgfromhall(symbol, g.ncenter, g.center, g.nops, g.ops);
  g.symbol = symbol;
  return g;
}

// The message of a plain stop, written to the screen and carried by the
// exception.
std::string stopmessage(std::string symbol) {
  testing::internal::CaptureStdout();
  std::string message = "no stop";
  try {
    build(symbol);
  } catch (const qx::StopProgram& e) {
    message = e.what();
  }
  const std::string screen = testing::internal::GetCapturedStdout();
  if (message != "no stop") {
    EXPECT_EQ(screen, message + "\n");
  }
  return message;
}

class HallSymbol : public testing::Test {
 protected:
  void SetUp() override { qx::resetrunstate(); }
};

TEST_F(HallSymbol, TriclinicGroups) {
  const Group p1 = build("P 1");
  EXPECT_EQ(p1.ncenter, 1);
  EXPECT_EQ(p1.triplets(), (std::vector<std::string>{"x,y,z"}));
  const Group pm1 = build("-P 1");
  EXPECT_EQ(pm1.triplets(), (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
}

TEST_F(HallSymbol, NormalisedSymbolAndP21c) {
  const Group g = build(" -P   2YBC\t");
  EXPECT_EQ(g.symbol, "-p 2ybc");
  EXPECT_EQ(g.triplets(),
            (std::vector<std::string>{"x,y,z", "-x,1/2+y,1/2-z", "-x,-y,-z", "x,1/2-y,1/2+z"}));
}

TEST_F(HallSymbol, DefaultAxesAndPrimes) {
  // Second generator of each symbol, as a triplet.
  const std::pair<const char*, const char*> cases[] = {
      {"P 4 2", "x,-y,-z"},        // 2x after a fourfold
      {"P 3 2", "-y,-x,-z"},       // 2 along a-b after a threefold
      {"P 3 2\"", "y,x,-z"},       // 2 along a+b
      {"P 4 2'", "-y,-x,-z"},      // primed after the default z axis
      {"P 2x 2'", "-x,-z,-y"},     // primed after x: along b-c
      {"P 2y 2\"", "z,-y,x"},      // double prime after y: along a+c
      {"P 6 2", "-y,-x,-z"},       // a-b after a sixfold
      {"P 2 -2", "-x,y,z"},        // a mirror normal to the default a axis
  };
  // The identity comes first, then the generators in their order.
  for (const auto& [symbol, second] : cases) {
    const Group g = build(symbol);
    ASSERT_GE(g.ops.size(), 3u) << symbol;
    EXPECT_EQ(triplet(g.ops[2]), second) << symbol;
  }
  // The third generator of P 2 2 3 is the threefold along a+b+c; the group
  // is P23 with 12 operations.
  const Group p23 = build("P 2 2 3");
  EXPECT_EQ(triplet(p23.ops[3]), "z,x,y");
  EXPECT_EQ(p23.nops, 12);
  const Group star = build("P 3*");  // explicit body diagonal first
  EXPECT_EQ(triplet(star.ops[1]), "z,x,y");
  EXPECT_EQ(star.nops, 3);
  // 2 after a sixfold is along a-b; 61 puts 1/6 on z.
  const Group p6122 = build("P 61 2");
  EXPECT_EQ(triplet(p6122.ops[1]), "x-y,x,1/6+z");
  EXPECT_EQ(triplet(p6122.ops[2]), "-y,-x,-z");
  // A primed twofold after an axis along a is along b-c.
  EXPECT_EQ(triplet(build("P 4x 2'").ops[2]), "-x,-z,-y");
  EXPECT_EQ(p6122.nops, 12);
}

TEST_F(HallSymbol, CenteringVectors) {
  const std::pair<const char*, int> cases[] = {
      {"P 1", 1}, {"A 1", 2}, {"B 1", 2}, {"C 1", 2}, {"I 1", 2}, {"R 1", 3}, {"H 1", 3}, {"F 1", 4}};
  for (const auto& [symbol, n] : cases) EXPECT_EQ(build(symbol).ncenter, n) << symbol;
  const Group r = build("R 3");
  EXPECT_EQ(r.nops, 3);
  EXPECT_FLOAT_EQ(r.center(0, 1), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(r.center(1, 1), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(r.center(2, 2), 2.0f / 3.0f);
  const Group f = build("-F 2 2");
  EXPECT_EQ(f.nops, 8);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.center(i, 0), 0.0f);
  EXPECT_EQ(f.center(0, 1), 0.0f);
  EXPECT_EQ(f.center(1, 1), 0.5f);
}

TEST_F(HallSymbol, OriginShift) {
  // The shift (0,0,1/12) is applied after the closure: t - (R - I) v moves
  // the twofolds only (operations as gemmi lists them).
  const Group g = build("P 31 2c (0 0 1)");
  EXPECT_EQ(g.symbol, "p 31 2c");
  const std::set<std::string> expected = {"x,y,z",       "-y,x-y,1/3+z", "-x+y,-x,2/3+z",
                                          "-y,-x,2/3-z", "-x+y,y,1/3-z", "x,x-y,-z"};
  const auto t = g.triplets();
  EXPECT_EQ(std::set<std::string>(t.begin(), t.end()), expected);
  // A blank after the parenthesis, a negative shift, commas.
  EXPECT_EQ(build("P 65 2 ( 0 0 1)").nops, 12);
  EXPECT_EQ(build("P 32 2c (0 0 -1)").nops, 6);
  EXPECT_EQ(build("P 2 (1,2,3)").symbol, "p 2");
  // The row text of the table is a copy: building the same symbol twice
  // gives the same group.
  std::string row = "P 61 2 (0 0 -1)";
  const Group a = build(row), b = build(row);
  EXPECT_EQ(a.triplets(), b.triplets());
  EXPECT_EQ(triplet(a.ops[1]), "x-y,x,1/6+z");
  EXPECT_EQ(triplet(a.ops[2]), "-y,-x,5/6-z");
}

TEST_F(HallSymbol, SymbolsWithoutGenerators) {
  const Group letter = build("I");
  EXPECT_EQ(letter.nops, 0);
  EXPECT_EQ(letter.ncenter, 2);
  EXPECT_TRUE(letter.ops.empty());
  const Group blank = build("   ");
  EXPECT_EQ(blank.nops, 0);
  EXPECT_EQ(blank.ncenter, 0);
  // Unknown lattice symbols give no group for the caller to refuse.
  EXPECT_EQ(build("Q 2").nops, 0);
  EXPECT_EQ(build("Q 2").ncenter, 0);
  EXPECT_EQ(build("PC 2").nops, 0);
  // A first generator "1" reads no further generator.
  EXPECT_EQ(build("P 1 2").nops, 1);
  EXPECT_EQ(build("-P 1 2").nops, 2);
}

TEST_F(HallSymbol, InvalidSymbolsStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"P 5", "Invalid rotation-matrix identificator in the Hall symbol:5z"},
      {"P 2 4", "Invalid rotation-matrix identificator in the Hall symbol:4"},
      {"P 4 3", "Invalid rotation-matrix identificator in the Hall symbol:3"},
      {"P 1x 2'", "Invalid translation-part identificator in the Hall symbol:1 x"},
      {"P x", "Invalid rotation-matrix identificator in the Hall symbol:x"},
      {"-P -", "Invalid rotation-matrix identificator in the Hall symbol:"},
      {"P 3* 2'", "Invalid rotation-matrix identificator in the Hall symbol:2'"},
      {"P 3*1", "Invalid translation-part identificator in the Hall symbol:3*1"},
      {"P 3 11", "Invalid translation-part identificator in the Hall symbol:1 1"},
      {"P 2k", "Invalid translation-part identificator in the Hall symbol:2zk"},
      {"P 2 (0 0 1", "STOP Invalid origin-shift part of the Hall Symbol"},
      {"P 2 (0 1)", "STOP Invalid origin-shift part of the Hall Symbol"},
      {"P 2 (a b c)", "STOP Invalid origin-shift part of the Hall Symbol"},
      {"P 2 (1 2 3 4)", "STOP Invalid origin-shift part of the Hall Symbol"},
  };
  for (const auto& [symbol, message] : cases) EXPECT_EQ(stopmessage(symbol), message) << symbol;
}

TEST_F(HallSymbol, InfiniteGroupIsRefused) {
  // A threefold along c and a fourfold along a generate no finite group.
  EXPECT_THROW(
      {
        testing::internal::CaptureStdout();
        try {
          build("P 3 4x");
        } catch (...) {
          testing::internal::GetCapturedStdout();
          throw;
        }
        testing::internal::GetCapturedStdout();
      },
      qx::StopProgram);
}

}  // namespace
