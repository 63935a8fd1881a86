// Job files with values at the edge of what the program can compute: each
// either stops with a message that names the problem or runs to its end,
// never on NaN, overflowed integers or allocations sized by the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_job.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "input_job.h"

namespace {

const std::string nocell = "outputfile x.xplor\nsymmetry\nx,y,z\nendsymmetry\nvoxel 8 8 8\n";
const std::string smalljob = "cell 5 5 5 90 90 90\n" + nocell;

using Edits = std::vector<std::pair<std::string, std::string>>;
using qxtest::examplejob;
using qxtest::examplereflections;
using qxtest::exampletext;
using qxtest::examplewithblock;

// The example's reflection lines with every amplitude multiplied by factor,
// written out in full (a reflection line takes no exponent).
std::string examplescaled(double factor) {
  return examplereflections([factor](const std::string& hkl, const std::string& f) {
    char value[96];
    std::snprintf(value, sizeof value, "%.34f", std::stod(f) * factor);
    return hkl + ' ' + value;
  });
}

struct JobEnd {
  bool stopped = false;
  std::string screen;
  bool says(const std::string& line) const { return screen.find(line + "\n") != std::string::npos; }
};

JobEnd runwhole(const std::filesystem::path& dir, const std::string& text) {
  qx::resetrunstate();
  JobEnd end;
  end.screen = qxtest::runcaptured(dir / "job.inp", text, end.stopped, qx::runjob);
  return end;
}

}  // namespace

TEST(BadInput, ValuesBeyondWhatTheGridsAndTheMetricHoldStopTheInput) {
  const std::string metric =
      "Error, the cell parameters are too large to compute the metric of the cell. Please correct the parameters.";
  const std::string noreflections =
      "Error, no position of the voxel division lies within the resolution limits: the job has no reflections.";
  qxtest::expectstops({
      {"a length whose square overflows", "cell 1e30 5 5 90 90 90\n" + nocell + "fbegin\n1 0 0 5.0\nendf\n",
       {metric, "Error reading keyword fbegin."}},
      {"a volume that overflows", "cell 1e15 1e15 1e15 90 90 90\n" + nocell + "fbegin\n1 0 0 5.0\nendf\n", {metric}},
      // (without reflections the metric is computed after the second pass)
      {"no reflections", "cell 1e30 5 5 90 90 90\n" + nocell + "fbegin randomstructure\n", {metric}},
      {"a thousand kept densities", smalljob + "bestdensities 1000\nfbegin\nendf\n",
       {"Error, the value of bestdensities must not exceed 999!", "Error reading keyword bestdensities."}},
      {"a division of one voxel", "cell 5 5 5 90 90 90\noutputfile x.xplor\nsymmetry\nx,y,z\nendsymmetry\n"
                                  "voxel 1 8 8\nfbegin randomstructure\n",
       {noreflections}},
      {"limits beyond the grid", smalljob + "reslimit 5 6\nfbegin randomstructure\n", {noreflections}},
      // a translation beyond the precision of a real is a whole number there
      {"a centering vector far out of the cell", smalljob + "centers\n2147483647/2 0 0\nendcenters\nfbegin\nendf\n",
       {"Error, the centering vectors  1 and  2 are equivalent."}},
      {"a fine division beyond the grid addressing", smalljob + "finevoxel 2000000000 2000000000 2000000000\nfbegin\nendf\n",
       {"Error, the voxel division is too large for the grid addressing."}},
  });
  // 999 kept densities are still a job
  qxtest::JobRun run = qxtest::runjob(smalljob + "bestdensities 999\nfbegin\n1 0 0 5.0\nendf\n");
  EXPECT_FALSE(run.stopped) << run.screen;
}

