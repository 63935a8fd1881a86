// The reflection reports: the log table of a run (hand-worked lines) and
// the full list of phased reflections, checked against numpy's transform
// of the density and for the rule that writes each Friedel pair once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../data/density_file_fixture.h"
#include "../data/grid_fixture.h"
#include "../oracle_spawn.h"
#include "data/ccp4_map.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/services/reflection_reports.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

qx::ReflectionEntry inputreflection(std::vector<int> h, float ia, float ib, float ca, float cb, int group) {
  qx::ReflectionEntry r = reflection(std::move(h), ca, cb);
  r.inputa = ia;
  r.inputb = ib;
  r.group = group;
  return r;
}

// The log of writerefl for the refl entries.
std::string reportlog(const fs::path& dir, std::vector<qx::ReflectionEntry> refl, int sdim, int expandedlog,
                      int ngroups) {
  qx::resetrunstate();
  auto& m = qx::qx_module;
  m.sdim = sdim;
  m.expandedlog = expandedlog;
  m.ngroups = ngroups;
  m.refl = std::move(refl);
  m.startf = 0;
  m.endf = static_cast<int>(m.refl.size()) - 1;
  fs::path log = dir / "job.qxlog";
  EXPECT_TRUE(qx::openlog(log.string(), true));
  qx::writerefl();
  qx::closelog();
  return qxtest::readfile(log);
}

const std::string heading =
    "\n##################################################\n"
    "# Structure factors as phased by charge flipping #\n"
    "##################################################\n\n";
const std::string header = "     #     h   k   l...     A              B             A(new)         B(new)";

}  // namespace

TEST(ReflectionReports, LogTableTurnsTheSignOfBBack) {
  auto dir = qxtest::scratchdir();
  // stored B parts are negated: the table shows B = 1.25 and B(new) = -0.5
  std::vector<qx::ReflectionEntry> refl{inputreflection({1, 0, -2}, 3.5f, -1.25f, 2.0f, 0.5f, 7),
                                        inputreflection({0, 12, 3}, -0.125f, 0.0f, 10.0f, -20.0f, 8)};
  EXPECT_EQ(reportlog(dir, refl, 3, 1, 0),
            heading + header + "\n" +
                "     1:    1   0  -2     3.5000000     1.2500000        2.0000000    -0.5000000\n"
                "     2:    0  12   3    -0.1250000    -0.0000000       10.0000000    20.0000000\n\n");
  EXPECT_EQ(reportlog(dir, refl, 3, 1, 2),
            heading + header + "      Group\n" +
                "     1:    1   0  -2     3.5000000     1.2500000        2.0000000    -0.5000000       7\n"
                "     2:    0  12   3    -0.1250000    -0.0000000       10.0000000    20.0000000       8\n\n");
  EXPECT_EQ(reportlog(dir, refl, 3, 0, 2),
            "You can obtain more information about the reconstructed reflection phases by using "
            "'expandedlog yes'.\n\n");
  // a modulated job: four indices under the same header
  EXPECT_EQ(reportlog(dir, {inputreflection({1, -1, 0, 2}, 1.0f, 0.0f, 1.0f, 1.0f, 0)}, 4, 1, 0),
            heading + header + "\n" +
                "     1:    1  -1   0   2     1.0000000    -0.0000000        1.0000000    -1.0000000\n\n");
}

namespace {

// A working list as the reflection processing makes it: F(000) first, then
// every index with |h_i| <= (n_i - 1)/2 in the stored half (h_1 >= 0), in
// increasing sf position.
void workinglist(const std::vector<int>& n) {
  auto& m = qx::qx_module;
  std::vector<qx::ReflectionEntry> list;
  std::vector<int> lim(n.size()), h(n.size());
  for (size_t i = 0; i < n.size(); ++i) lim[i] = (n[i] - 1) / 2;
  std::vector<int> start(n.size());
  for (size_t i = 0; i < n.size(); ++i) start[i] = i == 0 ? 0 : -lim[i];
  h = start;
  while (true) {
    qx::ReflectionEntry r = reflection(h);
    qx::SfLocation loc = qx::arraylocationsf(h);
    EXPECT_EQ(loc.friedel, 1);
    r.position = loc.position;
    list.push_back(r);
    size_t i = 0;
    while (i < n.size() && ++h[i] > lim[i]) h[i] = start[i], ++i;
    if (i == n.size()) break;
  }
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  m.memrefl = list;
  m.mstartf = 0;
  m.mendf = static_cast<int>(list.size()) - 1;
  m.mtotalf = static_cast<int>(list.size());
}

// A random density on the grid n, written as a CCP4 map; its transform
// goes into memrefl as the closing step of a job does it (forward FFT,
// sf2memrefl).
void phasedjob(const std::vector<int>& n, const fs::path& densityfile) {
  densfix::setjob3d(n);
  setgrid(n);  // with its empty sf
  auto& m = qx::qx_module;
  std::mt19937 gen(17);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (float& v : m.rho) v = u(gen) * u(gen) * u(gen) * m.capvx;
  qx::writeccp4(m.rho, densityfile.string());
  m.rho2sf = qx::makefftplan(m.nvox, m.rho, m.sf, 1, 0);
  qx::fft(m.rho2sf);
  workinglist(n);
  qx::sf2memrefl();
}

}  // namespace

