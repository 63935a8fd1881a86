/*
 * Exercises the two-pass keyword reader: the table that buildkeywordtable fills, the reports at
 * the end of each pass, how initinput takes the command line and the keyboard, basename, and an
 * input stream that fails mid-read. testtable resets the run state, builds the table and puts test
 * handlers where the table has none, so it has to run before each qxtest::runinput, which returns
 * the captured screen and sets whether the job stopped. recordperform appends to the file-level
 * seenperform once per pass, which is how both passes are seen. Expected screen lines are looked
 * for in order inside the captured text rather than matched whole.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/run_setup.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// What the test handlers saw.
struct Seen {
  // 1 or 2: one perform line read through both passes leaves an entry with 1 and then one with 2.
  int pass;
  // The rest of the line after the keyword, inbuffer in lower case and inbufferorig as typed; for
  // "  PERFORM  CF Two\t# comment" they are "cf two " and "CF Two ", with the comment gone and one
  // blank left at the end.
  std::string inbuffer, inbufferorig;
};
// Emptied by testtable, so its size is the number of perform lines times the passes since the last
// rebuild.
std::vector<Seen> seenperform;

// Never sets the flag, so every keyword left without a handler takes any value without error.
void accept(int, int&) {}
void recordperform(int pass, int&) {
  seenperform.push_back({pass, qx::input_module.inbuffer, qx::input_module.inbufferorig});
  // Setting inperform as a real handler would lets the end-of-pass checks that depend on the mode
  // see it, as in the perform symmetry case that demands modelfile.
  qx::qx_module.inperform = qx::firstword(qx::input_module.inbuffer, 1);
}
void failingtitle(int, int& flag) {
  // The trim lets "bad" with trailing blanks fail too; the message is written before the flag is
  // set, so it lands above the reader's "Error reading keyword title." line.
  if (qx::trimright(qx::input_module.inbuffer) == "bad") {
    qx::errormsg("The title must not be bad.");
    flag = 1;
  }
}
// A fresh table with test handlers in place of those not built yet.
void testtable() {
  // Resetting first keeps keyword counts, paths and modes of an earlier case out of the next one.
  qx::resetrunstate();
  seenperform.clear();
  qx::buildkeywordtable();
  for (qx::KeywordEntry& k : qx::input_module.kwd)
    if (k.handler == nullptr) k.handler = accept;
  // Assigned after the loop, so perform and title get the test handlers whether or not the table
  // gave them real ones.
  qx::input_module.kwd[static_cast<size_t>(qx::findkwd("perform"))].handler = recordperform;
  qx::input_module.kwd[static_cast<size_t>(qx::findkwd("title"))].handler = failingtitle;
}

// The three compulsory keywords plus a reflection block, which becomes compulsory after the first
// pass; cases append their own lines to it.
const std::string minimaljob =
    "outputfile x.xplor\ncell 5 5 5 90 90 90\nsymmetry\n x,y,z\nendsymmetry\nfbegin\n1 0 0 10\nendf\n";

}  // namespace

TEST(KeywordReader, TableRowsAndGroups) {
  testtable();
  // Row positions follow the table's order: perform is row 0 and mem the last row, 73. An end word
  // such as endsymmetry has no row of its own, so findkwd gives -1.
  EXPECT_EQ(qx::input_module.kwd.size(), 74u);
  EXPECT_EQ(qx::input_module.kwdgroup.size(), 5u);
  EXPECT_EQ(qx::findkwd("perform"), 0);
  EXPECT_EQ(qx::findkwd("mem"), 73);
  EXPECT_EQ(qx::findkwd("f+deltaf"), 48);
  EXPECT_EQ(qx::findkwd("endsymmetry"), -1);
  const auto& fbegin = qx::input_module.kwd[static_cast<size_t>(qx::findkwd("fbegin"))];
  EXPECT_EQ(fbegin.endword, "endf");
  EXPECT_EQ(qx::input_module.kwdgroup[static_cast<size_t>(fbegin.group)].name, "refl");
  // Group 0 holds the compulsory keywords; fbegin's group refl is demanded only after the first
  // pass.
  int must = 0;
  for (const auto& k : qx::input_module.kwd) must += k.group == 0;
  EXPECT_EQ(must, 3);  // outputfile, cell, symmetry
}

TEST(KeywordReader, PassesAndEndOfPassChecks) {
  struct Case {
    const char* what;
    std::string text;
    bool stops;
    std::vector<std::string> screen;  // lines expected on the screen, in order
  } cases[] = {
      {"keywords match without regard to case; unknown words, end words and comments pass",
       "PERFORM Cf\n" + minimaljob + "endhistogram\nnokeyword 1 2\n# perform cf\n  ! x\nperformance 3\n",
       false,
       {"was succesfully read."}},
      {"a keyword twice", minimaljob + "perform cf\nperform cf\n", true,
       {"Error, keyword perform occured  2 times in the input file.", "", "There were  1 errors in the input file.",
        "Please check the input file and try again."}},
      {"a compulsory keyword missing", "outputfile x\ncell 1 1 1 90 90 90\n", true,
       {"Error, the compulsory keyword symmetry is missing in the input file.",
        "There were  1 errors in the input file."}},
      {"the reflection group becomes compulsory after the first pass",
       "outputfile x\ncell 1 1 1 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n", true,
       {"Error, the compulsory keyword fbegin is missing in the input file.",
        "There were  1 errors in the input file."}},
      {"mode symmetry asks for the model file instead",
       "perform symmetry\noutputfile x\ncell 1 1 1 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n", true,
       {"Error, the compulsory keyword modelfile is missing in the input file."}},
      {"a failing handler: its message, the keyword, an empty line; all errors of the pass",
       minimaljob + "title bad\nperform cf\nperform lde\n", true,
       {"The title must not be bad.", "Error reading keyword title.", "",
        "Error, keyword perform occured  2 times in the input file.", "",
        "There were  2 errors in the input file."}},
      {"centers beside a symbol", "outputfile x\ncell 1 1 1 90 90 90\nsymmetry hm:P1\ncenters\nendcenters\nfbegin\nendf\n",
       true,
       {"Error, keyword centers must not be present, if symmetry is given by a symbol or space-group number!",
        "There were  1 errors in the input file."}},
      {"a quoted first word counts without its quotes", minimaljob + "\"perform\" cf\nperform cf\n", true,
       {"Error, keyword perform occured  2 times in the input file."}},
  };
  auto dir = qxtest::scratchdir();
  for (const Case& c : cases) {
    testtable();
    bool stopped = false;
    std::string screen = qxtest::runinput(dir / "job.inp", c.text, stopped);
    EXPECT_EQ(stopped, c.stops) << c.what << "\n" << screen;
    // Each search starts just past the previous match and its newline, so the lines must appear in
    // the listed order; when one is missing, at stays put and the later lines are still sought
    // from there.
    size_t at = 0;
    for (const std::string& line : c.screen) {
      size_t found = screen.find(line + "\n", at);
      EXPECT_NE(found, std::string::npos) << c.what << ": missing [" << line << "] in\n" << screen;
      if (found != std::string::npos) at = found + line.size() + 1;
    }
  }
}

TEST(KeywordReader, HandlersSeeTheLineInBothPassesAndErrorsReachTheLog) {
  auto dir = qxtest::scratchdir();
  testtable();
  bool stopped = false;
  std::string screen = qxtest::runinput(dir / "job.inp", "  PERFORM  CF Two\t# comment\n" + minimaljob, stopped);
  ASSERT_FALSE(stopped) << screen;
  ASSERT_EQ(seenperform.size(), 2u);
  EXPECT_EQ(seenperform[0].pass, 1);
  EXPECT_EQ(seenperform[1].pass, 2);
  EXPECT_EQ(seenperform[1].inbuffer, "cf two ");
  EXPECT_EQ(seenperform[1].inbufferorig, "CF Two ");
  // The names come from the input path with .inp taken off: .../job.inp gives .../job,
  // .../job.qxcom and .../job.qxtmp.
  EXPECT_EQ(qx::qx_module.filebase, (dir / "job").string());
  EXPECT_EQ(qx::qx_module.comfile, (dir / "job.qxcom").string());
  EXPECT_EQ(qx::qx_module.tmpfile, (dir / "job.qxtmp").string());
  EXPECT_EQ(qx::qx_module.inmaxcycles, 10000);

  // an error of the second pass goes to the log, which is open by then
  testtable();
  screen = qxtest::runinput(dir / "job.inp", minimaljob + "perform cf\n", stopped);  // reach pass 2 first
  ASSERT_FALSE(stopped);
  testtable();
  // Flags only in pass 2, so the first pass ends without errors, the log is open by the time the
  // report is written, and the report is then looked for in job.qxlog.
  qx::input_module.kwd[static_cast<size_t>(qx::findkwd("title"))].handler = [](int pass, int& flag) {
    if (pass == 2) {
      qx::errormsg("Second pass only.");
      flag = 1;
    }
  };
  screen = qxtest::runinput(dir / "job.inp", minimaljob + "title x\n", stopped);
  EXPECT_TRUE(stopped);
  std::string log = qxtest::readfile(dir / "job.qxlog");
  EXPECT_NE(log.find("Second pass only.\nError reading keyword title.\n\nThere were  1 errors in the input file.\n"
                     "Please check the input file and try again.\n"),
            std::string::npos)
      << log;
}

TEST(KeywordReader, CommandLine) {
  auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "job.inp", "title x\n");
  std::string job = (dir / "job.inp").string();
  // Only -V or --version as the first argument counts, whatever follows; -v is taken as an input
  // file name, as the last command-line case shows.
  EXPECT_TRUE(qx::versionquery({"-V"}));
  EXPECT_TRUE(qx::versionquery({"--version", "5"}));
  EXPECT_FALSE(qx::versionquery({"-v"}));
  EXPECT_FALSE(qx::versionquery({}));

  struct Case {
    std::vector<std::string> args;
    std::string keyboard;
    bool stops;
    int inmaxcycles;
    const char* screen;
  } cases[] = {
      {{job}, "", false, -10000, ""},
      {{job, "1"}, "", false, 1, ""},
      {{job, "  "}, "", false, -10000, ""},
      {{job, "-5"}, "", true, -5,
       "Error: The second program argument (maximum number of cycles) could not be read properly.\n"
       "Error: The maximum number of cycles must be a positive integer.\n"},
      {{job, "0"}, "", true, 0,
       "Error: The second program argument (maximum number of cycles) could not be read properly.\n"
       "Error: The maximum number of cycles must be a positive integer.\n"},
      {{job, "ten"}, "", true, -10000, nullptr},
      {{}, "", true, -10000,
       "Please, give the name of the input file: Error, no input file was given (end of the keyboard input).\n"},
      {{(dir / "none.inp").string()}, job + "\r\n", false, -10000, nullptr},
      {{"-v"}, (dir.string() + "\n"), true, -10000,
       "Error, can't open file \"-v\".\nPlease, give the name of the input file: Error, can't open file \""},
  };
  for (const Case& c : cases) {
    qx::resetrunstate();
    std::istringstream keyboard(c.keyboard);
    // The keyboard text replaces std::cin's buffer; it is put back right after the capture ends
    // and before any check, so no later case reads from this case's text.
    auto* saved = std::cin.rdbuf(keyboard.rdbuf());
    CaptureStdout();
    bool stopped = false;
    try {
      qx::initinput(c.args);
    } catch (const qx::StopProgram&) {
      stopped = true;
    }
    std::string screen = GetCapturedStdout();
    std::cin.rdbuf(saved);
    std::string what = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(stopped, c.stops) << what << "\n" << screen;
    // A count that reads as an integer is stored even when it is rejected (-5, 0); one that does
    // not read, such as ten, or a blank one leaves -10000.
    EXPECT_EQ(qx::qx_module.inmaxcycles, c.inmaxcycles) << what;
    if (c.screen != nullptr) {
      // rfind at position 0 is a prefix test: only the start of the screen is compared, since the
      // text that follows holds paths and repeated prompts.
      EXPECT_EQ(screen.rfind(c.screen, 0), 0u) << what << "\n" << screen;
    }
    if (!stopped) {
      // For the missing file, the name typed at the prompt with a \r\n line end still becomes
      // infile, so the line end is taken off.
      EXPECT_EQ(qx::qx_module.infile, job) << what;
    }
    // Closed so that the next case's initinput opens its file on a closed stream.
    qx::input_module.inunit.close();
  }
}

TEST(KeywordReader, BaseName) {
  struct Case {
    const char* infile;
    const char* base;
  } cases[] = {{"job.inp", "job"},         {"run.2.inp", "run.2"},           {"job", "job"},
               {"../data/job", "../data/job"}, {"dir.v2/job.inp", "dir.v2/job"}, {"dir.v2/job", "dir.v2/job"}};
  // Only the last extension of the file part is cut: run.2.inp gives run.2, while the dot of
  // dir.v2 is left alone when the file itself has no extension.
  for (const Case& c : cases) EXPECT_EQ(qx::basename(c.infile), c.base) << c.infile;
}

// The title handler sets badbit on the input stream. Without the flag the read error alone stops
// the job and no count of errors is written; with the flag both are counted, giving 2. The screen
// is compared whole, from the "Reading the input file" line on.
TEST(KeywordReader, ReadErrorStopsTheJobAndStillReportsCountedErrors) {
  auto dir = qxtest::scratchdir();
  struct Case {
    qx::KeywordHandler title;  // breaks the input file while reading the title line
    std::vector<std::string> screen;
  } cases[] = {
      {[](int, int&) { qx::input_module.inunit.setstate(std::ios::badbit); },
       {"Error reading the input file " + (dir / "job.inp").string() + "."}},
      {[](int, int& flag) {
         flag = 1;
         qx::input_module.inunit.setstate(std::ios::badbit);
       },
       {"Error reading keyword title.", "", "Error reading the input file " + (dir / "job.inp").string() + ".",
        "There were  2 errors in the input file.", "Please check the input file and try again."}},
  };
  for (const Case& c : cases) {
    testtable();
    qx::input_module.kwd[static_cast<size_t>(qx::findkwd("title"))].handler = c.title;
    bool stopped = false;
    std::string screen = qxtest::runinput(dir / "job.inp", "title x\n" + minimaljob, stopped);
    EXPECT_TRUE(stopped);
    std::string expected = "Reading the input file " + (dir / "job.inp").string() + ".\n";
    for (const std::string& line : c.screen) expected += line + "\n";
    EXPECT_EQ(screen, expected);
  }
}
