// The settings echo: golden logs of a 3D and a 4D superspace job compared
// line by line, and the sentences that single settings choose.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/base/messages.h"
#include "driver/keyword_reader.h"
#include "driver/settings_echo.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

namespace {

// Splits on newlines with getline, so a final newline adds no empty last element, a last line
// without a newline still counts, and empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Reads the job (both passes and the set-up) and writes the echo; the text
// the echo added to the log, with the job's folder taken out of the file
// names. Empty when the job stopped.
std::string echo(const std::string& job) {
  // The cases below run many jobs in one process, so the run state is reset first to keep one
  // job's settings out of the next.
  qx::resetrunstate();
  const auto dir = qxtest::scratchdir();
  const auto file = dir / "job.inp";
  qxtest::writefile(file, job);
  // Screen output is captured only to print it with the expectation below when the job produced no
  // echo, since it usually explains the stop.
  testing::internal::CaptureStdout();
  std::string log;
  try {
    qx::input({file.string()});
    qx::flushlog();
    // The log is flushed before its size is read, so this size marks where the set-up text ends
    // and the echo begins.
    const size_t before = qxtest::readfile(dir / "job.qxlog").size();
    qx::inputlog();
    qx::closelog();
    // Everything up to the recorded size was written by input, so the substring holds only what
    // inputlog added.
    log = qxtest::readfile(dir / "job.qxlog").substr(before);
  } catch (const qx::StopProgram&) {
    // On a stop the log is closed as on the normal path, and the returned text stays empty, which
    // fails the expectation below.
    qx::closelog();
  }
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(log.empty()) << screen;
  const std::string prefix = dir.string() + "/";
  // Each pass erases one occurrence of the scratch folder followed by a slash, so for example a
  // file name "<scratch>/job.inp" becomes "job.inp" and the golden logs do not depend on where the
  // job ran.
  for (size_t at; (at = log.find(prefix)) != std::string::npos;) log.erase(at, prefix.size());
  return log;
}

// Each job's input and golden log sit side by side in the echo folder of the test data, as
// name.inp and name.log.
TEST(SettingsEcho, GoldenLogsOfA3DAndA4DJob) {
  for (const char* name : {"job3d", "job4d"}) {
    const std::string data = std::string(QX_TEST_DATA) + "/echo/" + name;
    std::string job = qxtest::readfile(data + ".inp");
    auto got = lines(echo(job));
    auto expected = lines(qxtest::readfile(data + ".log"));
    // the fixtures name their input file job.inp
    for (std::string& l : expected)
      if (l.rfind("Name of the input file: ", 0) == 0) l = "Name of the input file: job.inp";
    // An empty fixture would otherwise make the loop below compare nothing and pass.
    ASSERT_FALSE(expected.empty()) << name;
    // The loop runs to the longer of the two lengths and fills the shorter side with "<no line>",
    // so an extra or a missing line fails at its own 1-based line number instead of being skipped.
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
      const std::string g = i < got.size() ? got[i] : "<no line>";
      const std::string e = i < expected.size() ? expected[i] : "<no line>";
      EXPECT_EQ(g, e) << name << ", line " << i + 1;
    }
  }
}

// The smallest job each case is appended to: an output file, a cell, a symmetry block holding only
// x,y,z, and two reflections. The settings under test are placed before it.
const std::string p1 =
    "outputfile x.xplor\ncell 5 6 7 90 100 90\nsymmetry\nx,y,z\nendsymmetry\nfbegin\n1 0 0 10 0\n0 1 1 5 0\nendf\n";

