/*
 * Tests how single symmetry-operation lines and centering-vector lines are parsed, and how the
 * cell metric is built from the cell parameters. Each helper resets the shared run state in
 * `qx::qx_module` before calling `onesym`, `onecen` or `allfromcell`, because these read the
 * dimension and cell from it and write their results back into it. Standard output is captured
 * around each call so that the tests can compare the printed messages exactly. Two tests check
 * their results against a gemmi Python script, which writes its answers to a scratch file. They
 * skip when that script reports its library missing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "driver/operation_triplets.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

namespace {

using qx::SymOp;

// Runs an oracle script that writes its answers for the given items into
// a file; empty when the script's library is not there.
std::optional<std::string> oracleanswers(const std::string& script, const std::vector<std::string>& items) {
  // The answer file's path goes first in the script's arguments and the items follow it, so the
  // script knows where to write before it reads what to answer.
  auto out = qxtest::scratchdir() / "oracle.txt";
  std::vector<std::string> args{out.string()};
  args.insert(args.end(), items.begin(), items.end());
  int status = runoracle(script, args);
  // Exit status 77 is read as the script's library being absent, and the caller turns the empty
  // result into a skipped test.
  if (status == 77) return std::nullopt;
  // Any other nonzero status fails the test, but the file is still read and returned, so later
  // comparisons report what was written.
  EXPECT_EQ(status, 0) << script;
  return qxtest::readfile(out);
}

// One parse's results: the operation, the error flag (0 on success and 100 on every error case in
// the tables) and everything the parser printed.
struct Parsed {
  SymOp op;
  int flag = 0;
  std::string messages;
};

// The run state is reset before `sdim` is set, so no dimension or operations from an earlier case
// leak in. The dimension fixes how many components the line needs, as "x,y" fails when `sdim` is
// 3.
Parsed parse(const std::string& line, int sdim = 3) {
  qx::resetrunstate();
  qx::qx_module.sdim = sdim;
  Parsed p;
  testing::internal::CaptureStdout();
  // Operation number 1 is passed, which is why every expected message says "number  1".
  qx::onesym(line, p.op, 1, p.flag);
  p.messages = testing::internal::GetCapturedStdout();
  return p;
}

// Rows of R, then t, as one text: "r11 r12 r13 | ... ; t1 t2 t3".
std::string rowsandt(const SymOp& op) {
  // Writes R row by row, then t, each value followed by a blank, so every expected string ends in
  // a blank. For example, "-x+1/2,-y,z" gives "-1 0 0 0 -1 0 0 0 1 0.5 0 0 ". The stream's default
  // precision prints 1/3 as 0.333333.
  std::ostringstream s;
  for (int i = 0; i < op.n(); ++i)
    for (int j = 0; j < op.n(); ++j) s << op.at(i, j) << ' ';
  for (float t : op.t) s << t << ' ';
  return s.str();
}

// Components may be separated by commas or blanks, and coordinates may be named x,y,z,t or x1..x4.
// A translation may stand before or after the coordinate. In "x, y, z, x-y+t" the fourth row comes
// out as 1 -1 0 1.
TEST(OperationTriplets, ParseTable) {
  struct Case {
    const char* line;
    int sdim;
    const char* expect;
  };
  const Case cases[] = {
      {"x,y,z", 3, "1 0 0 0 1 0 0 0 1 0 0 0 "},
      {"-x+1/2,-y,z", 3, "-1 0 0 0 -1 0 0 0 1 0.5 0 0 "},
      {"-x -y z", 3, "-1 0 0 0 -1 0 0 0 1 0 0 0 "},
      {"x1,x2,x3", 3, "1 0 0 0 1 0 0 0 1 0 0 0 "},
      {"-y x-y z+1/3", 3, "0 -1 0 1 -1 0 0 0 1 0 0 0.333333 "},
      {"-x, -y+1/2, z+0.25", 3, "-1 0 0 0 -1 0 0 0 1 0 0.5 0.25 "},
      {"x,y,z+1", 3, "1 0 0 0 1 0 0 0 1 0 0 1 "},       // kept, not reduced
      {"1/2+x,y,z", 3, "1 0 0 0 1 0 0 0 1 0.5 0 0 "},   // translation first
      {"x1,x2,x3,x4+1/2", 4, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0.5 "},
      {"x,y,z,-t", 4, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 -1 0 0 0 0 "},
      {"x, y, z, x-y+t", 4, "1 0 0 0 0 1 0 0 0 0 1 0 1 -1 0 1 0 0 0 0 "},
  };
  // Each case calls `parse`, which resets the run state, so the cases do not depend on their
  // order.
  for (const Case& c : cases) {
    Parsed p = parse(c.line, c.sdim);
    EXPECT_EQ(p.flag, 0) << c.line << '\n' << p.messages;
    EXPECT_EQ(rowsandt(p.op), c.expect) << c.line;
  }
}

// Each error leaves flag 100 and prints exactly one message, naming the component where the parser
// can locate the fault.
TEST(OperationTriplets, ErrorTable) {
  struct Case {
    const char* line;
    int sdim;
    const char* message;
  };
  const Case cases[] = {
      {"2x,y,z", 3, "Syntax error in the symmetry operation number  1, component number  1\n"},
      {"x,y", 3, "Error, not enough components of the symmetry operation number  1\n"},
      {"x+1/2+1/4,y,z", 3,
       "Error, more than one translational part in the symmetry operation number  1, component number  1\n"},
      {"x+x,y,z", 3, "Error, more than one definition of the matrix element 1 1\n"
                     "in symmetry operation number  1.\n"},
      {"-x+x,y,z", 3, "Error, more than one definition of the matrix element 1 1\n"
                      "in symmetry operation number  1.\n"},
      {"x,y,w", 3, "Syntax error in the symmetry operation number  1\n"},
      {"x,y,1", 3, "Syntax error in the symmetry operation number  1\n"},
      // a coordinate beyond the dimension and a zero denominator are
      // syntax errors of their component
      {"x1,x2,x7", 3, "Syntax error in the symmetry operation number  1, component number  3\n"},
      {"x1,x2,x0", 3, "Syntax error in the symmetry operation number  1, component number  3\n"},
      {"x,y+1/0,z", 3, "Syntax error in the symmetry operation number  1, component number  2\n"},
      {"x,y+/2,z", 3, "Syntax error in the symmetry operation number  1, component number  2\n"},
      {"x,y+1.5/2,z", 3, "Syntax error in the symmetry operation number  1, component number  2\n"},
      {"x,y-,z", 3, "Syntax error in the symmetry operation number  1, component number  2\n"},
  };
  // The messages are compared whole, including the two blanks before the operation number and the
  // trailing newline.
  for (const Case& c : cases) {
    Parsed p = parse(c.line, c.sdim);
    EXPECT_EQ(p.flag, 100) << c.line;
    EXPECT_EQ(p.messages, c.message) << c.line;
  }
}

// The three-dimensional triplets read as gemmi reads them.
TEST(OperationTriplets, AgreeWithGemmi) {
  // These lines cover sign flips, fractional shifts, a hexagonal row (x-y), axis permutations and
  // a translation written first inside a sum.
  const std::vector<std::string> lines = {
      "x,y,z", "-x,-y,-z", "-x+1/2,-y,z+1/2", "-y,x-y,z+1/3", "-x+y,-x,z+2/3", "y,x,-z",
      "x-y,-y,-z+1/2", "-y+1/4,x+3/4,z+1/4", "z,x,y", "-z+1/2,-x,y+1/2", "-x+y+1/2,y,-z+5/6",
  };
  // The script answers, for each line, nine integers of R in row order followed by three
  // translation components.
  auto expected = oracleanswers("symop_triplets.py", lines);
  if (!expected) GTEST_SKIP() << "python3-gemmi not available";
  std::istringstream want(*expected);
  for (const std::string& l : lines) {
    Parsed p = parse(l);
    ASSERT_EQ(p.flag, 0) << l;
    // The answers are read from one stream in the same order as the lines, so one missing value
    // would shift every comparison after it.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        int r = 0;
        want >> r;
        EXPECT_EQ(p.op.at(i, j), r) << l << " R(" << i << ',' << j << ')';
      }
    for (int i = 0; i < 3; ++i) {
      float t = 0;
      want >> t;
      // The tolerance allows for fractions such as 1/3 and 5/6, which have no exact float form.
      EXPECT_NEAR(p.op.t[static_cast<size_t>(i)], t, 1e-6) << l << " t(" << i << ')';
    }
  }
}

// The 3×3 matrix starts filled with -1, so any column that `onecen` does not write stays visibly
// untouched.
TEST(CenteringVectors, ParseAndErrors) {
  qx::resetrunstate();
  qx::RMatrix center(3, 3, -1.0f);
  int flag = 0;
  // Vector number 1 lands in column 1, and number 2 lands in column 2.
  qx::onecen("1/2 1/2 0", center, 1, flag);
  // A sign, a leading dot and a fraction may all appear in one vector.
  qx::onecen("0.5 -.25 +1/3", center, 2, flag);
  EXPECT_EQ(flag, 0);
  // The matrix is stored column by column, so elements 3..5 of `a` are column 1.
  EXPECT_EQ(std::vector<float>(center.a.begin() + 3, center.a.begin() + 6), (std::vector<float>{0.5f, 0.5f, 0.0f}));
  EXPECT_FLOAT_EQ(center(0, 2), 0.5f);
  EXPECT_FLOAT_EQ(center(1, 2), -0.25f);
  EXPECT_FLOAT_EQ(center(2, 2), 1.0f / 3.0f);

  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"1/2 1/2", "Error, not enough components of the centering vector number  2\n"},
      {"1e-3 0 0", "Syntax error in the centering vector number  2\n"},
      {"1/2/2 0 0", "Syntax error in the centering vector number  2, component number  1\n"},
      {"0 1/0 0", "Syntax error in the centering vector number  2, component number  2\n"},
      {"0 0 .", "Syntax error in the centering vector number  2, component number  3\n"},
  };
  // Each case passes vector number 1, yet every message says "number  2". The printed number is
  // one more than the argument.
  for (const Case& c : cases) {
    // The flag is reset each time, so each expected 100 comes from its own case.
    flag = 0;
    testing::internal::CaptureStdout();
    qx::onecen(c.line, center, 1, flag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.line;
    EXPECT_EQ(flag, 100) << c.line;
  }
}

// Blank-separated reals count as zero when small enough, as -0.000001 shows. A fraction is not
// read as a real, so "0/1 0 0" does not count as zero.
TEST(CenteringVectors, ZeroVectorTest) {
  EXPECT_TRUE(qx::iszerocenter("0 0 0"));
  EXPECT_TRUE(qx::iszerocenter("0.0 -0.000001 0"));
  EXPECT_FALSE(qx::iszerocenter("0/1 0 0"));  // a fraction does not read as a real
  EXPECT_FALSE(qx::iszerocenter("1/2 1/2 0"));
  EXPECT_FALSE(qx::iszerocenter("0 0 0.5"));
}

}  // namespace

#include <cmath>

#include "driver/metric.h"
#include "symmetry/numeric.h"

namespace {

// Holds the error flag left by `allfromcell` and the text it printed.
struct MetricOutcome {
  int flag = 0;
  std::string messages;
};

// A three-dimensional job with the given cell, its metric computed.
MetricOutcome metricfor(std::vector<float> cell) {
  qx::resetrunstate();
  qx::qx_module.cell = cell;
  // A seventh slot is appended, into which `allfromcell` writes the volume that the tests read as
  // `cell[6]`.
  qx::qx_module.cell.push_back(0.0f);
  MetricOutcome o;
  testing::internal::CaptureStdout();
  qx::allfromcell(o.flag);
  o.messages = testing::internal::GetCapturedStdout();
  return o;
}

// Worked example for a=5, b=6, c=7, β=100°: V = abc·sin β = 210·sin β ≈ 206.8. Because α=γ=90°, b*
// = 1/b and a* = 1/(a·sin β). β* = 180 − 100 = 80, and g(0,2) = ac·cos β = 35·cos β.
TEST(Metric, MonoclinicByHand) {
  ASSERT_EQ(metricfor({5, 6, 7, 90, 100, 90}).flag, 0);
  const auto& q = qx::qx_module;
  const double beta = 100.0 * M_PI / 180.0;
  EXPECT_NEAR(q.cell[6], 210.0 * std::sin(beta), 1e-3);
  EXPECT_NEAR(q.rcell[1], 1.0 / 6.0, 1e-6);
  EXPECT_NEAR(q.rcell[0], 1.0 / (5.0 * std::sin(beta)), 1e-6);
  EXPECT_NEAR(q.rcell[4], 80.0, 1e-3);  // beta* = 180 - beta
  EXPECT_NEAR(q.rcell[6], 1.0 / q.cell[6], 1e-8);
  EXPECT_NEAR(q.g(0, 2), 35.0 * std::cos(beta), 1e-4);
  // g gi = I
  qx::RMatrix unit = qx::mult_rmrm(q.g, q.gi);
  EXPECT_TRUE(qx::isunitmatrixr(unit));
  // In three dimensions, the superspace metric and its inverse equal the ordinary ones.
  EXPECT_EQ(q.gs, q.g);
  EXPECT_EQ(q.gsi, q.gi);
}

TEST(Metric, AgreesWithGemmi) {
  // The cells cover monoclinic, cubic, hexagonal, a general triclinic cell and an equal-angle
  // triclinic cell.
  const std::vector<std::vector<float>> cells = {
      {5, 6, 7, 90, 100, 90}, {10, 10, 10, 90, 90, 90}, {4.9f, 4.9f, 5.4f, 90, 90, 120},
      {7.1f, 8.3f, 9.7f, 71.5f, 83.2f, 102.9f}, {12, 13, 14, 95, 95, 95}};
  std::vector<std::string> items;
  for (const auto& c : cells) {
    std::string text;
    // Each cell becomes one argument string of six values, printed by `to_string` with six
    // decimals.
    for (float v : c) text += std::to_string(v) + ' ';
    items.push_back(text);
  }
  auto expected = oracleanswers("unit_cell.py", items);
  if (!expected) GTEST_SKIP() << "python3-gemmi not available";
  std::istringstream want(*expected);
  for (const auto& c : cells) {
    ASSERT_EQ(metricfor(c).flag, 0);
    const auto& q = qx::qx_module;
    double v = 0;
    want >> v;
    // The volume and the three reciprocal lengths are checked to a relative 2e-5. The three
    // reciprocal angles (i ≥ 3) are checked to an absolute 2e-3 degrees.
    EXPECT_NEAR(q.cell[6], v, 2e-5 * v) << c[0];
    for (int i = 0; i < 6; ++i) {
      want >> v;
      EXPECT_NEAR(q.rcell[i], v, i < 3 ? 2e-5 * v : 2e-3) << c[0] << " reciprocal parameter " << i;
    }
  }
}

TEST(Metric, ZeroVolume) {
  // The first two cells have an angle of 0 or 180 degrees. The third cell's angles 10, 10 and 170
  // leave no positive squared volume factor.
  for (std::vector<float> cell : {std::vector<float>{5, 6, 7, 0, 90, 90}, {5, 6, 7, 90, 90, 180},
                                  {5, 5, 5, 10, 10, 170}}) {
    MetricOutcome o = metricfor(cell);
    EXPECT_EQ(o.messages,
              "Error, the cell parameters define a cell with zero volume. Please correct the parameters.\n");
    EXPECT_EQ(o.flag, 100);
    // no metric to measure reflections with
    EXPECT_EQ(qx::qx_module.metricdone, 0);
  }
}

// (3+1)-dimensional cubic cell a = 5 with q = (0, 0, 1/2), worked by hand:
// gsi = [[.04 0 0 0] [0 .04 0 0] [0 0 .04 .02] [0 0 .02 .02]] and
// gs = diag(25, 25) with the block [[50 -50] [-50 100]].
TEST(Metric, SuperspaceByHand) {
  // The superspace metric needs `sdim` and a 3×1 q-vector set before `allfromcell` runs.
  qx::resetrunstate();
  auto& q = qx::qx_module;
  q.sdim = 4;
  q.cell = {5, 5, 5, 90, 90, 90, 0};
  q.qvec = qx::RMatrix(3, 1, std::vector<float>{0.0f, 0.0f, 0.5f});
  int flag = 0;
  qx::allfromcell(flag);
  ASSERT_EQ(flag, 0);
  const float gsi[4][4] = {{.04f, 0, 0, 0}, {0, .04f, 0, 0}, {0, 0, .04f, .02f}, {0, 0, .02f, .02f}};
  // The lower 2×2 block of `gs` is the inverse of `gsi`'s block [[.04 .02] [.02 .02]]. Its
  // determinant is .0004, so the inverse is [[.02 −.02] [−.02 .04]]/.0004 = [[50 −50] [−50 100]].
  const float gs[4][4] = {{25, 0, 0, 0}, {0, 25, 0, 0}, {0, 0, 50, -50}, {0, 0, -50, 100}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(q.gsi(i, j), gsi[i][j], 1e-7) << i << j;
      EXPECT_NEAR(q.gs(i, j), gs[i][j], 1e-3) << i << j;
    }
  // The volume stays the three-dimensional 5³ = 125.
  EXPECT_NEAR(q.cell[6], 125.0f, 1e-3);
  // the satellite (0 0 1 1) lies at (0 0 1.5) in reciprocal space
  EXPECT_NEAR(qx::sinthl({0, 0, 1, 1}), 1.5f / 5.0f / 2.0f, 1e-6);

  // A zero q-vector makes the superspace block singular. The flag is not reset here, but the call
  // must still leave it at 100.
  q.qvec = qx::RMatrix(3, 1, std::vector<float>{0.0f, 0.0f, 0.0f});
  testing::internal::CaptureStdout();
  qx::allfromcell(flag);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error, the q-vectors define a superspace cell with zero volume. Please check the input file.\n");
  EXPECT_EQ(flag, 100);
}

}  // namespace
