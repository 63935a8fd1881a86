// Steering a running job through the command file: the effect of each key on
// the run, the keys the polishing cycles leave alone, the switch to negative
// densities; and the whole program with each command written before its
// first cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "../driver/driver_test_util.h"
#include "../oracle_spawn.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/run_state.h"
#include "engine/gdm_parameters.h"
#include "engine/run_commands.h"

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

// A run of charge flipping in its cycle 5 with a command file of one line;
// its density holds the values 0 to 999 once each.
struct Steered {
  qx::RunState s;
  fs::path comfile;
  explicit Steered(const std::string& line, int deltatype = 2) {
    qx::resetrunstate();
    auto& m = qx_module;
    m.terminal = 0;
    m.deltatype = static_cast<qx::DeltaType>(deltatype);
    m.flipdelta = 1.5f;
    m.capvx = 0.5f;
    m.sigmarho = 2.0f;
    m.nvoxtot = 1000;
    m.rho.resize(1000);
    std::iota(m.rho.begin(), m.rho.end(), 0.0f);
    s.cycle = 5;
    s.method = "cf";
    qx::setgdmpar("cf");
    s.reldelta = 0.83f;
    s.sigmafactor = 1.1f;
    s.estdelta = 3.0f;
    comfile = fs::path(::testing::TempDir()) / ("qx_steer_" + std::to_string(getpid()) + ".qxcom");
    m.comfile = comfile.string();
    std::ofstream(comfile) << line << '\n';
  }
  ~Steered() { fs::remove(comfile); }
};

TEST(RunCommands, EachKeyChangesItsParameter) {
  struct Case {
    const char* line;
    int deltatype;
    float flipdelta, reldelta, sigmafactor;
    const char* method;
    int userbreak;
  } cases[] = {
      {"delta 0.7", 2, 0.7f, 0.83f, 1.1f, "cf", 0},
      // in standard deviations of rho: flipdelta = sigma * 0.7 / capvx at once
      {"delta 0.7", 3, 2.8f, 0.83f, 0.7f, "cf", 0},
      {"perform lde", 2, 1.5f, 0.83f, 1.1f, "lde", 0},
      {"perform dm", 2, 1.5f, 0.83f, 1.1f, "cf", 0},
      {"stop", 2, 1.5f, 0.83f, 1.1f, "cf", 1},
      // another key than those asked for: nothing happens
      {"halt", 2, 1.5f, 0.83f, 1.1f, "cf", 0},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(std::string(cs.line) + " deltatype " + std::to_string(cs.deltatype));
    Steered run(cs.line, cs.deltatype);
    qx::modifyparameters(run.s);
    EXPECT_FLOAT_EQ(qx_module.flipdelta, cs.flipdelta);
    EXPECT_FLOAT_EQ(run.s.reldelta, cs.reldelta);
    EXPECT_FLOAT_EQ(run.s.sigmafactor, cs.sigmafactor);
    EXPECT_EQ(run.s.method, cs.method);
    EXPECT_EQ(qx_module.userbreak, cs.userbreak);
    EXPECT_EQ(fs::exists(run.comfile), std::string(cs.line) == "halt");
  }
}