// Typed values that the automatic grid turns into numbers of voxels: a
// factor or resolution that is not positive is refused where it is read,
// one that asks for more voxels than the grid can address stops with the
// grid's message. Integers at the ends of their range stop with the
// message of their limit, or run as any other value beyond it. The program
// itself runs each job, so that in the sanitizer build a conversion out of
// range or an overflow would end it otherwise.
TEST(BadInput, ValuesAtTheEdgesStopTheJobOrRunToItsEnd) {
  const auto dir = qxtest::scratchdir();
  const std::string reflections = "fbegin\n1 0 0 5.0\n0 1 1 4.0\nendf\n";
  const std::string autogrid = "cell 5 5 5 90 90 90\noutputfile x.xplor\nsymmetry\nx,y,z\nendsymmetry\n";
  const std::string toolarge = "Error, the automatic voxel division is too large for the grid addressing.";
  const std::string voxelerror = "Error reading keyword voxel.";
  const std::string fineerror = "Error reading keyword finevoxel.";
  const struct {
    std::string text;
    std::vector<std::string> lines;
    int status = 1;
  } cases[] = {
      {autogrid + "voxel -1 shannon\n" + reflections,
       {"Error, the Shannon factor of the keyword voxel must be a positive number!", voxelerror}},
      {autogrid + "voxel 0 shannon\n" + reflections,
       {"Error, the Shannon factor of the keyword voxel must be a positive number!", voxelerror}},
      {autogrid + "finevoxel -1e30 shannon\n" + reflections,
       {"Error, the Shannon factor of the keyword finevoxel must be a positive number!", fineerror}},
      {autogrid + "voxel -0.5 angstrom\n" + reflections,
       {"Error, the grid resolution of the keyword voxel must be a positive number!", voxelerror}},
      {autogrid + "finevoxel 0 angstrom\n" + reflections,
       {"Error, the grid resolution of the keyword finevoxel must be a positive number!", fineerror}},
      {autogrid + "voxel 1e30 shannon\n" + reflections, {toolarge}},
      {autogrid + "missing bound 1e30\n" + reflections, {toolarge}},
      {autogrid + "missing bound 1e9\n" + reflections, {toolarge}},
      // the fine grid is chosen from the same limits when the iteration grid is typed
      {smalljob + "missing bound 1e30\n" + reflections, {toolarge}},
      {"cell 1e6 1e6 1e6 90 90 90\noutputfile x.xplor\nsymmetry\nx,y,z\nendsymmetry\n"
       "voxel 0.0001 angstrom\n" + reflections,
       {toolarge}},
      // the negative number of shells asks for the list of reflections
      {smalljob + "normalize local\nnresshells -2147483648\n" + reflections,
       {"Number of shells too large, decrease nresshells <=500"}},
      // a viewer period below 1 is reported, and the viewer is never updated
      {smalljob + "maxcycles 3\nviewprogress vesta -2147483648\n" + reflections,
       {"Error, the second value of viewprogress must be a positive integer",
        "Calculation is finished. No convergence was detected after     3 cycles."},
       0},
      // an index whose Friedel mate is no integer, within the limits of a huge cell
      {"cell 1e6 1e6 1e6 90 90 90\n" + nocell + "finevoxel 8 8 8\nfbegin\n1 0 0 5.0\n-2147483648 0 0 4.0\nendf\n",
       {"Error reading indices of the reflection number     2",
        "Indices of 16777216 or more in magnitude lie beyond single precision."}},
  };
  const qxtest::InFolder here(dir);  // the viewer's files go to the working folder
  for (const auto& c : cases) {
    qxtest::writefile(dir / "job.inp", c.text);
    std::string screen;
    EXPECT_EQ(qxtest::runquenlorix({(dir / "job.inp").string()}, screen), c.status) << c.text << screen;
    for (const std::string& line : c.lines) EXPECT_NE(screen.find(line + "\n"), std::string::npos) << line << '\n' << screen;
    EXPECT_EQ(screen.find("runtime error"), std::string::npos) << screen;
  }
}

