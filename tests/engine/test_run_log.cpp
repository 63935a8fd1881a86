// The log of a seeded small run: the delta search with its restarts, the
// per-cycle lines, the verdict and the polishing line, as golden lines.
#include <gtest/gtest.h>

#include <string>

#include "../driver/driver_test_util.h"

namespace {

const std::string job = R"(title "golden run"
perform cf
cell 5.0 6.0 7.0 90.0 100.0 90.0
symmetry
  x, y, z
 -x,-y,-z
endsymmetry
voxel 16 18 20
delta auto
randomseed 1
searchsymmetry no
maxcycles 30
dataformat intensity
fbegin
  1  0  0   120.5
  0  1  0    85.2
  0  0  1   210.0
  1  1  0    40.1
  1  0  1    12.7
  0  1  1    66.3
endf
)";

TEST(RunLog, SeededRunWritesTheGoldenLines) {
  auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "golden.inp", "outputfile " + (dir / "golden.xplor").string() + "\n" + job);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "golden.inp").string()}, screen), 0) << screen;
  const std::string log = qxtest::readfile(dir / "golden.qxlog");
  const std::string golden =
      "Estimated delta:  0.1581\n"
      "Random seed:             1\n"
      "\n"
      "Searching for a proper delta:\n"
      "Current delta =    0.15814  (k_ed =   1.00000)\n"
      "Total/flipped ratio =    1.365. Increasing delta.\n"
      "\n"
      "Current delta =    0.16921  (k_ed =   1.07000)\n"
      "Total/flipped ratio =    1.194. Increasing delta.\n"
      "\n"
      "Current delta =    0.18105  (k_ed =   1.14490)\n"
      "Total/flipped ratio =    0.998.\n"
      "Criterion for delta fulfilled, continuing iteration.\n"
      "   20  R: 69.271  Charge:      13.64   Peaks:  1.04   Score:    ---\n"
      "   30  R: 68.909  Charge:      13.52   Peaks:  1.07   Score:    ---\n"
      "\n"
      "Calculation is finished. No convergence was detected after    30 cycles.\n"
      "Last iteration record:\n"
      "   30  R: 68.909  Charge:      13.52   Peaks:  1.07   Score:    ---\n"
      "\n"
      "     5 cycles of noise suppression follow:\n"
      "    5  R: 63.460  Charge:       0.00   Peaks:  0.29\n";
  EXPECT_NE(log.find(golden), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(dir / "golden.xplor"));
  // the screen shows the search lines and the restarts too
  EXPECT_NE(screen.find("\nTotal/flipped ratio =    1.365. Increasing delta.\n\nCurrent delta =    0.16921"),
            std::string::npos)
      << screen;
}

}  // namespace
