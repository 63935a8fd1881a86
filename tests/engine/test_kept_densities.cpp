// The densities kept over repeated runs: which run is kept by each figure of
// merit, which slot it replaces, the names of its files and the rows of the
// table in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../driver/driver_test_util.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "engine/engine_services.h"
#include "engine/kept_densities.h"

namespace {

using qx::qx_module;

// Builds properties for one run; peakiness 1 and symmetry 100 are used unless given, so tests that
// rank by R value hold the other columns fixed.
qx::RhoProps props(int run, float rvalue, float peaks = 1.0f, float symm = 100.0f) {
  qx::RhoProps p;
  p.run = run;
  p.rvalue = rvalue;
  p.peaks = peaks;
  p.symm = symm;
  return p;
}

// A job that keeps nbest densities of output x.xplor, its log in dir.
void keepjob(const std::filesystem::path& dir, int nbest, int fom = 0) {
  // Each job starts from a reset state with nbest empty slots and one output name, x.xplor, so
  // slot names and log rows depend only on the calls made in that test.
  qx::resetrunstate();
  auto& m = qx_module;
  m.terminal = 0;
  m.repeatmode = "number";
  m.nbestrho = nbest;
  m.saverhofom = fom;
  m.bestrhoprops.assign(static_cast<size_t>(nbest), qx::RhoProps{});
  m.outrhonr = 1;
  m.outrhofile[0] = "x.xplor";
  ASSERT_TRUE(qx::openlog((dir / "keep.qxlog").string(), true));
}

// The log is closed before it is read so that the whole text is in the file; each keepjob needs
// exactly one closedlog.
std::string closedlog(const std::filesystem::path& dir) {
  qx::closelog();
  return qxtest::readfile(dir / "keep.qxlog");
}

TEST(KeptDensities, NamesCarryTheSlotInTheDigitsOfTheNumberKept) {
  qx::resetrunstate();
  struct Case {
    int nbest, slot;
    std::string out, name;
  };
  // The digit count follows nbest: 5 and 9 give one digit, 10 and 12 give two ("best07",
  // "best03"), 100 gives three; a directory in the output name stays in front of the prefix.
  const std::vector<Case> cases = {{5, 3, "x.xplor", "best3_x.xplor"},
                                   {12, 3, "x.xplor", "best03_x.xplor"},
                                   {100, 3, "x.xplor", "best003_x.xplor"},
                                   {10, 7, "x.xplor", "best07_x.xplor"},
                                   {9, 9, "x.xplor", "best9_x.xplor"},
                                   {5, 2, "maps/x.ccp4", "maps/best2_x.ccp4"}};
  for (const Case& c : cases)
    EXPECT_EQ(qx::saveddensityname(c.slot, qx::densitydigits(c.nbest), c.out), c.name) << c.nbest;
}

// With repeat mode "never" the density is still written, but under its own output name: no slot is
// counted and nothing is logged.
TEST(KeptDensities, RepeatModeNeverWritesUnderTheOutputNamesSilently) {
  auto dir = qxtest::scratchdir();
  keepjob(dir, 3);
  qx_module.repeatmode = "never";
  qx_module.currhoprops = props(1, 40.0f);
  EXPECT_TRUE(qx::rhoshouldbewritten());
  EXPECT_EQ(qx_module.currhofile[0], "x.xplor");
  EXPECT_EQ(qx_module.nsavedrho, 0);
  EXPECT_EQ(closedlog(dir), "");
}

// With one slot the first run is kept whatever its figure, under the plain output name.
TEST(KeptDensities, OneKeptDensityFirstAlwaysThenOnlyStrictlyBetter) {
  auto dir = qxtest::scratchdir();
  keepjob(dir, 1);
  auto& m = qx_module;
  m.currhoprops = props(1, 80.0f, 4.52f, 12.3f);  // poor, but the first
  EXPECT_TRUE(qx::rhoshouldbewritten());
  EXPECT_EQ(m.currhofile[0], "x.xplor");
  // The name is overwritten so that the next step can show a run that is not kept leaves
  // currhofile untouched.
  m.currhofile[0] = "changed";
  m.currhoprops = props(2, 80.0f);  // equal: not kept
  EXPECT_FALSE(qx::rhoshouldbewritten());
  EXPECT_EQ(m.currhofile[0], "changed");
  // R 20 beats the kept 80, so run 3 takes the only slot.
  m.currhoprops = props(3, 20.0f);
  EXPECT_TRUE(qx::rhoshouldbewritten());
  EXPECT_EQ(m.bestrhoprops[0].run, 3);
  const std::string log = closedlog(dir);
  // The log text, "then" included, is matched verbatim.
  EXPECT_NE(log.find("Current FOM is the best until now. Saving the density.\n"
                     "Properties of the saved density:\n"
                     "  Run  Rvalue   Peaks  Symm.\n"
                     "   1   80.00    4.52   12.30\n"
                     "Current FOM is worse then the best. Density will not be saved.\n"
                     "Properties of the saved density:\n"
                     "  Run  Rvalue   Peaks  Symm.\n"
                     "   1   80.00    4.52   12.30\n"
                     "Current FOM is the best until now."),
            std::string::npos)
      << log;
}

// Runs 1 to 3 fill the slots with R 5, 9, 9; run 4 with R 8 goes into slot 2, the first of the two
// worst, not slot 3.
TEST(KeptDensities, NewRunReplacesTheFirstOfTheWorstSlots) {
  auto dir = qxtest::scratchdir();
  keepjob(dir, 3);
  auto& m = qx_module;
  // With the terminal on and stdout captured, the same messages can be compared on the screen and
  // in the log.
  m.terminal = 1;
  testing::internal::CaptureStdout();
  for (const auto& [run, r] : std::vector<std::pair<int, float>>{{1, 5.0f}, {2, 9.0f}, {3, 9.0f}}) {
    m.currhoprops = props(run, r);
    ASSERT_TRUE(qx::rhoshouldbewritten());
    EXPECT_EQ(m.currhofile[0], "best" + std::to_string(run) + "_x.xplor");
  }
  m.currhoprops = props(4, 8.0f);
  EXPECT_TRUE(qx::rhoshouldbewritten());
  EXPECT_EQ(m.currhofile[0], "best2_x.xplor");
  EXPECT_EQ(m.currhofile[1], "best");  // names beyond outrhonr are the bare prefix
  EXPECT_EQ(m.bestrhoprops[1].run, 4);
  // A figure equal to the worst kept one, 9, does not displace it.
  m.currhoprops = props(5, 9.0f);  // no better than the worst kept
  EXPECT_FALSE(qx::rhoshouldbewritten());
  const std::string screen = testing::internal::GetCapturedStdout();
  const std::string log = closedlog(dir);
  // the count is an I4 field in both; on the screen no blank precedes it
  EXPECT_NE(screen.find("Current FOM ranks among the   3 best. Saving the density.\n"
                        "Properties of the saved densities:\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Current FOM does not rank among the    3 best. Density will not be saved.\n"),
            std::string::npos)
      << screen;
  // The table lists the slots in slot order, so run 4 sits in row 2 between runs 1 and 3.
  EXPECT_NE(log.find("Current FOM ranks among the    3 best. Saving the density.\n"
                     "Properties of the saved densities:\n"
                     "  Nr. Run  Rvalue   Peaks  Symm.\n"
                     "   1   1    5.00    1.00  100.00\n"
                     "   2   4    8.00    1.00  100.00\n"
                     "   3   3    9.00    1.00  100.00\n"
                     "\n"
                     "Current FOM does not rank among the    3 best. Density will not be saved.\n"),
            std::string::npos)
      << log;
}

TEST(KeptDensities, FiguresOfMeritAreSmallerIsBetter) {
  qx::resetrunstate();
  qx::RhoProps p = props(1, 23.0f, 6.0f, 12.0f);
  p.refmatch = 33.0f;
  // Figures 0 to 3 pick R value, reference match, symmetry and minus peakiness, so a smaller value
  // is always better.
  const std::vector<float> expected = {23.0f, 33.0f, 12.0f, -6.0f};
  for (int fom = 0; fom < 4; ++fom) {
    qx_module.saverhofom = fom;
    EXPECT_EQ(qx::bestfom(p), expected[static_cast<size_t>(fom)]) << fom;
  }
  // by peakiness a run with 6 beats one with 4
  auto dir = qxtest::scratchdir();
  // Ranked by peakiness, run 2 with R 90 is kept over run 1 with R 10, because -6 is below -4.
  keepjob(dir, 1, 3);
  qx_module.currhoprops = props(1, 10.0f, 4.0f);
  EXPECT_TRUE(qx::rhoshouldbewritten());
  qx_module.currhoprops = props(2, 90.0f, 6.0f);
  EXPECT_TRUE(qx::rhoshouldbewritten());
  // The log is only closed here; its text is not checked.
  closedlog(dir);
}

// A derived space group, reference match and origin shift add three columns after Symm.; this job
// sets the reference type to xplor.
TEST(KeptDensities, DerivedGroupAndReferenceColumns) {
  auto dir = qxtest::scratchdir();
  keepjob(dir, 1);
  auto& m = qx_module;
  m.refrhotype = "xplor";
  m.currhoprops = props(7, 23.41f, 4.52f, 12.3f);
  m.currhoprops.dersg = "P 21/c";
  m.currhoprops.refmatch = 8.5f;
  m.currhoprops.oshift = "0.5 0 0";
  EXPECT_TRUE(qx::rhoshouldbewritten());
  const std::string log = closedlog(dir);
  EXPECT_NE(log.find("  Run  Rvalue   Peaks  Symm.    Der.SG  Ref.match      Origin shift\n"
                     "   7   23.41    4.52   12.30    P 21/c     8.50 0.5 0 0\n"),
            std::string::npos)
      << log;
}

}  // namespace