TEST(ReflectionReports, FullListMatchesTheTransformOfTheDensity) {
  auto dir = qxtest::scratchdir();
  // odd and even divisions; the second has its first axis even
  for (const std::vector<int>& n : {std::vector<int>{7, 5, 4}, std::vector<int>{6, 9, 5}}) {
    fs::path density = dir / "rho.ccp4", list = dir / "phases.hkl";
    phasedjob(n, density);
    qx::writefullrefl(list.string() + "   ");  // trailing blanks of a fixed-width name
    EXPECT_EQ(runoracle("full_reflection_list.py", {density.string(), list.string(), "complete"}), 0) << qxtest::readfile(list);
  }
}

TEST(ReflectionReports, FullListWritesF000OnceAndEachPairOnce) {
  auto dir = qxtest::scratchdir();
  qx::resetrunstate();
  setgrid({4, 8, 5});
  auto& m = qx::qx_module;
  // F(000), (0,3,1) with its mate (0,-3,-1) stored at coordinate 5, and
  // (1,-1,2) whose mate is not stored
  m.memrefl = {reflection({0, 0, 0}, 5.0f, 0.0f), reflection({0, 3, 1}, 1.0f, -1.0f),
               reflection({0, -3, -1}, 1.0f, 1.0f), reflection({1, -1, 2}, -2.0f, 0.0f)};
  for (auto& r : m.memrefl) r.position = qx::arraylocationsf(r.indices).position;
  m.mstartf = 0;
  m.mendf = 3;
  fs::path list = dir / "phases.hkl";
  qx::writefullrefl(list.string());
  // phase of F = a - ib: (1, -1) stored is F = 1 + i, 45 degrees
  EXPECT_EQ(qxtest::readfile(list),
            "   0   0   0     5.0000000    -0.0000000        5.0000          -0.0\n"
            "   0   3   1     1.0000000     1.0000000        1.4142          45.0\n"
            "   0  -3  -1     1.0000000    -1.0000000        1.4142         -45.0\n"
            "   1  -1   2    -2.0000000    -0.0000000        2.0000        -180.0\n"
            "  -1   1  -2    -2.0000000     0.0000000        2.0000         180.0\n");
}

TEST(ReflectionReports, FullListThatCannotBeWrittenIsReported) {
  auto dir = qxtest::scratchdir();
  qx::resetrunstate();
  setgrid({4, 4, 4});
  qx::qx_module.memrefl = {reflection({0, 0, 0}, 5.0f, 0.0f)};
  qx::qx_module.mendf = 0;
  struct Case {
    std::string name, verb;
  };
  std::vector<Case> cases{{(dir / "no" / "such" / "folder.hkl").string(), "open"}};
  if (fs::exists("/dev/full")) cases.push_back({"/dev/full", "write"});  // a full disk
  for (const Case& c : cases) {
    CaptureStdout();
    qx::writefullrefl(c.name);
    EXPECT_EQ(GetCapturedStdout(), "Error, can't " + c.verb + " file \"" + c.name +
                                       "\".\nThe complete list of reflection has not been saved.\n");
  }
  // a job without reflections gets an empty list
  qx::qx_module.memrefl.clear();
  qx::qx_module.mendf = -1;
  qx::writefullrefl((dir / "empty.hkl").string());
  EXPECT_TRUE(fs::exists(dir / "empty.hkl"));
  EXPECT_EQ(qxtest::readfile(dir / "empty.hkl"), "");
}

// A whole job (a Fourier synthesis in P-1) asked for the full list: at its
// end the list matches the transform of the map it wrote, the input
// reflections stand in it with their amplitudes and phases, and the lock
// file of an earlier job's viewer link is left alone: a synthesis shows the
// viewer nothing and holds no link.
TEST(ReflectionReports, FullListAtTheEndOfAJob) {
  auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "job.inp",
                    "title \"P-1 full list\"\nperform fourier\ncell 6.1 7.3 8.7 80 95 100\n"
                    "symmetry\nx,y,z\n-x,-y,-z\nendsymmetry\nvoxel 10 12 14\noutputfile map.ccp4\n"
                    "fullreflections phases.hkl\nviewprogress vesta\ndataformat amplitude phase\nfbegin\n"
                    "1 0 0 10 0\n0 1 0 8 0.5\n0 0 1 6 0\n1 1 0 5 0.5\n1 -1 2 4 0\n0 2 -1 3 0.5\nendf\n");
  qxtest::writefile(dir / "qxtmplock", "");
  const qxtest::InFolder here(dir);
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({"job.inp"}, screen), 0) << screen;
  EXPECT_TRUE(fs::exists(dir / "qxtmplock"));
  EXPECT_EQ(runoracle("full_reflection_list.py", {(dir / "map.ccp4").string(), (dir / "phases.hkl").string()}), 0);
  // amplitude and phase of h and of its mate -h
  std::istringstream list(qxtest::readfile(dir / "phases.hkl"));
  std::map<std::vector<int>, std::pair<double, double>> f;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::vector<int> h(3);
    double a, b, amp, phase;
    words >> h[0] >> h[1] >> h[2] >> a >> b >> amp >> phase;
    f[h] = {amp, phase};
  }
  const struct {
    std::vector<int> h;
    double amp, phase;
  } cases[] = {{{1, 0, 0}, 10, 0}, {{0, -1, 0}, 8, 180}, {{0, 0, 1}, 6, 0},
               {{-1, -1, 0}, 5, 180}, {{1, -1, 2}, 4, 0}, {{0, 2, -1}, 3, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.h));
    ASSERT_EQ(f.count(c.h), 1u);
    EXPECT_NEAR(f[c.h].first, c.amp, 1e-4);
    EXPECT_NEAR(std::abs(std::remainder(f[c.h].second - c.phase, 360.0)), 0.0, 0.05);
  }
}
