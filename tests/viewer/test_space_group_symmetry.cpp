// Operators of the viewer's space groups: counts and order of known groups,
// the printed listing, the unknown symbol, and all 530 settings against
// cctbx and gemmi (oracle script).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/notify.h"
#include "model/space_group_symmetry.h"
#include "run_oracle.h"

using dvz::SpaceGroupSymmetry;

namespace {

// Result of one build: the operator count and the text written to the listing stream.
struct Built {
  int count;
  std::string listing;
};

Built build(const std::string& symbol) {
  std::ostringstream listing;
  SpaceGroupSymmetry group(symbol, listing);
  return {group.count, listing.str()};
}

// Counts the lines of text that begin with start; rfind at position 0 is a prefix test.
int countlines(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) ++n;
  return n;
}

}  // namespace

// Counts include centring: Fm-3m is 48 point operations times 4 vectors, and R-3 gives 18 on
// hexagonal axes but 6 with :R; "1" and the spaced or suffixed forms of P-1 build the same group
// as the plain symbol.
TEST(SpaceGroupSymmetry, MultiplicityOfKnownGroups) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"P1", 1},    {"1", 1},      {"P-1", 2},    {"P -1", 2},      {"P1-", 2},
      {"P21/c", 4}, {"C2/c", 8},   {"R-3", 18},   {"R-3:R", 6},     {"Fm-3m", 192},
      {"Fd-3m", 192}, {"Fd-3m:2", 192}, {"Ia-3d", 96}, {"P6122", 12}, {"P4/n", 8},
      {"P 4/n:2", 8}, {"P212121", 4}, {"Pnma", 8},  {"I41/amd:2", 32}, {"P63/mmc", 24},
  };
  for (const auto& [symbol, count] : cases) EXPECT_EQ(build(symbol).count, count) << symbol;
}

TEST(SpaceGroupSymmetry, OperatorsOfP21c) {
  std::ostringstream listing;
  SpaceGroupSymmetry group("P21/c", listing);
  ASSERT_EQ(group.count, 4);
  // x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2
  const dvz::SymOperator expected[4] = {
      {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
      {{{-1, 0, 0, 0}, {0, 1, 0, 0.5f}, {0, 0, -1, 0.5f}}},
      {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}}},
      {{{1, 0, 0, 0}, {0, -1, 0, 0.5f}, {0, 0, 1, 0.5f}}},
  };
  // Operators are compared in order, each row being three rotation entries then a translation.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(group.operators[k], expected[k]) << "operator " << k;

  // Each operator is written as a 4x4 matrix with fractional translations and a last row 0,0,0,1,
  // grouped under inversion-flag headers.
  EXPECT_EQ(listing.str(),
            "Space Group  \n"
            "# Inversion-Flag = 0\n"
            "m1 := matrix(4,4, [ 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]);\n"
            "m2 := matrix(4,4, [ -1,0,0,0, 0,1,0,1/2, 0,0,-1,1/2, 0,0,0,1]);\n"
            "# Inversion-Flag = 1\n"
            "m3 := matrix(4,4, [ -1,0,0,0, 0,-1,0,0, 0,0,-1,0, 0,0,0,1]);\n"
            "m4 := matrix(4,4, [ 1,0,0,0, 0,-1,0,1/2, 0,0,1,1/2, 0,0,0,1]);\n"
            "\n");

  // CopySymmetryOperations fills a caller's array and returns the count.
  dvz::SymOperatorArray copy{};
  EXPECT_EQ(group.CopySymmetryOperations(copy), 4);
  EXPECT_EQ(copy[3], expected[3]);
}

TEST(SpaceGroupSymmetry, BlocksOfTheListing) {
  // C-centred and centrosymmetric: four blocks, centring vector outermost.
  const std::string c2c = build("C2/c").listing;
  std::vector<std::string> headers;
  std::istringstream in(c2c);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#", 0) == 0) headers.push_back(line);
  // The centring vector changes only after both flags have been listed under it.
  EXPECT_EQ(headers, (std::vector<std::string>{"# +(0 0 0) Inversion-Flag = 0",
                                               "# +(0 0 0) Inversion-Flag = 1",
                                               "# +(1/2 1/2 0) Inversion-Flag = 0",
                                               "# +(1/2 1/2 0) Inversion-Flag = 1"}));
  // The inversion of P4/n (origin choice 1) lies off the origin: one block.
  const std::string p4n = build("P4/n").listing;
  // No header lines at all, yet all 8 operators are listed.
  EXPECT_EQ(countlines(p4n, "#"), 0);
  EXPECT_EQ(countlines(p4n, "m"), 8);
  EXPECT_EQ(countlines(build("P 4/n:2").listing, "# Inversion-Flag"), 2);
  // Rhombohedral on hexagonal axes: three vectors, two flags.
  EXPECT_EQ(countlines(build("R-3").listing, "# +("), 6);
  EXPECT_EQ(countlines(build("P1").listing, "#"), 0);
  // Translations are written within (-1/2, 1/2]: 61 along c gives 1/6, 65 gives -1/6.
  EXPECT_NE(build("P61").listing.find("0,0,1,1/6,"), std::string::npos);
  // 5/6 along c is brought into (-1/2, 1/2] as -1/6.
  EXPECT_NE(build("P65").listing.find("0,0,1,-1/6,"), std::string::npos);
}

TEST(SpaceGroupSymmetry, UnknownSymbolGivesP1WithMessage) {
  std::vector<std::string> messages;
  // The capturing notifier refers to the local vector, so the previous one is put back right after
  // the build, before any assertion can end the test.
  auto previous = dvz::setnotifier(
      [&](const std::string&, const std::string& text) { messages.push_back(text); });
  const Built cmce = build("Cmce");
  dvz::setnotifier(previous);
  EXPECT_EQ(cmce.count, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Unknown space group symbol \"Cmce\"; P1 is used.");
}

// Runs the Python oracle script on the dump tool's path; it must exit with 0 and report all 530
// rows compared with no problems.
TEST(SpaceGroupSymmetry, AllSettingsAgreeWithCctbxAndGemmi) {
  const auto result = dvztest::runoracle(
      "space_group_table.py", {std::string(QX_BINARY_DIR) + "/tests/dvz_sgdump"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("530 rows compared, 0 problems"), std::string::npos)
      << result.output;
}