// "perform cf" and "perform lde" give the run the coefficients that the job
// file gives the method, whatever scheme the job started with; an invalid
// method changes neither word nor coefficients.
TEST(RunCommands, MethodCommandsTakeTheCoefficientsOfTheMethod) {
  using Words = std::array<float, 8>;
  const struct {
    const char* scheme;
    const char* line;
    int fdeltaf;
    const char* method;
    Words gdmpar;
  } cases[] = {
      {"aar", "perform cf", 0, "cf", {1, 0, 1, 0, 0, 0, 0, 0}},
      {"dm", "perform cf", 0, "cf", {1, 0, 1, 0, 0, 0, 0, 0}},
      // with F + delta F the flip restores with g4 = 1, as in the job file
      {"dm", "perform cf", 1, "cf", {1, 0, 1, 1, 0, 0, 0, 0}},
      {"workcode", "perform lde", 0, "lde", {1, 0, 0, 0, 0, 0, 0, 0}},
      {"general 0.5 1 1 0.3 0 0", "perform lde", 0, "lde", {1, 0, 0, 0, 0, 0, 0, 0}},
      {"dm", "perform dm", 0, "dm", {1, -1, 1, 0, 0, -1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + ": " + c.line);
    Steered run(c.line);
    qx_module.fdeltaf = c.fdeltaf;
    qx::setgdmpar(c.scheme);
    std::string scheme = c.scheme;
    run.s.method = qx::firstword(scheme, 0);
    qx::modifyparameters(run.s);
    EXPECT_EQ(run.s.method, c.method);
    EXPECT_EQ(qx_module.gdmpar, c.gdmpar);
  }
}

// The command "delta" acts wherever a cycle still to come uses delta: with a
// fraction of the voxels it becomes at once the delta below which that
// fraction of the current density lies (low-density elimination and the
// polishing cycles use no other); where no cycle uses delta the log says
// why and nothing changes.
TEST(RunCommands, DeltaActsWhereACycleToComeUsesIt) {
  const struct {
    const char* what;
    const char* scheme;
    int deltatype, deltasearch, polish, polishing;
    const char* refused;  // the message, or nullptr when the command acts
  } cases[] = {
      {"charge flipping", "cf", 1, 0, 0, 0, nullptr},
      {"low-density elimination", "lde", 1, 0, 0, 0, nullptr},
      {"polishing cycles", "lde", 1, 0, 1, 1, nullptr},
      {"connectivity step, delta search", "workcode", 2, 1, 0, 0, nullptr},
      {"connectivity step, polishing to come", "workcode", 2, 0, 1, 0, nullptr},
      {"connectivity step", "workcode", 2, 0, 0, 0, "The connectivity step uses no delta. Ignoring the command."},
      // g1 g4 g3 g2 g5 g6: the first branch skips its real-space step
      {"no real-space step", "general 1 0 -1 0 0 0", 2, 0, 0, 0,
       "The iteration scheme has no real-space step. Ignoring the command."},
  };
  const fs::path log = fs::path(::testing::TempDir()) / ("qx_delta_" + std::to_string(getpid()) + ".qxlog");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Steered run("delta 0.7", c.deltatype);
    auto& m = qx_module;
    qx::setgdmpar(c.scheme);
    std::string scheme = c.scheme;
    run.s.method = qx::firstword(scheme, 0);
    run.s.deltasearch = c.deltasearch;
    run.s.polishing = c.polishing;
    m.polish = c.polish;
    ASSERT_TRUE(qx::openlog(log.string(), true));
    qx::modifyparameters(run.s);
    qx::closelog();
    const std::string text = qxtest::readfile(log);
    EXPECT_FALSE(fs::exists(run.comfile));
    if (c.refused != nullptr) {
      EXPECT_EQ(text, std::string("\n") + c.refused + "\n");
      EXPECT_FLOAT_EQ(m.flipdelta, 1.5f);
      EXPECT_FLOAT_EQ(run.s.reldelta, 0.83f);
      continue;
    }
    EXPECT_EQ(text, "\nChanging delta to  0.7000\n");
    if (c.deltatype == 1) {
      EXPECT_FLOAT_EQ(run.s.reldelta, 0.7f);
      // 700 of the 1000 voxels, within the few that the search leaves open
      const float d = m.flipdelta * m.capvx;
      const auto below = std::count_if(m.rho.begin(), m.rho.end(), [d](float r) { return r < d; });
      EXPECT_NEAR(static_cast<double>(below), 700.0, 11.0) << d;
    } else {
      EXPECT_FLOAT_EQ(m.flipdelta, 0.7f);
    }
  }
  fs::remove(log);
}

TEST(RunCommands, PolishingCyclesDoNotLookForStop) {
  Steered run("stop");
  run.s.polishing = 1;
  qx_module.userbreak = 1;  // from the stopped main iteration
  qx::modifyparameters(run.s);
  EXPECT_EQ(qx_module.userbreak, 1);
  EXPECT_TRUE(fs::exists(run.comfile));  // left for the next run
}

TEST(RunCommands, NegativeDensitiesFromTheNamedCycle) {
  Steered run("nothing");
  qx_module.startneutrons = 6;
  qx::modifyparameters(run.s);
  EXPECT_EQ(qx_module.neutrons, 0);
  run.s.cycle = 6;
  qx::modifyparameters(run.s);
  EXPECT_EQ(qx_module.neutrons, 1);
}

// A density that the command cannot write (into a folder that does not
// exist, onto a full device) is reported on the screen and in the log,
// naming the file, and the run goes on: the job ends as it would have
// without the command, with the example's own map.
TEST(RunCommands, ADensityThatCannotBeWrittenEndsNothing) {
  const auto dir = qxtest::scratchdir();
  const std::string input = (dir / "example.inp").string();
  qxtest::writefile(input, qxtest::examplejob(dir, {}));
  std::string screen;
  ASSERT_EQ(qxtest::runquenlorix({input}, screen), 0) << screen;
  const std::string plain = qxtest::readfile(dir / "example.xplor");
  ASSERT_FALSE(plain.empty());
  for (const std::string& target : {(dir / "nodir" / "x.xplor").string(), std::string("/dev/full")}) {
    SCOPED_TRACE(target);
    fs::remove(dir / "example.xplor");
    qxtest::writefile(dir / "example.qxcom", "density " + target + "\n");
    ASSERT_EQ(qxtest::runquenlorix({input}, screen), 0) << screen;
    EXPECT_FALSE(fs::exists(dir / "example.qxcom"));
    EXPECT_EQ(qxtest::readfile(dir / "example.xplor"), plain);
    const std::string failed = "Error, can't write file \"" + target + "\".\nThe current density has not been saved.\n";
    const std::string log = qxtest::readfile(dir / "example.qxlog");
    EXPECT_NE(log.find("Writing the current density to file " + target + ".\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nOutput file: " + target + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(failed), std::string::npos) << log;
    EXPECT_EQ(log.find("Stopping."), std::string::npos) << log;
    EXPECT_NE(screen.find(failed), std::string::npos) << screen;
  }
}

TEST(RunCommands, EachCommandWrittenBeforeTheFirstCycleActs) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work = (fs::path(::testing::TempDir()) / ("qx_commands_" + std::to_string(::getpid()))).string();
  EXPECT_EQ(runoracle("run_commands_p1.py", {exe, work}), 0);
}

}  // namespace
