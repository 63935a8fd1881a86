// The road of a job, in-process with the keyword handlers (a stand-in where
// one is not built yet), and the program's exit statuses as a separate
// process.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/run_job.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

void accept(int, int&) {}

void testtable() {
  qx::resetrunstate();
  qx::buildkeywordtable();
  for (qx::KeywordEntry& k : qx::input_module.kwd)
    if (k.handler == nullptr) k.handler = accept;
}

// (two independent reflections: a single one defines no structure to solve)
const std::string minimaljob = "outputfile x.xplor\ncell 5 5 5 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n"
                               "fbegin\n1 0 0 5.0\n0 1 0 4.0\nendf\nvoxel 4 4 4\n";

// Runs the job; the screen output, and whether it stopped.
std::string run(const std::filesystem::path& file, const std::string& text, bool& stopped) {
  testtable();
  return qxtest::runcaptured(file, text, stopped, qx::runjob);
}

const std::string stamp = "[0-3][0-9]\\.[A-Z]{3} [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}";

}  // namespace

// A job whose reference density does not exist stops where the other
// densities are read, after its reflections are processed.
const std::string readfailure = "Error during reading of the reference density. Check the log file.";
const std::string stoppingjob = "perform cf\nreferencefile nosuchfile.xplor\nreferenceformat xplor\n";

TEST(RunJob, LogOfAJobAppendsUnlessRewritten) {
  auto dir = qxtest::scratchdir();
  bool stopped = false;
  std::string job = stoppingjob + "rewriteoutput no\n" + minimaljob;
  std::string screen = run(dir / "job.inp", job, stopped);
  ASSERT_TRUE(stopped) << screen;
  std::string banner = "\\*{62}\n {27}Quenlorix\n {20}Version: 1\\.0 \\(2026-12-12\\)\n.*\n {14}.*\n\\*{62}\n\n";
  std::string onejob = banner + "\n-+\nStart of the calculation: " + stamp + "\n-+\n" +
                       "\n#+\n# Following data were read from the input file or set as default: #\n#+\n\n" +
                       "[\\s\\S]*" + readfailure + "\n";
  std::string log = qxtest::readfile(dir / "job.qxlog");
  EXPECT_TRUE(std::regex_match(log, std::regex(onejob))) << log;
  EXPECT_TRUE(std::regex_match(screen, std::regex("Reading the input file .*job\\.inp\\.\n"
                                                  "  Reading reflections\\.\\.\\.\n  \\.\\.\\.successfully finished\\.\n"
                                                  "The input file .*job\\.inp was succesfully read\\.\n"
                                                  "Start of the calculation: " + stamp + "\n" +
                                                  "Processing the reflections\\.\\.\\.\n[\\s\\S]*\\.\\.\\.successfully finished\\.\n\n?" +
                                                  readfailure + "\n")))
      << screen;

  run(dir / "job.inp", job, stopped);
  EXPECT_TRUE(std::regex_match(qxtest::readfile(dir / "job.qxlog"), std::regex(onejob + onejob)));
  run(dir / "job.inp", stoppingjob + minimaljob, stopped);
  EXPECT_TRUE(std::regex_match(qxtest::readfile(dir / "job.qxlog"), std::regex(onejob)));
}

TEST(RunJob, EveryModeRunsToItsEndOrStopsAtAFailedRead) {
  struct Case {
    std::string text;
    std::string message;  // empty: the job runs to its end
  } cases[] = {
      {"perform cf\nmaxcycles 12\n" + minimaljob, ""},
      {"perform lde\nmaxcycles 12\n" + minimaljob, ""},
      {"perform fourier\n" + minimaljob, ""},
      {"perform cf\nmaxcycles 12\nrepeatmode 2\n" + minimaljob, ""},
      {stoppingjob + minimaljob, readfailure},
      // the model density is the flattened Patterson function
      {"perform symmetry\nmodelfile patterson\n" + minimaljob, ""},
      {"perform clusters\n" + minimaljob, ""},
  };
  auto dir = qxtest::scratchdir();
  for (const Case& c : cases) {
    bool stopped = false;
    std::string screen = run(dir / "job.inp", c.text, stopped);
    if (c.message.empty()) {
      EXPECT_FALSE(stopped) << screen;
      EXPECT_NE(qxtest::readfile(dir / "job.qxlog").find("End of the calculation"), std::string::npos);
      continue;
    }
    EXPECT_TRUE(stopped) << c.text;
    // the run's set-up may open with an empty line
    EXPECT_TRUE(std::regex_search(screen, std::regex("\\.\\.\\.successfully finished\\.\n\n?" + c.message + "\n")))
        << screen;
    std::string log = qxtest::readfile(dir / "job.qxlog");
    // the fatal message closes the log; no end stamp
    EXPECT_EQ(log.substr(log.size() - c.message.size() - 1), c.message + "\n") << log;
    EXPECT_EQ(log.find("End of the calculation"), std::string::npos);
  }
}

TEST(RunJob, ExitStatusesOfTheProgram) {
  auto dir = qxtest::scratchdir();
  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({"-V"}, screen), 0);
  EXPECT_EQ(screen, "Quenlorix version: 1.0 (2026-12-12)\n");
  EXPECT_EQ(qxtest::runquenlorix({"--version"}, screen), 0);

  EXPECT_EQ(qxtest::runquenlorix({}, screen), 1);
  EXPECT_EQ(screen, "Please, give the name of the input file: Error, no input file was given (end of the keyboard input).\n");

  qxtest::writefile(dir / "twice.inp", "perform cf\nPERFORM cf\n" + minimaljob);
  EXPECT_EQ(qxtest::runquenlorix({(dir / "twice.inp").string()}, screen), 1);
  EXPECT_NE(screen.find("Error, keyword perform occured  2 times in the input file.\n\n"
                        "There were  1 errors in the input file.\nPlease check the input file and try again.\n"),
            std::string::npos)
      << screen;

  qxtest::writefile(dir / "nocell.inp", "outputfile x\nsymmetry\nendsymmetry\n");
  EXPECT_EQ(qxtest::runquenlorix({(dir / "nocell.inp").string(), "5"}, screen), 1);
  EXPECT_NE(screen.find("Error, the compulsory keyword cell is missing in the input file.\n"), std::string::npos);

  // the name typed at the prompt, after a first name that can't be opened
  qxtest::writefile(dir / "name.txt", (dir / "twice.inp").string() + "\n");
  EXPECT_EQ(qxtest::runquenlorix({"-v"}, screen, (dir / "name.txt").string()), 1);
  EXPECT_EQ(screen.rfind("Error, can't open file \"-v\".\nPlease, give the name of the input file: Reading the input file", 0),
            0u)
      << screen;
}