// A density file the job could not write at its end is refused when the
// input is read, with exit status 1 and the file named, before any cycle
// and before any other file is written: a format that cannot hold the
// job's dimension (a CCP4 map in superspace, also for the kept densities of
// repeated runs and for the map of the Chimera link), or one that cannot be
// told from the name. The superspace job itself runs with an m81 and an
// XPLOR output, and skips its SHELX file; an output without an extension
// runs with an explicit format.
TEST(BadInput, DensityFilesTheJobCannotWriteAreRefusedBeforeTheFirstCycle) {
  const auto dir = qxtest::scratchdir();
  const qxtest::InFolder here(dir);  // the viewer's files go to the working folder
  const std::string example = (dir / "example.xplor").string();
  // a (3+1)-dimensional job in P-1 of superspace with a few satellites
  std::string reflections = "0 0 0 0 40.0\n";
  for (int h = 0; h <= 2; ++h)
    for (int k = 0; k <= 2; ++k)
      for (int l = 0; l <= 2; ++l)
        for (int m = 0; m <= 1; ++m)
          if (h + k + l + m > 0) {
            const auto f = static_cast<float>(3 + (7 * h + 5 * k + 3 * l + 11 * m) % 13);
            reflections += qx::fortranformat("(4i3,f8.2)", {h, k, l, m, f}) + "\n";
          }
  auto superspace = [&](const std::string& outputs, const std::string& extra = "") {
    return "title superspace\noutputfile " + outputs + "\n" + extra +
           "dimension 4\ncell 4 5 6 90 95 90\nqvectors\n0.25 0 0.31\nendqvectors\n"
           "symmetry\nx1,x2,x3,x4\n-x1,-x2,-x3,-x4\nendsymmetry\nvoxel 8 10 12 4\nfinevoxel 8 10 12 4\n"
           "maxcycles 5\ndataformat amplitude\nfbegin\n" + reflections + "endf\n";
  };
  // (names relative to the working folder: an input line holds 256 characters)
  const std::string ccp4 = "ss.ccp4", m81 = "ss.m81";
  auto cannothold = [](const std::string& what) {
    return "Error, " + what + " cannot hold the density of this job, which has 4 dimensions.";
  };
  const std::string threeaxes = "A CCP4 map holds a three-dimensional density only.";
  const std::string noformat =
      "Error, keyword outputformat is missing and I cannot guess the type from the file names!";
  const struct {
    const char* what;
    std::string job;
    std::vector<std::string> screen;
  } refused[] = {
      {"a CCP4 output in superspace", superspace(ccp4), {cannothold("the output file " + ccp4), threeaxes}},
      {"beside an m81 output", superspace(m81 + " " + ccp4), {cannothold("the output file " + ccp4), threeaxes}},
      {"an explicit CCP4 format", superspace(m81, "outputformat ccp4\n"), {cannothold("the output file " + m81)}},
      // the kept densities best1_ss.ccp4 .. best3_ss.ccp4 take the output's format
      {"kept densities of repeated runs", superspace(ccp4, "repeatmode 3\nbestdensities 3\n"),
       {cannothold("the output file " + ccp4)}},
      {"the Chimera link", superspace(m81, "viewprogress chimera\n"),
       {cannothold("the CCP4 map of the viewer link (viewprogress chimera)"), threeaxes}},
      {"a name without an extension", examplejob(dir, {{example, "result"}}),
       {noformat, "The format of the output file result cannot be told from its name."}},
  };
  // the log, then every file a refused job might have left
  const char* written[] = {"job.qxlog", "ss.m81", "ss.ccp4", "best1_ss.ccp4",
                           "result",    "tmpqx4viewer.ccp4", "qxtmplock"};
  for (const auto& c : refused) {
    for (const char* name : written) std::filesystem::remove(dir / name);
    qxtest::writefile(dir / "job.inp", c.job);
    std::string screen;
    EXPECT_EQ(qxtest::runquenlorix({(dir / "job.inp").string()}, screen), 1) << c.what << '\n' << screen;
    for (const std::string& line : c.screen)
      EXPECT_NE(screen.find(line + "\n"), std::string::npos) << c.what << '\n' << screen;
    EXPECT_EQ(qxtest::readfile(dir / "job.qxlog").find("Iteration"), std::string::npos) << c.what;
    for (const char* name : std::span(written).subspan(1))
      EXPECT_FALSE(std::filesystem::exists(dir / name)) << c.what << ": " << name;
  }

  // the superspace job writes its m81 and XPLOR maps and skips its SHELX file
  qxtest::writefile(dir / "job.inp", superspace("ss.m81 ss.xplor ss.ins"));
  std::string screen;
  EXPECT_EQ(qxtest::runquenlorix({(dir / "job.inp").string()}, screen), 0) << screen;
  EXPECT_TRUE(std::filesystem::exists(dir / "ss.m81"));
  EXPECT_TRUE(std::filesystem::exists(dir / "ss.xplor"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ss.ins"));
  EXPECT_NE(qxtest::readfile(dir / "job.qxlog")
                .find("Sorry, shelx-like symmetry file is available only for 3D problems."),
            std::string::npos);

  // an explicit format names what the extension cannot: a whole XPLOR map
  qxtest::writefile(dir / "job.inp", examplejob(dir, {{example, "result\noutputformat xplor"},
                                                      {"maxcycles  300", "maxcycles 30"}}));
  EXPECT_EQ(qxtest::runquenlorix({(dir / "job.inp").string()}, screen), 0) << screen;
  const std::string map = qxtest::readfile(dir / "result");
  EXPECT_NE(map.find("\nZYX\n"), std::string::npos);
  EXPECT_NE(map.find("\n-9999\n"), std::string::npos);
}

TEST(BadInput, ColumnWidthsBeyondAnyLineReadTheLineAsOneField) {
  // the first width covers the whole line: its fields are the line itself
  qxtest::JobRun run = qxtest::runjob(smalljob + "dataformat amplitude\ndataitemwidths 2000000000 2000000000\n"
                                                 "fbegin\n1 0 0 5.0\n0 1 0 6.0\nendf\n");
  EXPECT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.totalf, 2);
  EXPECT_FLOAT_EQ(qx::qx_module.refl[1].obsamp, 6.0f);
}

TEST(BadInput, FactorsThatBlowTheAmplitudesBeyondSinglePrecisionStopAtTheFirstCycle) {
  const auto dir = qxtest::scratchdir();
  const std::string nonfinite = "Error, the density of cycle     1 holds values that are not finite numbers.";
  const std::vector<std::pair<std::string, std::string>> cases[] = {
      // (amplitudes whose squares overflow are refused where they are read)
      {{"maxcycles  300", "maxcycles  300\nbiso 1000"}},
      {{"perform    cf", "perform general 1e30 1e30 1e30 1e30 1e30 1e30"}},
  };
  for (const auto& edits : cases) {
    JobEnd end = runwhole(dir, examplejob(dir, edits));
    EXPECT_TRUE(end.stopped) << edits[0].second;
    EXPECT_TRUE(end.says(nonfinite)) << end.screen;
    EXPECT_TRUE(end.says("Please check the input file. Stopping.")) << end.screen;
  }
  // a plain synthesis has no cycles: its map is checked before it is written
  JobEnd end = runwhole(dir, examplejob(dir, {{"perform    cf", "perform fourier"}, cases[0][0]}));
  EXPECT_TRUE(end.stopped);
  EXPECT_TRUE(end.says("Error, the density of the Fourier synthesis holds values that are not finite numbers."))
      << end.screen;
  EXPECT_FALSE(std::filesystem::exists(dir / "example.xplor"));
  // nor has the analysis of a model density (here the Patterson function)
  end = runwhole(dir, examplejob(dir, {{"perform    cf", "perform symmetry\nmodelfile patterson"}, cases[0][0]}));
  EXPECT_TRUE(end.stopped);
  EXPECT_TRUE(end.says("Error, the model density holds values that are not finite numbers.")) << end.screen;
}

// Whatever route brings them, amplitudes that are all 0 besides F(000)
// stop the job before its first cycle with the cause, and write no map: a
// run would iterate on a flat density and report it converged. Values that
// the file gives but the processing takes to 0 are named too small, not 0.
// Jobs whose amplitudes come from a random structure or a model density,
// and comparing stored densities, still run, and no statistic of theirs is
// NaN.
TEST(BadInput, AmplitudesOfZeroStopBeforeTheFirstCycle) {
  const auto dir = qxtest::scratchdir();
  auto f000 = [](const std::string& hkl) { return hkl == "0 0 0"; };
  auto zeros = [&](const std::string& hkl, const std::string& f) { return hkl + ' ' + (f000(hkl) ? f : "0.0"); };
  const std::string zeroblock = examplereflections(zeros);
  const std::string file = (dir / "zeros.hkl").string();
  qxtest::writefile(file, zeroblock);
  // (h 0 0) for h = 0 .. 3 in a grid of the example's division
  const std::string grid = qxtest::amplitudegrid(dir / "zeros.xplor", 0, {62.0f, 0.0f, 0.0f, 0.0f});
  const std::string tinygrid = qxtest::amplitudegrid(dir / "tiny.xplor", 0, {62.0f, 5e-24f, 3e-24f, 1e-24f});
  auto every = [](const std::string& what, const std::string& source, const std::string& value) {
    return "Error, every " + what + " of " + source + " other than F(000) is " + value +
           "; only F(000) is left to work with.";
  };
  const std::string inputzeros = every("amplitude", "the input file", "0");
  const std::string noblock = "Error, the input file holds no reflections between fbegin and endf.";
  const std::string nodata = "fbegin\nendf\n";
  struct Case {
    const char* route;
    std::string job;
    std::vector<std::string> screen;
  } cases[] = {
      {"zeros inline", examplewithblock(dir, zeroblock, {}), {inputzeros}},
      {"a reflection file of zeros", examplewithblock(dir, "", {{nodata, "fbegin " + file + "\n"}}),
       {every("amplitude", "the reflection file " + file, "0")}},
      {"an XPLOR grid of zeros", examplewithblock(dir, "", {{"amplitude\n" + nodata, "xplor\nfbegin " + grid + "\n"}}),
       {every("amplitude", "the reflection file " + grid, "0")}},
      {"negative intensities",
       examplewithblock(dir, examplereflections([&](const std::string& hkl, const std::string& f) {
                          return hkl + ' ' + (f000(hkl) ? f : "-5.0");
                        }),
                        {{"dataformat amplitude", "dataformat intensity"}}),
       {every("intensity", "the input file", "0 or below")}},
      // the amplitudes of h = 4 lie beyond sin(theta)/lambda 0.35
      {"zeros within the resolution limits",
       examplewithblock(dir, examplereflections([&](const std::string& hkl, const std::string& f) {
                          return hkl.starts_with("4 ") ? hkl + ' ' + f : zeros(hkl, f);
                        }),
                        {{"dataformat", "reslimit 0.35\ndataformat"}}),
       {"Error, every amplitude of the input file other than F(000) within the resolution limits (reslimit) is 0; "
        "only F(000) is left to work with."}},
      {"a Fourier synthesis of zeros", examplewithblock(dir, zeroblock, {{"perform    cf", "perform fourier"}}),
       {inputzeros}},
      {"an empty block", examplewithblock(dir, "", {}), {noblock}},
      {"a block of comments only", examplewithblock(dir, "# the data follow\n\n! later\n", {}), {noblock}},
      {"an empty block in a Fourier synthesis", examplewithblock(dir, "", {{"perform    cf", "perform fourier"}}),
       {noblock}},
      {"a random structure without atoms", examplewithblock(dir, "", {{nodata, "fbegin randomstructure 5\n"}}),
       {"Error, every amplitude of the random structure other than F(000) is 0; only F(000) is left to work with.",
        "Please give the contents of the cell with the keyword composition."}},
      // squares below single precision
      {"amplitudes of 1e-25", examplewithblock(dir, examplescaled(1e-25), {}),
       {every("amplitude", "the input file", "too small to work with")}},
      {"an XPLOR grid of amplitudes of 1e-24",
       examplewithblock(dir, "", {{"amplitude\n" + nodata, "xplor\nfbegin " + tinygrid + "\n"}}),
       {every("amplitude", "the reflection file " + tinygrid, "too small to work with")}},
      // intensities below the threshold of the reading
      {"intensities of 1e-8",
       examplewithblock(dir, examplescaled(1e-8), {{"dataformat amplitude", "dataformat intensity"}}),
       {every("intensity", "the input file", "too small to work with")}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "example.xplor");
    JobEnd end = runwhole(dir, c.job);
    EXPECT_TRUE(end.stopped) << c.route << '\n' << end.screen;
    for (const std::string& line : c.screen) EXPECT_TRUE(end.says(line)) << c.route << '\n' << end.screen;
    const std::string log = qxtest::readfile(dir / "job.qxlog");
    EXPECT_EQ(log.find("Iteration"), std::string::npos) << c.route;
    EXPECT_FALSE(std::filesystem::exists(dir / "example.xplor")) << c.route;
  }

  auto runs = [&](const char* route, const std::string& job) {
    std::filesystem::remove(dir / "job.qxlog");
    JobEnd end = runwhole(dir, job);
    EXPECT_FALSE(end.stopped) << route << '\n' << end.screen;
    const std::string log = qxtest::readfile(dir / "job.qxlog");
    EXPECT_NE(log.find("End of the calculation"), std::string::npos) << route;
    EXPECT_EQ(log.find("NaN"), std::string::npos) << route << '\n' << log;
  };
  runs("a random structure",
       examplewithblock(dir, "", {{nodata, "composition C6 O2\nfbegin randomstructure 5\n"},
                                  {"maxcycles  300", "maxcycles 30"}}));
  // its map is the model of an analysis without data
  std::filesystem::rename(dir / "example.xplor", dir / "model.xplor");
  runs("a model density", examplewithblock(dir, "", {{"perform    cf", "perform symmetry\nmodelfile " +
                                                                          (dir / "model.xplor").string()}}));
  runs("comparing stored densities", examplewithblock(dir, "", {{"perform    cf", "perform clusters"}}));
}

// Amplitudes on one, two or three independent reflections besides F(000).
// One reflection with its equivalents is a single wave, which defines no
// structure: the job stops before its first cycle and no run counts as a
// success. Two or three run to their verdict. Amplitudes far below F(000),
// or so large that the third moment of the density leaves single
// precision, leave the peakiness without its reference of cycle 10. No line
// on the screen or in the log holds NaN or Inf: not a cycle, a polishing
// cycle, a verdict or the table of kept densities.
TEST(BadInput, DegenerateAmplitudeSetsPrintNoNaNAndOneReflectionSolvesNothing) {
  const auto dir = qxtest::scratchdir();
  auto only = [](const std::vector<std::string>& kept) {
    return examplereflections([kept](const std::string& hkl, const std::string& f) {
      const bool keep = hkl == "0 0 0" || std::find(kept.begin(), kept.end(), hkl) != kept.end();
      return hkl + ' ' + (keep ? f : "0.0");
    });
  };
  auto one = [](const std::string& what) {
    return "Error, only one reflection of the input file other than F(000) has an " + what +
           " to work with, 1 0 1 with its equivalents; a single reflection cannot define a structure.";
  };
  const std::pair<std::string, std::string> intensities{"dataformat amplitude", "dataformat intensity"};
  const std::pair<std::string, std::string> threeruns{"maxcycles  300", "maxcycles 40\nrepeatmode 3"};
  const std::pair<std::string, std::string> finergrid{"finevoxel  16 18 20", "finevoxel  24 27 30"};
  auto mode = [](const std::string& word) {
    return std::pair<std::string, std::string>{"convergencemode rvalue 20", "convergencemode " + word};
  };
  const std::vector<std::string> two{"1 0 1", "0 1 1"}, three{"1 0 1", "0 1 1", "1 1 0"};
  struct Case {
    const char* what;
    std::string block;
    Edits edits;
    std::string stop;  // the message of a job that must stop
  } cases[] = {
      {"one amplitude", only({"1 0 1"}), {}, one("amplitude")},
      {"one intensity in mode peakiness", only({"1 0 1"}), {intensities, mode("peakiness")}, one("intensity")},
      // (in P-1 the only equivalent is the Friedel mate)
      {"one reflection with its Friedel mate", only({"1 0 1"}) + "-1 0 -1 30.0\n", {mode("normal")},
       one("amplitude")},
      {"one amplitude, three runs", only({"1 0 1"}), {threeruns}, one("amplitude")},
      {"two amplitudes", only(two), {}, ""},
      {"two amplitudes in mode normal", only(two), {mode("normal")}, ""},
      {"three intensities in mode peakiness", only(three), {intensities, mode("peakiness"), finergrid}, ""},
      {"three amplitudes, three runs", only(three), {threeruns}, ""},
      {"amplitudes of 1e-15, on a finer grid", examplescaled(1e-15), {finergrid}, ""},
      {"amplitudes of 1e-15 in mode peakiness", examplescaled(1e-15), {mode("peakiness")}, ""},
      {"amplitudes of 1e16, three runs", examplescaled(1e16), {threeruns}, ""},
  };
  const std::regex nonfinite(R"(\b(NaN|nan|Inf|inf|Infinity)\b)");
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "example.xplor");
    std::filesystem::remove(dir / "job.qxlog");
    JobEnd end = runwhole(dir, examplewithblock(dir, c.block, c.edits));
    const std::string log = qxtest::readfile(dir / "job.qxlog");
    EXPECT_FALSE(std::regex_search(end.screen, nonfinite)) << c.what << '\n' << end.screen;
    EXPECT_FALSE(std::regex_search(log, nonfinite)) << c.what << '\n' << log;
    if (c.stop.empty()) {
      EXPECT_FALSE(end.stopped) << c.what << '\n' << end.screen;
      EXPECT_NE(log.find("End of the calculation"), std::string::npos) << c.what;
      continue;
    }
    EXPECT_TRUE(end.stopped) << c.what;
    EXPECT_TRUE(end.says(c.stop)) << c.what << '\n' << end.screen;
    EXPECT_EQ(log.find("Iteration"), std::string::npos) << c.what;
    EXPECT_EQ(log.find("successfully converged"), std::string::npos) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "example.xplor")) << c.what;
  }

  // a synthesis of one wave is a map
  JobEnd end = runwhole(dir, examplewithblock(dir, only({"1 0 1"}), {{"perform    cf", "perform fourier"}}));
  EXPECT_FALSE(end.stopped) << end.screen;
  EXPECT_TRUE(std::filesystem::exists(dir / "example.xplor"));
}