// The match is on whole lines, so a sentence with different padding or a different number does not
// count.
bool has(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Every case lists the sentences that must appear exactly and the beginnings that no log line may
// have.
TEST(SettingsEcho, SentencesOfSingleSettings) {
  struct Case {
    std::string settings;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"", {"Density will be writen in xplor format to file   x.xplor",
            "The iteration scheme will be standard charge flipping (CF).",
            "Delta will be determined automatically.",
            "The iteration will be stopped when the convergence is detected or after     10000 cycles.",
            "The random number generator will be initialized automatically.",
            "Random initial phases will be assigned to the structure factors.",
            "1 symmetry operations found, their list follows:", "The structure is non-centrosymmetric.",
            "The resulting density will be shifted and averaged according to the symmetry operations given above."},
       {"Q-vectors:", "The symmetry operations are to be combined"}},
      {"searchsymmetry no\n", {"No search for the position of the symmetry elements will be performed."},
       {"Following symmetry operations will be used to locate the origin of symmetry:"}},
      {"perform aar\n", {"The iteration scheme will be averaged alternating reflections (AAR)."}, {}},
      {"perform lde\n", {"The iteration scheme will be low-density elimination (LDE)."}, {}},
      {"perform dm\n", {"The iteration scheme will be difference map (DM)."}, {}},
      {"perform fourier\n", {"The Fourier transform of the input data will be performed."},
       {"Delta will be determined automatically."}},
      {"perform symmetry\nmodelfile start.xplor\n",
       {"The symmetry of the model file will be analyzed.",
        "The starting density will be read in xplor format from file start.xplor",
        "The initial phases of the structure factors will be taken from the starting density file."},
       {"Delta will be determined automatically."}},
      {"modelfile superposition\n", {"Superposition minimum function will be used as a starting density."}, {}},
      {"modelfile random\n", {"A random structure generated from the composition will be used as a starting density."}, {}},
      {"f+deltaf\n", {"The F+deltaF reciprocal-space modification will be used with no limit on the amplitude change."}, {}},
      {"f+deltaf 0.5\n",
       {"The F+deltaF reciprocal-space modification will be used with the amplitude change limited to F* 0.50"}, {}},
      {"delta 0.3 dynamic\n",
       {"Delta:    0.300",
        "  Dynamic delta will be used:   0.300 of all pixels with the smallest density will be flipped in each cycle."}, {}},
      {"delta 1.5 sigma\n",
       {"  Static delta will be used: pixels with density below   1.500*sigma(map) will be flipped in each cycle."}, {}},
      {"neutrons yes\n",
       {"Both positive and negative densities will be allowed to evolve - be aware of Babinet solutions."}, {}},
      {"neutrons no\n", {}, {"Both positive and negative densities will be allowed to evolve - be aware of Babinet solutions."}},
      {"polish no\nfinevoxel no\n", {}, {"Number of voxels for polishing: "}},
      {"repeatmode nosuccess\nbestdensities 12\n",
       {"The whole calculation will be repeated until convergence is detected.",
        " 12 densities with the best R-value will be saved with the names bestXX_YYYY, where XX is the serial number "
        "and YYYY is the name of the output density given by user."}, {}},
      {"repeatmode always\n", {"The whole calculation will be repeated indefinitely."}, {}},
      {"usephases yes\n",
       {"Known phases from the input file will be used as initial phases, unknown phases will be initiated randomly."}, {}},
      {"usephases always\n",
       {"Known phases from the input file will be used in each iteration cycle, unknown phases will be initiated "
        "randomly."}, {}},
      {"resunits sthl\nreslimit 0.05 0.45\n",
       {"Only reflection with sin(th)/lambda > 0.050 and sin(th)/lambda < 0.450 will be used."}, {}},
      {"resunits d\nreslimit 0.8\n", {"Only reflection with d >     0.80 will be used."}, {}},
      {"missing zero\n", {"Reflections missing in the input - if any - will be reset to 0 at each cycle."}, {}},
      {"missing boundsum 0.3\n",
       {"All reflections with sin(th)/lambda < 0.300 not present in the input data set will be treated a missing.",
        "The sum of amplitudes of the missing reflections will be constrained to the Wilson-plot-based value."}, {}},
      {"missing boundsum 0.3\nnormalize local\n",
       {"The average normalized amplitude of the missing reflections will be constrained to 1."}, {}},
      {"missing bound 0.3 2\nnormalize local\n",
       {"The normalized amplitudes of the missing reflections will be constrained to less than  2.0."}, {}},
      {"searchsymmetry average old\n",
       {"The resulting density will be shifted and averaged according to the symmetry operations given above."},
       {"Following symmetry operations will be used to locate the origin of symmetry:"}},
      {"composition C12 H22 O11 N1\n", {"Wilson plot will be based on this composition: C12H22O11N1"}, {}},
      // a count of ten digits is written with all of them
      {"composition C2147483647\n", {"Wilson plot will be based on this composition: C2147483647"}, {}},
      {"coverage no\nexpandedlog yes\n", {"Logfile will contain extended information about the calculation."},
       {"Logfile will contain information about the data coverage."}},
  };
  for (const Case& c : cases) {
    // The case's settings come before p1, so they are read before the cell, the symmetry and the
    // reflections.
    auto log = lines(echo(c.settings + p1));
    for (const std::string& l : c.present) EXPECT_TRUE(has(log, l)) << c.settings << "missing: [" << l << "]";
    // got.rfind(l, 0) is 0 only when got starts with l, so for example the absent "Number of
    // voxels for polishing: " rules out that line whatever count follows it.
    for (const std::string& l : c.absent)
      for (const std::string& got : log) EXPECT_NE(got.rfind(l, 0), 0u) << c.settings << "unexpected: [" << l << "]";
  }
}

