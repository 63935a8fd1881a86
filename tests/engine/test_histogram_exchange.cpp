// The outside histogram exchange against a stand-in program (hm_echo) that
// answers the exported reflections: the answer replaces amplitudes, phases
// and targets, both files are gone afterwards, and a bad answer is reported
// with its line.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "../oracle_spawn.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "engine/histogram_exchange.h"
#include "symmetry/numeric.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

qx::ReflectionEntry entry(std::vector<int> h, float a, float b) {
  qx::ReflectionEntry r;
  r.indices = std::move(h);
  r.curra = a;
  r.currb = b;
  r.curramp = std::hypot(a, b);
  r.obsamp = 1.0f;
  return r;
}

// A job on an (8, 8, 8) grid with F(000) and two reflections, and the
// exchange files in a directory of this test.
fs::path smalljob() {
  qx::resetrunstate();
  auto& m = qx_module;
  m.sdim = 3;
  qx::setvoxeldivision(std::vector<int>{8, 8, 8});
  m.sf.assign(static_cast<size_t>(2 * m.nvoxtotsf), 0.0f);
  m.cell = {10, 10, 10, 90, 90, 90, 1000};
  m.terminal = 0;
  qx::setuprhoandfft();
  m.memrefl = {entry({0, 0, 0}, 4.0f, 0.0f), entry({1, 2, -3}, 1.0f, 0.5f), entry({3, -1, 2}, -0.5f, 2.0f)};
  for (auto& r : m.memrefl) r.position = qx::arraylocationsf(r.indices).position;
  m.mstartf = 0;
  m.mendf = 2;
  m.mtotalf = 3;
  const fs::path dir = fs::path(::testing::TempDir()) / ("qx_hm_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  m.hmwaitoutfile = (dir / "qx_hmexport.dat").string();
  m.hmwaitinfile = (dir / "qx_hmimport.dat").string();
  return dir;
}

// Starts hm_echo in the background; its exit status from finish().
struct Echo {
  pid_t pid = 0;
  explicit Echo(const std::string& mode) {
    const auto& m = qx_module;
    std::vector<std::string> args{std::string(QX_BINARY_DIR) + "/tests/hm_echo", m.hmwaitoutfile, m.hmwaitinfile,
                                  mode};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = 0;
  }
  int finish() {
    int status = 0;
    if (pid == 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST(HistogramExchange, AnswerReplacesAmplitudesPhasesAndTargets) {
  struct Case {
    const char* mode;
    float factor;
  } cases[] = {{"echo", 1.0f}, {"double", 2.0f}, {"late", 1.0f}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.mode);
    const fs::path dir = smalljob();
    auto& m = qx_module;
    const auto before = m.memrefl;
    Echo echo(cs.mode);
    qx::hmexchange(100);
    ASSERT_EQ(echo.finish(), 0);
    for (size_t j = 0; j < 3; ++j) {
      const auto& r = m.memrefl[j];
      const auto& b = before[j];
      EXPECT_NEAR(r.curramp, cs.factor * b.curramp, 1e-5f);
      EXPECT_NEAR(r.obsamp, r.curramp, 0.0f);
      EXPECT_NEAR(r.curra, cs.factor * b.curra, 1e-5f);
      EXPECT_NEAR(r.currb, cs.factor * b.currb, 1e-5f);
    }
    // rho is the density of the answer: the mean is F(000) / V per A^3,
    // i.e. F(000) / nvoxtot per voxel (rho holds density times capvx)
    double sum = 0.0;
    for (int64_t v = 0; v < m.nvoxtot; ++v) sum += m.rho[static_cast<size_t>(v)];
    EXPECT_NEAR(sum, cs.factor * 4.0, 1e-4);
    EXPECT_FALSE(fs::exists(m.hmwaitoutfile));
    EXPECT_FALSE(fs::exists(m.hmwaitinfile));
    fs::remove_all(dir);
  }
}

TEST(HistogramExchange, ABadAnswerStopsWithItsLine) {
  struct Case {
    const char* mode;
    const char* expected;
  } cases[] = {
      {"bad2", "line 2: the line does not read as (3i4,2f20.10)"},
      {"short", "line 3: the file ends after 2 of 3 lines"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.mode);
    const fs::path dir = smalljob();
    auto& m = qx_module;
    const auto before = m.memrefl;
    Echo echo(cs.mode);
    std::string message;
    try {
      qx::hmexchange(20);
    } catch (const qx::StopProgram& e) {
      message = e.what();
    }
    ASSERT_EQ(echo.finish(), 0);
    EXPECT_NE(message.find(m.hmwaitinfile + ", " + cs.expected), std::string::npos) << message;
    // nothing of the bad answer was taken
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(m.memrefl[j].curramp, before[j].curramp);
    EXPECT_FALSE(fs::exists(m.hmwaitoutfile));
    EXPECT_FALSE(fs::exists(m.hmwaitinfile));
    fs::remove_all(dir);
  }
}

// An answer whose numbers read as doubles but lie beyond single precision
// (the amplitude would become infinite, the phase give no cosine) is
// refused like any unreadable line.
TEST(HistogramExchange, NumbersBeyondSinglePrecisionStop) {
  struct Case {
    const char *amp, *phi, *expected;
  } cases[] = {
      {"1.0e300", "0.5", "line 2: the amplitude is not a finite number >= 0"},
      {"1.0", "-1.0e300", "line 2: the phase is not a finite number"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.expected);
    const fs::path dir = smalljob();
    auto& m = qx_module;
    {
      std::ofstream answer(m.hmwaitinfile);
      char line[80];
      std::snprintf(line, sizeof line, "%4d%4d%4d%20s%20s\n", 0, 0, 0, "4.0", "0.0");
      answer << line;
      std::snprintf(line, sizeof line, "%4d%4d%4d%20s%20s\n", 1, 2, -3, cs.amp, cs.phi);
      answer << line;
      std::snprintf(line, sizeof line, "%4d%4d%4d%20s%20s\n", 3, -1, 2, "1.0", "0.0");
      answer << line;
    }
    std::string message;
    try {
      qx::hmexchange(1);
    } catch (const qx::StopProgram& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(m.hmwaitinfile + ", " + cs.expected), std::string::npos) << message;
    EXPECT_EQ(m.memrefl[1].curramp, std::hypot(1.0f, 0.5f));
    fs::remove_all(dir);
  }
}

// The whole program: histogram matching at cycle 5 with the exchange
// answered by hm_echo, once echoed and once malformed.
TEST(HistogramExchange, WholeRunWithTheOutsideProgram) {
  const std::string bin = QX_BINARY_DIR;
  const std::string work = (fs::path(::testing::TempDir()) / ("qx_hmrun_" + std::to_string(getpid()))).string();
  EXPECT_EQ(runoracle("hm_run_p1.py", {bin + "/solver/quenlorix", bin + "/tests/hm_echo", work}), 0);
}

}  // namespace
