// The weak-reflection perturbation within a run: the weakest fraction marked
// at cycle setweakcycle, the marks cleared when the polishing cycles start,
// and new marks from the command "weakratio" of a running job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../driver/driver_test_util.h"
#include "data/weak_reflections.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "engine/run_commands.h"
#include "engine/run_end.h"
#include "engine/weak_codes.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

fs::path scratch(const std::string& name) {
  return fs::path(::testing::TempDir()) / ("qx_weak_" + std::to_string(getpid()) + name);
}

// The working entries with codes 1 and 3.
std::vector<int> entrieswithcode(int code) {
  const auto& m = qx_module;
  std::vector<int> e;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j)
    if (static_cast<int>(m.memrefl[static_cast<size_t>(j)].code) == code) e.push_back(j);
  return e;
}

// The working entries of code 0 at or below the k-th smallest amplitude of
// the whole working list (F(000) and missing entries included), k the
// nearest integer of ratio times its length.
std::vector<int> expectedweak(float ratio) {
  const auto& m = qx_module;
  std::vector<float> amp;
  for (const auto& r : m.memrefl) amp.push_back(r.obsamp);
  std::sort(amp.begin(), amp.end());
  const auto k = static_cast<size_t>(std::lround(static_cast<float>(amp.size()) * ratio));
  const float t = amp[k - 1];
  std::vector<int> e;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    if (r.code == qx::ReflectionCode::observed && r.obsamp <= t) e.push_back(j);
  }
  return e;
}

// A job of observed reflections with some missing ones, thresholds of ratio.
void weakjob(float ratio) {
  qxtest::enginegrid({8, 8, 8});
  qxtest::enginereflections(true);
  auto& m = qx_module;
  for (auto& r : m.memrefl)
    if (r.code == qx::ReflectionCode::weak) r.code = qx::ReflectionCode::observed;
  m.terminal = 0;
  m.weakratio = ratio;
  qx::getweakrefl();
}

TEST(WeakCodes, WeakestFractionMarkedAtItsCycleAndClearedForPolishing) {
  struct Case {
    int setweakcycle;
    bool announced;
  } cases[] = {{1, false}, {3, true}};
  const fs::path log = scratch(".qxlog");
  for (const auto& cs : cases) {
    SCOPED_TRACE("setweakcycle " + std::to_string(cs.setweakcycle));
    weakjob(0.2f);
    auto& m = qx_module;
    m.expandedlog = 1;
    m.setweakcycle = cs.setweakcycle;
    const auto missing = entrieswithcode(3);
    ASSERT_FALSE(missing.empty());
    const auto weak = expectedweak(0.2f);
    // about a fifth of the list, less F(000) and the missing entries
    EXPECT_GT(weak.size(), m.memrefl.size() / 10);
    EXPECT_LT(weak.size(), m.memrefl.size() / 4);

    ASSERT_TRUE(qx::openlog(log.string(), true));
    qx::RunState s;
    for (s.cycle = 1; s.cycle < cs.setweakcycle; ++s.cycle) {
      qx::weakcodesofcycle(s);
      EXPECT_TRUE(entrieswithcode(1).empty());
    }
    qx::weakcodesofcycle(s);
    EXPECT_EQ(entrieswithcode(1), weak);
    EXPECT_EQ(entrieswithcode(3), missing);
    // later cycles leave the marks as they are
    ++s.cycle;
    qx::weakcodesofcycle(s);
    EXPECT_EQ(entrieswithcode(1), weak);

    // the end of the main iteration switches to polishing: no weak ones
    m.polish = 1;
    m.polishcycles = 10;
    m.maxcycles = 100;
    qx::qx_convergence.stabicyc = 0;
    s.cycle = 100;
    EXPECT_TRUE(qx::endofrun(s));
    qx::closelog();
    EXPECT_TRUE(entrieswithcode(1).empty());
    EXPECT_EQ(entrieswithcode(3), missing);
    EXPECT_GT(m.saveweakrefl[0], 0.0f);  // the next run marks again
    EXPECT_EQ(m.weakrefl, std::vector<float>(m.weakrefl.size(), 0.0f));
    const bool announced =
        qxtest::readfile(log).find("   Using weak reflection perturbation from now on\n") != std::string::npos;
    EXPECT_EQ(announced, cs.announced) << qxtest::readfile(log);
  }
  fs::remove(log);
}

TEST(WeakCodes, CommandWeakratioMarksTheNewFraction) {
  weakjob(0.0f);
  auto& m = qx_module;
  qx::RunState s;
  s.cycle = 5;
  s.method = "cf";
  const fs::path comfile = scratch(".qxcom");
  m.comfile = comfile.string();
  std::ofstream(comfile) << "weakratio 0.3\n";
  const auto weak = expectedweak(0.3f);
  qx::modifyparameters(s);
  EXPECT_FLOAT_EQ(m.weakratio, 0.3f);
  EXPECT_FALSE(fs::exists(comfile));
  EXPECT_EQ(entrieswithcode(1), weak);
  fs::remove(comfile);
}

}  // namespace
