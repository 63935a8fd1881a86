// The symmetry step after a run: which steps run for which settings, in
// which order, and that rho ends as the density of the final structure
// factors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symsearch/symmetry_step.h"
#include "test_origin_fixture.h"

using namespace qx;

namespace {

using qxtest::shift0;

// One case of the symmetry step: the search and averaging settings and test operations applied
// before handlesymmetry runs, and the phrases its log must and must not contain.
struct Settings {
  const char* name;
  int searchsym;
  int averagesym;
  bool testops;
  int other;  // density to align with: 0 none, 1 the reference, 2 the sum of earlier runs
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

class SymmetryStep : public ::testing::Test {
 protected:
  // Each test starts from a freshly reset run state.
  void SetUp() override { resetrunstate(); }
};

// rho transformed forward gives the structure factors of the list.
void expectrhoofthelist() {
  auto& m = qx_module;
  const FftArray density = m.rho;
  fft(m.rho2sf);
  float big = 0.0f;
  // The tolerance is one thousandth of the largest current amplitude in the whole list; an entry's
  // real part sits at its position in sf and the imaginary part at the next slot.
  for (const auto& r : m.memrefl) big = std::max(big, r.curramp);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[j];
    ASSERT_NEAR(m.sf[r.position], r.curra, 1e-3f * big) << j;
    ASSERT_NEAR(m.sf[r.position + 1], r.currb, 1e-3f * big) << j;
  }
  m.rho = density;
}

}  // namespace

TEST_F(SymmetryStep, StepsFollowTheSettings) {
  const Settings cases[] = {
      {"default", 1, 1, false, 0,
       {"Search for the origin of the space group", "Overall agreement factor:"},
       {"Averaging the density", "Testing for presence", "aligned"}},
      {"fixaverage", 0, 1, false, 0,
       {"Averaging the density over symmetry", "Overall agreement factor:"},
       {"Search for the origin", "Position of the origin", "Testing for presence"}},
      {"nothing", 0, 0, false, 0, {}, {"Search for the origin", "Averaging the density", "agreement"}},
      {"test operations", 0, 0, true, 0,
       {"Testing for presence of the test symmetry operations", "Number   agreement         coordinates"},
       {"Search for the origin", "Averaging the density"}},
      {"reference", 1, 0, false, 1,
       {"The density was aligned with the reference file", "Search for the origin of the space group"},
       {"Averaging the density"}},
      {"sum", 1, 1, false, 2,
       {"The density was aligned with the reference file", "Search for the origin of the space group"},
       {"Testing for presence"}},
  };
  // SetUp runs only once per test, so every case resets the run state itself before setting its
  // flags.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetrunstate();
    auto& m = qx_module;
    m.terminal = 0;
    m.searchsym = c.searchsym;
    m.averagesym = c.averagesym;
    std::vector<SymOp> testops;
    // The test operation is a twofold about x (matrix diag(1, -1, -1)) with the translation (0.5,
    // 0.1, 0.3).
    if (c.testops) testops.push_back({{0.5f, 0.1f, 0.3f}, {1, 0, 0, 0, -1, 0, 0, 0, -1}});
    qxtest::searchgroup("P 2ac 2ab", testops);
    qxtest::setreflections({24, 24, 24}, 8);
    // With a density to align with, the model at the origin is transformed to rho and stored with
    // its grid size, either as an xplor reference (1) or as a sum of one earlier run (2).
    if (c.other != 0) {
      qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, {0, 0, 0});
      fft(m.sf2rho);
      if (c.other == 1) {
        m.refrho = m.rho;
        m.nvoxref = m.nvox;
        m.refrhotype = "xplor";
      } else {
        m.sumrho = m.rho;
        m.nvoxfine = m.nvox;
        m.wantsumrho = qx::SumMode::all;
        m.nsummed = 1;
      }
    }
    // Only now is the run's own model set, at shift0, and its values saved for the later
    // comparison.
    qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
    const auto before = qxtest::currentvalues();
    qxtest::LogFile log;
    handlesymmetry();
    const std::string text = log.text();
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    if (c.other != 0) {
      // Alignment must be logged before the origin search.
      EXPECT_LT(text.find("aligned"), text.find("Search for the origin"));
      // the origin search keeps the aligned density where it is
      EXPECT_GT(qxtest::bestmatch(qxtest::p212121atoms, qxtest::p212121weights, {{0, 0, 0}}), 0.99);
    }
    // With both steps off, the values must stay as they were; with the search on, the model must
    // match one of the half origins.
    if (c.searchsym == 0 && c.averagesym == 0)
      EXPECT_GT(qxtest::correlation(qxtest::currentvalues(), before), 0.99999);
    else if (c.searchsym != 0)  // fixaverage averages at the origin as it stands
      EXPECT_GT(qxtest::bestmatch(qxtest::p212121atoms, qxtest::p212121weights, qxtest::halforigins()), 0.99);
    // Whatever ran, rho must end as the density of the final list.
    expectrhoofthelist();
  }
}

TEST_F(SymmetryStep, ScreenGetsTheHeadingsWhenTerminalIsSet) {
  // Headings are read from stdout here, so the expected text must match the screen output word for
  // word.
  qx_module.ntestsym = 0;
  std::vector<SymOp> testops{{{0.5f, 0.1f, 0.3f}, {1, 0, 0, 0, -1, 0, 0, 0, -1}}};
  qxtest::searchgroup("P 2ac 2ab", testops);
  qxtest::setreflections({24, 24, 24}, 8);
  qxtest::setmodel(qxtest::p212121atoms, qxtest::p212121weights, shift0);
  ::testing::internal::CaptureStdout();
  handlesymmetry();
  const std::string screen = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(screen.find("Searching for the origin of the space group:\n"), std::string::npos);
  EXPECT_NE(screen.find("Testing for presence of the test symetry operations:\n"), std::string::npos);
  // the origin lines go to the screen only with a reference
  EXPECT_EQ(screen.find("Position of the origin"), std::string::npos);
  EXPECT_NE(screen.find("Overall agreement factor:"), std::string::npos);
}
