// Steering a running job through the command file: the effect of each key on
// the run, the keys the polishing cycles leave alone, the switch to negative
// densities; and the whole program with each command written before its
// first cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../oracle_spawn.h"
#include "driver/state/run_state.h"
#include "engine/run_commands.h"

namespace {

namespace fs = std::filesystem;
using qx::qx_module;

// A run in its cycle 5 with a command file of one line.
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
    s.cycle = 5;
    s.method = "cf";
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
      {"delta 0.7", 1, 1.5f, 0.7f, 1.1f, "cf", 0},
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

TEST(RunCommands, EachCommandWrittenBeforeTheFirstCycleActs) {
  const std::string exe = std::string(QX_BINARY_DIR) + "/solver/quenlorix";
  const std::string work = (fs::path(::testing::TempDir()) / ("qx_commands_" + std::to_string(::getpid()))).string();
  EXPECT_EQ(runoracle("run_commands_p1.py", {exe, work}), 0);
}

}  // namespace
