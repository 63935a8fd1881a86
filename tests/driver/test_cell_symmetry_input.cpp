/*
 * Runs whole input jobs through `runjob` and then checks the shared `qx::qx_module` or the
 * messages. The jobs cover symmetry blocks, centering vectors, test operations, twin matrices,
 * superspace cells and space-group symbols on the keyword line. `runjob` reports whether the job
 * stopped and what it printed. `expectstops` takes named inputs, each with the lines it must
 * print. Most jobs are built from `head`, a cell, a symmetry block and `reflections`. The metric
 * is computed when the job reaches `fbegin`, so keyword order in the input matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input_job.h"
#include "symmetry/numeric.h"

namespace {

using qxtest::runjob;

const std::string head = "outputfile x.xplor\n";
// Two three-dimensional reflections that follow `fbegin`; reaching this block is what triggers the
// metric.
const std::string reflections = "fbegin\n1 0 0 10 0\n0 1 0 5 0\nendf\n";

// Column k of a column-major matrix occupies elements k·rows up to, but not including, (k+1)·rows.
std::vector<float> column(const qx::RMatrix& m, int k) {
  return std::vector<float>(m.a.begin() + k * m.rows, m.a.begin() + (k + 1) * m.rows);
}

// One job sets every three-dimensional block at once, so the set-up that combines them is checked
// together.
TEST(CellSymmetryInput, ThreeDimensionalJob) {
  auto run = runjob(head +
                    "cell 5 6 7 90 100 90\n"
                    "symmetry\n  x,y,z\n  -x,y+1/2,-z\nendsymmetry\n"
                    "centers\n1/2 1/2 0\nendcenters\n"
                    "testsymmetry\n-x,-y,-z\nendtestsymmetry\n"
                    "twin\n-x, y, -z+1/2\nendtwin\n" +
                    reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  // completed by the set-up: both operations with both centering vectors
  EXPECT_EQ(q.nsymprim, 2);
  // The set-up multiplies the 2 given operations by the 2 centering vectors: nsym = 2·2 = 4.
  EXPECT_EQ(q.nsym, 4);
  EXPECT_EQ(q.ntestsym, 1);
  EXPECT_EQ(q.ntwin, 1);
  EXPECT_EQ(q.ncenter, 2);
  EXPECT_EQ(q.sgcode, qx::SgCode::operations);
  // room for the centered copies and the test operation
  ASSERT_EQ(q.smop.size(), 6u);
  // R is stored as 9 integers row by row. The second given operation, -x,y+1/2,-z, keeps its
  // translation of 1/2 along y.
  EXPECT_EQ(q.smop[1].r, (std::vector<int>{-1, 0, 0, 0, 1, 0, 0, 0, -1}));
  EXPECT_EQ(q.smop[1].t, (std::vector<float>{0, 0.5f, 0}));
  // The test operation -x,-y,-z sits at index 4, after the four symmetry operations.
  EXPECT_EQ(q.smop[4].r, (std::vector<int>{-1, 0, 0, 0, -1, 0, 0, 0, -1}));
  ASSERT_EQ(q.twinop.size(), 1u);
  // The twin line's blanks and its z+1/2 shift still leave R = diag(−1, 1, −1).
  EXPECT_EQ(q.twinop[0].r, (std::vector<int>{-1, 0, 0, 0, 1, 0, 0, 0, -1}));
  // Column 0 holds the zero vector, and the typed vector goes to column 1.
  EXPECT_EQ(column(q.center, 0), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(column(q.center, 1), (std::vector<float>{0.5f, 0.5f, 0}));
  // the metric, computed when fbegin was met
  EXPECT_EQ(q.metricdone, 1);
  EXPECT_NEAR(q.cell[6], 210.0 * std::sin(100.0 * M_PI / 180.0), 1e-3);
  EXPECT_NEAR(q.rcell[1], 1.0f / 6.0f, 1e-6);
}

// Typing "0 0 0" in the block does not add a second zero vector: `ncenter` stays 2.
TEST(CellSymmetryInput, CentersWithTypedZeroVector) {
  auto run = runjob(head + "cell 5 5 5 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n"
                           "centers\n0 0 0\n1/2 1/2 1/2\nendcenters\n" + reflections);
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  EXPECT_EQ(q.ncenter, 2);
  EXPECT_EQ(column(q.center, 0), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(column(q.center, 1), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(q.smop.size(), 3u);
}

// In a four-dimensional job every operation has four components and every reflection four indices.
// The metric must also agree with the hand-worked `gs(3,3)` = 100.
TEST(CellSymmetryInput, SuperspaceJob) {
  auto run = runjob(head +
                    "dimension 4\ncell 5 5 5 90 90 90\n"
                    "qvectors\n0 0 0.5\nendqvectors\n"
                    "symmetry\nx1,x2,x3,x4\n-x,-y,-z,-t\nendsymmetry\n"
                    "dataformat amplitude\n"
                    "fbegin\n1 0 0 0 10\n0 0 1 1 3\nendf\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  EXPECT_EQ(q.sdim, 4);
  EXPECT_EQ(column(q.qvec, 0), (std::vector<float>{0, 0, 0.5f}));
  EXPECT_NEAR(q.gs(3, 3), 100.0f, 1e-2);
  EXPECT_EQ(q.smop[1].r, (std::vector<int>{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}));
  ASSERT_EQ(q.totalf, 2);
  // The second reflection is the satellite (0 0 1 1), stored with all four indices.
  EXPECT_EQ(q.refl[1].indices, (std::vector<int32_t>{0, 0, 1, 1}));
  // sin θ/λ = 1.5·0.2/2 = 0.15 for the satellite, and it is the largest among the input
  // reflections.
  EXPECT_NEAR(q.maxinputsthl, 0.15f, 1e-6);  // the satellite at (0 0 1.5)
}

// Each symbol kind gets its own code: hall 1, hm 2, number or ccp4 3, fp 4. The kind word is
// matched regardless of letter case ("Number"). A blank after the colon is dropped, while blanks
// inside the symbol are kept.
TEST(CellSymmetryInput, SymbolOnTheKeywordLine) {
  struct Case {
    const char* line;
    int sgcode;
    const char* symbol;
    bool stops = false;  // the set-up finds no such group
  };
  const Case cases[] = {
      {"symmetry hall: -P 2ac 2ab", 1, "-P 2ac 2ab"},
      {"symmetry hm: P21/c", 2, "P21/c"},  // the blank after the colon is no part of the symbol
      {"symmetry hm:P 1 21/c 1", 2, "P 1 21/c 1", true},
      {"symmetry Number: 19", 3, "19"},
      {"symmetry ccp4: 19", 3, "19"},
      {"symmetry fp: whatever", 4, "whatever", true},
  };
  for (const Case& c : cases) {
    auto run = runjob(head + "cell 5 5 5 90 90 90\n" + c.line + "\n" + reflections);
    // Even when the set-up finds no group and stops the job, the code and the symbol are still
    // stored.
    EXPECT_EQ(run.stopped, c.stops) << c.line << '\n' << run.screen;
    EXPECT_EQ(static_cast<int>(qx::qx_module.sgcode), c.sgcode) << c.line;
    EXPECT_EQ(qx::qx_module.insgsymbol, c.symbol) << c.line;
  }
}

// Each `expectstops` entry pairs a name and an input with the messages that the stopped job must
// print.
TEST(CellSymmetryInput, InputErrors) {
  const std::string cell = "cell 5 5 5 90 90 90\n";
  const std::string p1 = "symmetry\nx,y,z\nendsymmetry\n";
  // A symbol is allowed only on the symmetry line, end words must be lower case, and the dimension
  // must lie from 1 to 99. Cell lengths must be positive, and cell angles must lie within 0..180
  // or they are reported. The cell must come before `fbegin`. A q-vectors block must have sdim − 3
  // lines, and a symbol cannot be used in superspace. Lines inside a rejected `fbegin` block are
  // skipped, not run as keywords.
  qxtest::expectstops({
      {"unknown symbol kind", head + cell + "symmetry spacegroup: P1\n" + reflections,
       {"Error, \"spacegroup\" is no kind of space-group symbol. Write hall:, hm:, number:, ccp4: or fp: "
        "before the symbol, or give the operations in a block.",
        "Error reading keyword symmetry."}},
      {"a symbol on the twin line", head + cell + "twin hm: P21/c\n" + p1 + reflections,
       {"Error, a space-group symbol is allowed on the keyword symmetry only; give the twin matrices in the block.",
        "Error reading keyword twin."}},
      {"a symbol on the test-symmetry line", head + cell + p1 + "testsymmetry hall: -P 1\n" + reflections,
       {"Error, a space-group symbol is allowed on the keyword symmetry only; give the test operations in the "
        "block.",
        "Error reading keyword testsymmetry."}},
      {"end word in capitals", head + cell + reflections + "symmetry\nx,y,z\nENDSYMMETRY\n",
       {"Preliminary end of file. No keyword endsymmetry found.", "Error reading keyword symmetry."}},
      {"a bad operation", head + cell + "symmetry\nx,y,z\n2x,y,z\nendsymmetry\n" + reflections,
       {"Syntax error in the symmetry operation number  2, component number  1", "Error reading keyword symmetry."}},
      {"a bad centering vector", head + cell + p1 + "centers\n1/2 1/2\nendcenters\n" + reflections,
       {"Error, not enough components of the centering vector number  2", "Error reading keyword centers."}},
      {"dimension", head + "dimension 0\n" + cell + p1 + reflections,
       {"Error, dimension must be a positive number!", "Error reading keyword dimension."}},
      {"realdimension", head + "realdimension -1\n" + cell + p1 + reflections,
       {"Error, realdimension must be a positive number!"}},
      {"dimension beyond any use", head + "dimension 100000\n" + cell + p1 + reflections,
       {"Error, dimension must not exceed 99.", "Error reading keyword dimension."}},
      {"cell values", head + "cell 5 0 5 90 190 -1\n" + p1 + reflections,
       {"Error, the cell parameter number 2 is not positive.", "Error, the angle number 2 is not in interval <0,180>.",
        "Error, the angle number 3 is not in interval <0,180>.", "Error reading keyword cell."}},
      {"cell after fbegin", head + p1 + reflections + "cell 5 5 5 90 90 90\n",
       {"Error, keyword cell must stand before fbegin in the input file.", "Error reading keyword fbegin."}},
      {"too few cell values", head + "cell 5 5 5 90 90\n" + p1 + reflections,
       {"Error - not enough numbers in the list of reals.", "Expected 6, found  5"}},
      {"zero volume stops the job", head + "cell 5 5 5 0 90 90\n" + p1 + reflections,
       {"Error, the cell parameters define a cell with zero volume. Please correct the parameters.",
        "Error reading keyword fbegin."}},
      {"zero volume found by the set-up", "perform symmetry\nmodelfile m.xplor\n" + head + "cell 5 5 5 0 90 90\n" + p1,
       {"Error, the cell parameters define a cell with zero volume. Please correct the parameters."}},
      {"q-vectors end early", head + "dimension 5\n" + cell + "qvectors\n0 0 0.5\nendqvectors\n" + p1 + reflections,
       {"Error - endqvectors detected prematurely.", "2 qvectors expected.", "Error reading keyword qvectors."}},
      {"too many q-vector lines", head + "dimension 4\n" + cell + "qvectors\n0 0 0.5\n0 0.5 0\nendqvectors\n" + p1 +
                                      "fbegin\nendf\n",
       {"Too many lines before endqvectors", "Error reading keyword qvectors."}},
      {"superspace zero volume", head + "dimension 4\n" + cell + "qvectors\n0 0 0\nendqvectors\n" + p1 +
                                     "fbegin\nendf\n",
       {"Error, the q-vectors define a superspace cell with zero volume. Please check the input file."}},
      {"symbol in superspace", head + "dimension 4\n" + cell + "qvectors\n0 0 0.5\nendqvectors\nsymmetry hm: P1\n" +
                                   "fbegin\nendf\n",
       {"Error, a space-group symbol or number gives a three-dimensional group; in a job of dimension 4 type the "
        "operations in a symmetry block."}},
      // fbegin rejected for want of a metric passes over its block, whose
      // lines the first pass took as reflections: neither the second
      // fbegin nor dataformat, realdimension and qvectors act
      {"a rejected cell and reflections that look like keywords",
       "outputfile\ncell 2\nsymmetry\nx\nendsymmetry\nfbegin\ndataformat\nfbegin\n0 0 0\nendf\n",
       {"Error reading keyword cell.",
        "Error, the cell parameters define a cell with zero volume. Please correct the parameters.",
        "Error reading keyword fbegin.", "There were  3 errors in the input file."}},
      {"no cell and dimension lines among the reflections",
       " outputfile \ncell \nsymmetry\nx\nendsymmetry\nfbegin\nrealdimension 0\nqvectors\nendf\n",
       {"Error reading keyword cell.", "Error, keyword cell must stand before fbegin in the input file.",
        "Error reading keyword fbegin.", "There were  3 errors in the input file."}},
  });
  // a rejected dimension is not stored: the lines after it size their
  // matrices by the dimensions
  for (const char* line : {"realdimension 0\n", "dimension 100\n"}) {
    // A rejected dimension stops the job and leaves both dimensions at 3. This keeps the later
    // cell and symmetry lines sized for three dimensions.
    EXPECT_TRUE(runjob(head + line + cell + p1 + reflections).stopped) << line;
    EXPECT_EQ(qx::qx_module.sdim, 3) << line;
    EXPECT_EQ(qx::qx_module.rdim, 3) << line;
  }
}

}  // namespace
