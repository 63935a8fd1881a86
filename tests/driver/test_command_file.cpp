// The command file of a running job: which key consumes it, how the value
// reads, what is reported, and that its name is only ever a plain path.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "driver/base/messages.h"
#include "driver/services/command_file.h"
#include "driver/services/os_services.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "../time_limit.h"
#include "driver_test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

const std::string readerror(const fs::path& p) {
  return "Reading error or invalid key/value in the " + p.string() + ". Ignoring it and deleting.\n";
}

// A job whose command file is dir/job.qxcom, holding text.
fs::path commandfile(const fs::path& dir, const std::string& text) {
  qx::resetrunstate();
  fs::path p = dir / "job.qxcom";
  qx::qx_module.comfile = p.string();
  qxtest::writefile(p, text);
  return p;
}

// usercom with the screen captured.
int ask(const std::string& key, const std::string& type, std::string& screen) {
  CaptureStdout();
  int r = qx::usercom(key, type);
  screen = GetCapturedStdout();
  return r;
}

}  // namespace

TEST(CommandFile, OnlyItsOwnKeyConsumesTheFile) {
  auto dir = qxtest::scratchdir();
  fs::path p = commandfile(dir, "delta 0.5\n");
  std::string screen;
  EXPECT_EQ(ask("perform", "CHR", screen), 0);
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(ask("Delta", "REA", screen), 0);  // keys are case-sensitive
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(ask("delta", "REA", screen), 1);
  EXPECT_FLOAT_EQ(qx::qx_module.com.realvalue, 0.5f);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(screen, "");
  // no file: nothing read, and the last value is cleared
  EXPECT_EQ(ask("delta", "REA", screen), 0);
  EXPECT_FLOAT_EQ(qx::qx_module.com.realvalue, 0.0f);
}

TEST(CommandFile, ValuesOfEachType) {
  struct Case {
    const char* line;
    const char* key;
    const char* type;
    int intvalue;
    float realvalue;
    const char* text;
  };
  const Case cases[] = {
      {"delta 0.5 and more\n", "delta", "REA", 0, 0.5f, ""},
      {"delta  1.5D-1\r\n", "delta", "REA", 0, 0.15f, ""},  // a line of another system
      {"weakratio 2", "weakratio", "REA", 0, 2.0f, ""},      // no line end
      {"ncycles 12\n", "ncycles", "INT", 12, 0.0f, ""},
      {"perform lde\n", "perform", "CHR", 0, 0.0f, "lde"},
      {"density out/x.xplor\n", "density", "CHR", 0, 0.0f, "out/x.xplor"},
      {"density \"my map.xplor\" x\n", "density", "CHR", 0, 0.0f, "my map.xplor"},
      {"fullreflections\tphases.hkl\n", "fullreflections", "CHR", 0, 0.0f, "phases.hkl"},
      {"stop\n", "stop", "NON", 0, 0.0f, ""},
      {"stop now, please\n", "stop", "NON", 0, 0.0f, ""},
  };
  auto dir = qxtest::scratchdir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::path p = commandfile(dir, c.line);
    std::string screen;
    EXPECT_EQ(ask(c.key, c.type, screen), 1);
    EXPECT_EQ(qx::qx_module.com.intvalue, c.intvalue);
    EXPECT_FLOAT_EQ(qx::qx_module.com.realvalue, c.realvalue);
    EXPECT_EQ(qx::qx_module.com.text, c.text);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(screen, "");
  }
}