TEST(BadInput, CycleCountsAtTheEndsOfTheIntegerRangeEndTheRun) {
  const auto dir = qxtest::scratchdir();
  // a limit of 0 cycles, by the keyword or on the command line, is refused
  // before any run: a run has at least one cycle
  const std::string belowone = "Error: The maximum number of cycles must be a positive integer.";
  const struct {
    std::string job;
    std::vector<std::string> args;
  } zero[] = {{examplejob(dir, {{"maxcycles  300", "maxcycles 0"}}), {}},
              {examplejob(dir, {{"maxcycles  300\n", ""}}), {"0"}}};
  for (const auto& c : zero) {
    std::filesystem::remove(dir / "job.qxlog");
    qxtest::writefile(dir / "job.inp", c.job);
    std::vector<std::string> args{(dir / "job.inp").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string screen;
    EXPECT_EQ(qxtest::runquenlorix(args, screen), 1) << screen;
    EXPECT_NE(screen.find(belowone + "\n"), std::string::npos) << screen;
    EXPECT_EQ(qxtest::readfile(dir / "job.qxlog").find("Iteration"), std::string::npos);
  }
  // the least limit runs one cycle and reports it
  JobEnd end = runwhole(dir, examplejob(dir, {{"maxcycles  300", "maxcycles 1"}}));
  EXPECT_FALSE(end.stopped) << end.screen;
  EXPECT_TRUE(end.says("Calculation is finished. No convergence was detected after     1 cycles.")) << end.screen;

  // the largest limit and seed: two converged runs, the second run's seed
  // wrapping around
  end = runwhole(dir, examplejob(dir, {{"maxcycles  300", "maxcycles 2147483647\nrepeatmode 2"},
                                       {"randomseed 3", "randomseed 2147483647"}}));
  EXPECT_FALSE(end.stopped) << end.screen;
  EXPECT_TRUE(end.says("Last run from  2 completed.")) << end.screen;
}

// A relative weak ratio far above 1 (301 entries times 1e7 lies beyond the
// integers) takes the largest amplitude as the threshold: the run goes on
// with every reflection weak. The command file's ratio has its row among
// the run-time commands.
TEST(BadInput, AWeakRatioFarAboveOneRunsWithEveryReflectionWeak) {
  const auto dir = qxtest::scratchdir();
  JobEnd end = runwhole(dir, examplejob(dir, {{"maxcycles  300", "maxcycles 3\nweakratio 1e7"}}));
  EXPECT_FALSE(end.stopped) << end.screen;
  EXPECT_TRUE(end.says("Calculation is finished. No convergence was detected after     3 cycles.")) << end.screen;
  const auto& m = qx::qx_module;
  for (int e = m.mstartf + 1; e <= m.mendf; ++e)
    EXPECT_LE(m.memrefl[static_cast<size_t>(e)].obsamp, m.saveweakrefl[0]) << e;
}

TEST(BadInput, ACompositionOfMoreAtomsThanAnyStructureStops) {
  const auto dir = qxtest::scratchdir();
  JobEnd end = runwhole(dir, smalljob + "composition C2147483647 H2147483647\nfbegin randomstructure 5\n");
  EXPECT_TRUE(end.stopped);
  EXPECT_TRUE(end.says("Error, the composition gives more atoms than a random structure can hold.")) << end.screen;
}
