/*
 * Tests the run-state reset and the message routines. Each test resets the shared run state, then
 * captures stdout or opens a scratch log, calls one routine, and compares the screen text and the
 * log file. The log and the terminal flag are shared module state, so the reset at the start keeps
 * an open log or a cleared flag from leaking between tests. Stop routines throw StopProgram
 * instead of ending the process, so output can be checked afterwards.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "driver/base/messages.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"
#include "symmetry/matrices.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(RunState, ResetRestoresDefaults) {
  // Sets non-default values so the reset has something to restore: the tolerance goes to 0.001 and
  // the terminal flag to 0.
  qx::from0to1vec({}, 0.001f);
  qx::qx_module.terminal = 0;
  qx::resetrunstate();
  EXPECT_FLOAT_EQ(qx::kepttolerances().from0to1, 0.00001f);
  EXPECT_EQ(qx::qx_module.terminal, 1);
}

TEST(Messages, ErrormsgGoesToScreenAndToTheLogOnlyWhenOpen) {
  qx::resetrunstate();
  auto log = qxtest::scratchdir() / "job.qxlog";
  CaptureStdout();
  // Written before openlog, so it reaches only the screen; the expected log holds just the second
  // message.
  qx::errormsg("before the log");
  ASSERT_TRUE(qx::openlog(log.string(), true));
  // Trailing blanks are expected to be trimmed on both the screen and the log.
  qx::errormsg("with the log   ");
  qx::closelog();
  EXPECT_EQ(GetCapturedStdout(), "before the log\nwith the log\n");
  EXPECT_EQ(qxtest::readfile(log), "with the log\n");
}

TEST(Messages, StopprogramWritesClosesAndThrows) {
  qx::resetrunstate();
  auto log = qxtest::scratchdir() / "job.qxlog";
  ASSERT_TRUE(qx::openlog(log.string(), true));
  CaptureStdout();
  EXPECT_THROW(qx::stopprogram("Error, something failed. Stopping."), qx::StopProgram);
  EXPECT_EQ(GetCapturedStdout(), "Error, something failed. Stopping.\n");
  EXPECT_FALSE(qx::logisopen());
  EXPECT_EQ(qxtest::readfile(log), "Error, something failed. Stopping.\n");

  // a blank message writes nothing but still closes the log
  ASSERT_TRUE(qx::openlog(log.string(), true));
  CaptureStdout();
  EXPECT_THROW(qx::stopprogram("   "), qx::StopProgram);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(qx::logisopen());
  EXPECT_EQ(qxtest::readfile(log), "");
}

TEST(Messages, PlainStopWritesToTheScreenOnly) {
  qx::resetrunstate();
  auto log = qxtest::scratchdir() / "job.qxlog";
  ASSERT_TRUE(qx::openlog(log.string(), true));
  CaptureStdout();
  EXPECT_THROW(qx::plainstop("Invalid symbol."), qx::StopProgram);
  EXPECT_EQ(GetCapturedStdout(), "Invalid symbol.\n");
  // The log stays empty, so plainstop skips the log even while it is open.
  EXPECT_EQ(qxtest::readfile(log), "");
}

TEST(Messages, FramedLabelStyles) {
  qx::resetrunstate();
  auto log = qxtest::scratchdir() / "job.qxlog";
  ASSERT_TRUE(qx::openlog(log.string(), true));
  // Style 1 frames the trimmed text between '# ' and ' #', with rules of 14 '#' and blank lines
  // around it. The log then shows only one more block: a dashed rule as long as the text.
  qx::framedlabel(1, "0123456789   ");
  qx::framedlabel(2, "0123456789");
  qx::framedlabel(3, "0123456789");
  qx::closelog();
  EXPECT_EQ(qxtest::readfile(log),
            "\n##############\n# 0123456789 #\n##############\n\n"
            "\n----------\n0123456789\n----------\n");
}

TEST(Messages, OverlongHeadingIsAnInternalError) {
  qx::resetrunstate();
  CaptureStdout();
  // 257 characters is one over the 256 limit, so the framed line triggers the internal-error stop.
  EXPECT_THROW(qx::framedlabel(1, std::string(257, 'x')), qx::StopProgram);
  std::string screen = GetCapturedStdout();
  EXPECT_NE(screen.find("Internal error: a log line is longer than 256 characters."), std::string::npos);
  EXPECT_NE(screen.find("Internal inconsistency of the program. Please send this message to the author."),
            std::string::npos);
}

TEST(Messages, TimestampAndVersionstamp) {
  qx::resetrunstate();
  auto log = qxtest::scratchdir() / "job.qxlog";
  ASSERT_TRUE(qx::openlog(log.string(), true));
  CaptureStdout();
  qx::timestamp("Start of the calculation:");
  qx::versionstamp(0);
  qx::qx_module.terminal = 0;
  qx::timestamp("End of the calculation:");
  std::string screen = GetCapturedStdout();
  qx::closelog();
  std::string text = qxtest::readfile(log);
  // Each rule is the label length plus a space plus the 21-character date. That gives 25+1+21=47
  // for the start label and 23+1+21=45 for the end label.
  const std::regex stamp(
      "\n-{47}\nStart of the calculation: [0-3][0-9]\\.(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC) "
      "[0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\n-{47}\n"
      "Quenlorix version: 1\\.0 \\(2026-12-12\\)\n"
      "\n-{45}\nEnd of the calculation: .{21}\n-{45}\n");
  EXPECT_TRUE(std::regex_match(text, stamp)) << text;
  // with terminal off the end stamp stays in the log
  EXPECT_TRUE(std::regex_match(screen, std::regex("Start of the calculation: .{21}\n"
                                                  "Quenlorix version: 1\\.0 \\(2026-12-12\\)\n\n")))
      << screen;
}

TEST(Messages, BannerAndLogAppending) {
  qx::resetrunstate();
  auto log = qxtest::scratchdir() / "job.qxlog";
  qxtest::writefile(log, "old job\n");
  ASSERT_TRUE(qx::openlog(log.string(), false));
  // Mode 1 writes a 62-star rule, indented name and version lines, and a closing rule followed by
  // a blank line.
  qx::versionstamp(1);
  qx::closelog();
  std::string rule(62, '*');
  std::string text = qxtest::readfile(log);
  // rfind from position 0 can only match at the start, so this checks that opening with false kept
  // the old text and appended after it.
  ASSERT_EQ(text.rfind("old job\n" + rule + "\n" + std::string(27, ' ') + "Quenlorix\n" + std::string(20, ' ') +
                           "Version: 1.0 (2026-12-12)\n",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.substr(text.size() - rule.size() - 2), rule + "\n\n");

  // Reopening with true truncates the file, leaving it empty after the close.
  ASSERT_TRUE(qx::openlog(log.string(), true));
  qx::closelog();
  EXPECT_EQ(qxtest::readfile(log), "");
  // Opening inside a directory that does not exist reports failure through the return value.
  EXPECT_FALSE(qx::openlog((log.parent_path() / "missing" / "x.qxlog").string(), true));
}