TEST(CommandFile, UnreadableLinesAreReportedAndDeleted) {
  struct Case {
    const char* line;
    const char* key;
    const char* type;
  };
  const Case cases[] = {
      {"delta\n", "delta", "REA"},         // no value
      {"", "delta", "REA"},                // empty file
      {"delta abc\n", "delta", "REA"},     // not a number
      {"delta nan\n", "delta", "REA"},     // not a finite number
      {"deltax 0.5\n", "delta", "REA"},    // the key is a prefix: the value is "x"
      {"ncycles 1.5\n", "ncycles", "INT"}, // not an integer
      {"density \"open\n", "density", "CHR"},
      {"density   \n", "density", "CHR"},
  };
  auto dir = qxtest::scratchdir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::path p = commandfile(dir, c.line);
    ASSERT_TRUE(qx::openlog((dir / "job.qxlog").string(), true));
    std::string screen;
    EXPECT_EQ(ask(c.key, c.type, screen), 0);
    qx::closelog();
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(screen, readerror(p));
    EXPECT_EQ(qxtest::readfile(dir / "job.qxlog"), readerror(p));
  }
  // with terminal off the note goes to the log only
  fs::path p = commandfile(dir, "delta\n");
  qx::qx_module.terminal = 0;
  std::string screen;
  EXPECT_EQ(ask("delta", "REA", screen), 0);
  EXPECT_EQ(screen, "");
  EXPECT_FALSE(fs::exists(p));
}

TEST(CommandFile, AFirstLineOfNoKeyStays) {
  auto dir = qxtest::scratchdir();
  // only the first line counts; a blank first line matches no key
  fs::path p = commandfile(dir, "\nstop\n");
  std::string screen;
  for (const char* key : {"delta", "perform", "stop"}) EXPECT_EQ(ask(key, "NON", screen), 0);
  EXPECT_TRUE(fs::exists(p));
}

TEST(CommandFile, ANameWithShellCharactersIsAPlainPath) {
  auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "keep1.qxcom", "stop\n");
  qx::resetrunstate();
  const std::string name = "job $(touch pwned); rm -f keep*.qxcom `touch pwned2` & echo";
  fs::path p = dir / name;
  qxtest::writefile(p, "stop\n");
  qx::qx_module.comfile = p.string();
  std::string screen;
  EXPECT_EQ(ask("stop", "NON", screen), 1);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_TRUE(fs::exists(dir / "keep1.qxcom"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++count;
  EXPECT_EQ(count, 1);
}

TEST(CommandFile, WhatCannotBeOpenedOrDeletedIsReported) {
  auto dir = qxtest::scratchdir();
  qx::resetrunstate();
  // a folder of the command file's name is neither read nor removed
  fs::create_directory(dir / "job.qxcom");
  qx::qx_module.comfile = (dir / "job.qxcom").string();
  std::string screen;
  EXPECT_EQ(ask("stop", "NON", screen), 0);
  EXPECT_EQ(screen, "Cannot open the file " + (dir / "job.qxcom").string() + "although it exists. Ignoring it.\n");
  EXPECT_TRUE(fs::is_directory(dir / "job.qxcom"));

  // a file that nobody may delete, not even the superuser: the command
  // still counts
  if (!fs::exists("/proc/version")) GTEST_SKIP() << "no /proc/version";
  qx::qx_module.comfile = "/proc/version";
  EXPECT_EQ(ask("Linux", "NON", screen), 1);
  EXPECT_EQ(screen,
            "Cannot delete file/proc/version, problem with permission rights? Delete the file manually or correct the "
            "problem.\n");
}

namespace {

// The times this thread gave up the processor by itself, as a sleep does; a
// busy machine that takes the processor away counts elsewhere.
long sleeps() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

}  // namespace

TEST(OsServices, WaitSleepsAtLeastTheTimeAndNotForZero) {
  using clock = std::chrono::steady_clock;
  const long s0 = sleeps();
  qx::wait(0);
  qx::wait(-5);
  EXPECT_EQ(sleeps(), s0);
  auto t1 = clock::now();
  qx::wait(30);
  auto t2 = clock::now();
  EXPECT_GE(t2 - t1, std::chrono::milliseconds(30));
  EXPECT_LT(t2 - t1, timelimit(std::chrono::milliseconds(1000)));
  qx::resetrunstate();
  qx::testsystem();
  EXPECT_EQ(qx::qx_module.systemflag, 1);
}
