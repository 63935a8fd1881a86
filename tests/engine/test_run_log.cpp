// The log of a seeded small run: the delta search with its restarts, the
// per-cycle lines, the verdict and the polishing line, as golden lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

// Polishing runs the cycles it announces, also when the main iteration
// converged in fewer cycles than that (here at cycle 1, reported 30 cycles
// later): the convergence of the main iteration does not end it.
TEST(RunLog, PolishingRunsTheCyclesItAnnounces) {
  auto dir = qxtest::scratchdir();
  std::string text = job;
  text.replace(text.find("maxcycles 30"), 12, "maxcycles 300\nconvergencemode rvalue 80\npolish yes 40");
  qxtest::writefile(dir / "polish.inp", "outputfile " + (dir / "polish.xplor").string() + "\n" + text);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "polish.inp").string()}, screen), 0) << screen;
  const std::string log = qxtest::readfile(dir / "polish.qxlog");
  ASSERT_NE(log.find("Calculation successfully converged after    31 cycles.\n"), std::string::npos) << log;
  const auto polish = log.find("    40 cycles of noise suppression follow:\n");
  ASSERT_NE(polish, std::string::npos) << log;
  // every tenth cycle and the last, which is the fortieth
  EXPECT_NE(log.find("\n   30  R:", polish), std::string::npos) << log;
  EXPECT_NE(log.find("\n   40  R:", polish), std::string::npos) << log;
}

// A main iteration that ends while its delta search is still on (it
// converges at cycle 1, or the command line allows it 5 cycles) polishes
// its own density with the delta in force: the cycles announced and no
// line of the search after the announcement. No polishing cycles end the
// run as "polish no" does.
TEST(RunLog, PolishingEndsTheDeltaSearch) {
  const auto dir = qxtest::scratchdir();
  const std::string input = (dir / "example.inp").string();
  const std::string mode = "convergencemode rvalue 20";
  const struct {
    const char* what;
    std::string edit;
    std::vector<std::string> limit;  // cycles given on the command line
    int cycles;
  } cases[] = {
      {"converged at cycle 1", "convergencemode rvalue 60\naddcycles 0\npolish yes 100", {}, 100},
      {"five cycles", mode + "\npolish yes 20", {"5"}, 20},
      {"no polishing cycles", mode + "\npolish yes 0", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qxtest::writefile(input, qxtest::examplejob(dir, {{mode, c.edit}}));
    std::vector<std::string> args{input};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    std::string screen;
    ASSERT_EQ(qxtest::runquenlorix(args, screen), 0) << screen;
    const std::string log = qxtest::readfile(dir / "example.qxlog");
    const auto announced = log.find(" cycles of noise suppression follow:\n");
    if (c.cycles == 0) {
      EXPECT_EQ(announced, std::string::npos) << log;
      const std::string map = qxtest::readfile(dir / "example.xplor");
      qxtest::writefile(input, qxtest::examplejob(dir, {{mode, mode + "\npolish no"}}));
      ASSERT_EQ(qxtest::runquenlorix({input}, screen), 0) << screen;
      EXPECT_EQ(qxtest::readfile(dir / "example.xplor"), map);
      continue;
    }
    ASSERT_NE(announced, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind('\n', announced) + 1, 6), std::string(6 - std::to_string(c.cycles).size(), ' ') +
                                                                    std::to_string(c.cycles))
        << log;
    // the polishing lines up to the symmetry search: every tenth cycle, once
    const std::string polishing = log.substr(announced, log.find("#####", announced) - announced);
    EXPECT_EQ(polishing.find("delta"), std::string::npos) << polishing;
    EXPECT_EQ(polishing.find("Total/flipped ratio"), std::string::npos) << polishing;
    std::istringstream lines(polishing);
    std::vector<int> logged, expected;
    for (std::string line; std::getline(lines, line);)
      if (line.find("  R:") != std::string::npos) logged.push_back(std::stoi(line));
    for (int k = 10; k <= c.cycles; k += 10) expected.push_back(k);
    EXPECT_EQ(logged, expected) << polishing;
  }
}

// The automatic delta is searched only by a scheme whose real-space steps
// flip charge: low-density elimination and a general scheme that only
// zeroes the weak voxels (g3 = 0) take the estimated delta; a general
// scheme that flips searches, as cf does.
TEST(RunLog, OnlySchemesThatFlipSearchTheirDelta) {
  auto dir = qxtest::scratchdir();
  const struct {
    const char* perform;
    bool searches;
  } cases[] = {
      {"perform cf", true},
      {"perform lde", false},
      {"perform general 1 0 0 0 0 0", false},   // g1 g4 g3 g2 g5 g6
      {"perform general 0.5 1 1 0 0 0", true},   // aar written out
  };
  for (const auto& c : cases) {
    std::string text = job;
    text.replace(text.find("perform cf"), 10, c.perform);
    text.replace(text.find("maxcycles 30"), 12, "maxcycles 12");
    qxtest::writefile(dir / "scheme.inp", "outputfile " + (dir / "scheme.xplor").string() + "\n" + text);
    std::string screen;
    ASSERT_EQ(qxtest::runquenlorix({(dir / "scheme.inp").string()}, screen), 0) << c.perform << '\n' << screen;
    const std::string log = qxtest::readfile(dir / "scheme.qxlog");
    EXPECT_EQ(log.find("Searching for a proper delta:\n") != std::string::npos, c.searches) << c.perform;
    EXPECT_EQ(log.find("Total/flipped ratio =") != std::string::npos, c.searches) << c.perform << '\n' << log;
    EXPECT_EQ(log.find("NaN"), std::string::npos) << c.perform << '\n' << log;
  }
}

}  // namespace

namespace {

// A code word after a blank line starts the run, and the file of detailed
// phases receives a block every fifth cycle of each start.
TEST(RunLog, CodeWordAndDetailedPhases) {
  auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "words.txt", "\n   \n0110\n");
  std::string text = job;
  text.replace(text.find("maxcycles 30"), 12, "maxcycles 12\npolish no\ndelta 0.18\ndetailedphases 5");
  text.replace(text.find("delta auto\n"), 11, "");
  qxtest::writefile(dir / "code.inp", "outputfile " + (dir / "code.xplor").string() + "\nusephases code " +
                                          (dir / "words.txt").string() + "\n" + text);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({(dir / "code.inp").string()}, screen), 0) << screen;
  const std::string log = qxtest::readfile(dir / "code.qxlog");
  EXPECT_NE(log.find("Random seed:             1\nCodeword: 0110\n\n"), std::string::npos) << log;
  const std::string phases = qxtest::readfile(dir / "code.qxdtp");
  const auto c5 = phases.find("# cycle    5 skewness ");
  const auto c10 = phases.find("# cycle   10 skewness ");
  ASSERT_NE(c5, std::string::npos) << phases;
  ASSERT_NE(c10, std::string::npos);
  EXPECT_EQ(phases.find("# cycle", c10 + 1), std::string::npos);  // none at 12
  // one line per independent reflection: indices (3i4) and A, -B (2f14.7)
  const std::string first = phases.substr(phases.find('\n', c5) + 1, 41);
  EXPECT_EQ(first.size(), 41u);
  EXPECT_EQ(first[12 + 6], '.') << first;
  EXPECT_EQ(first[26 + 6], '.') << first;
}

}  // namespace