// The words of a keyword choose its named code, and the echo reports the
// code in its sentence (empty: the echo has none for it).
TEST(SettingsEcho, KeywordWordsChooseTheirCodes) {
  // The lambdas capture this reference and are only called after the case's job has been read, so
  // they see the state that job left behind.
  const auto& m = qx::qx_module;
  struct Case {
    std::string settings;
    // Evaluated after echo, not when the table is built.
    std::function<bool()> chosen;
    std::string line;
  } cases[] = {
      {"delta 0.4 fraction\n", [&] { return m.deltatype == qx::DeltaType::fraction; },
       "  Dynamic delta will be used:   0.400 of all pixels with the smallest density will be flipped in each cycle."},
      {"delta 0.4 absolute\n", [&] { return m.deltatype == qx::DeltaType::absolute; },
       "  Static delta will be used: pixels with density below   0.400 will be flipped in each cycle."},
      {"missing float 0.3\n", [&] { return m.missingmode == qx::MissingMode::floating; },
       "The amplitudes of the missing reflections will be left unconstrained."},
      {"missing bound 0.3\n", [&] { return m.missingmode == qx::MissingMode::bound; },
       "The amplitudes of the missing reflections will be constrained to less than  2.5 times the Wilson-plot-based "
       "intensity."},
      // without missing, normalised amplitudes bind the missing reflections
      {"normalize atoms\n",
       [&] { return m.normalizerefl == qx::Normalization::atoms && m.missingmode == qx::MissingMode::bound; },
       "The normalized amplitudes of the missing reflections will be constrained to less than  2.5."},
      {"weakratio 0.2 1 relative\n", [&] { return m.weakreflmode == qx::WeakMode::relative; },
       "Proportion of reflections to be treated as weak:   0.200"},
      {"weakratio 3 1 absolute\n", [&] { return m.weakreflmode == qx::WeakMode::absolute; },
       "Reflection amplitude for treating the reflection as weak:   3.000"},
      {"repeatmode 3 sumall\n", [&] { return m.wantsumrho == qx::SumMode::all; },
       "The whole calculation will be repeated  3 times."},
      {"usephases 4\n", [&] { return m.usephases == qx::usephases::number; },
       "Known phases from the input file will be used in first     4 iteration cycles, unknown phases will be "
       "initiated randomly.."},
      {"viewprogress chimera\n", [&] { return m.viewprogress == qx::ProgressViewer::chimera; }, ""},
      {"viewprogress no\n", [&] { return m.viewprogress == qx::ProgressViewer::none; }, ""},
  };
  for (const Case& c : cases) {
    auto log = lines(echo(c.settings + p1));
    EXPECT_TRUE(c.chosen()) << c.settings;
    // An empty line means the echo has no sentence for the code, so only the chosen code is
    // checked.
    if (!c.line.empty()) EXPECT_TRUE(has(log, c.line)) << c.settings << "missing: [" << c.line << "]";
  }
}

TEST(SettingsEcho, HistogramMatchingWithOverlapGroups) {
  // p1 is spelled out here so that a dataformat line can go before fbegin and the reflections can
  // end in 1 instead of 0. The histogram block and hmparameters come first.
  auto log = lines(echo("histogram\n0 -1\n0.5 0\n1 3\nendhistogram\nhmparameters 10 5\n" +
                        std::string("outputfile x.xplor\ncell 5 6 7 90 100 90\nsymmetry\nx,y,z\nendsymmetry\n") +
                        "dataformat intensity group\nfbegin\n1 0 0 10 1\n0 1 1 5 1\nendf\n"));
  // The sentence puts the second hmparameters number, 5, as the period and the first, 10, as the
  // starting cycle.
  EXPECT_TRUE(has(log, "The density will be matched to the histogram every     5 cycles starting from the    10th cycle."));
  EXPECT_TRUE(has(log, "  The reflection amplitudes within each reflection group will be repartitioned after each "
                       "histogram-matching procedure."));
}

}  // namespace

namespace {

// The symmetry is chosen by its number on the symmetry line instead of a listed block; four
// operations and a centre of symmetry are expected from it.
TEST(SettingsEcho, SpaceGroupByNumberInTwoBlocks) {
  auto log = lines(echo("outputfile x.xplor\ncell 5 6 7 90 100 90\nsymmetry number: 14\n"
                        "fbegin\n1 0 0 10 0\n0 1 1 5 0\nendf\n"));
  // The block check below starts from this header line.
  auto at = std::find(log.begin(), log.end(), "4 symmetry operations found, their list follows:");
  ASSERT_NE(at, log.end());
  // operations 1 to 3 side by side, then 4 alone, each block closed by an
  // empty line
  const std::vector<std::string> blocks(at + 1, at + 11);
  // Each operation takes three rows, one per row of its matrix followed by its translation. Its
  // number appears only on the first row, and up to three operations are written side by side in a
  // block.
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "",
                        "   1:   1  0  0   0.0000   2:  -1  0  0   0.0000   3:  -1  0  0   0.0000",
                        "        0  1  0   0.0000        0  1  0   0.5000        0 -1  0   0.0000",
                        "        0  0  1   0.0000        0  0 -1   0.5000        0  0 -1   0.0000",
                        "",
                        "   4:   1  0  0   0.0000",
                        "        0 -1  0   0.5000",
                        "        0  0  1   0.5000",
                        "",
                        "The structure is centrosymmetric.",
                    }));
}

}  // namespace
