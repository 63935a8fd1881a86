// Job files with values at the edge of what the program can compute: each
// either stops with a message that names the problem or runs to its end,
// never on NaN, overflowed integers or allocations sized by the file.
#include <gtest/gtest.h>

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

using qxtest::examplejob;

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
      {"limits beyond the grid", smalljob + "reslimit 5 6\nfbegin\nendf\n", {noreflections}},
      // a translation beyond the precision of a real is a whole number there
      {"a centering vector far out of the cell", smalljob + "centers\n2147483647/2 0 0\nendcenters\nfbegin\nendf\n",
       {"Error, the centering vectors  1 and  2 are equivalent."}},
      {"a fine division beyond the grid addressing", smalljob + "finevoxel 2000000000 2000000000 2000000000\nfbegin\nendf\n",
       {"Error, the voxel division is too large for the grid addressing."}},
  });
  // 999 kept densities are still a job
  qxtest::JobRun run = qxtest::runjob(smalljob + "bestdensities 999\nfbegin\nendf\n");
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

TEST(BadInput, CycleCountsAtTheEndsOfTheIntegerRangeEndTheRun) {
  const auto dir = qxtest::scratchdir();
  // no cycle limit reached at all: the run ends after its first cycle
  JobEnd end = runwhole(dir, examplejob(dir, {{"maxcycles  300", "maxcycles 0"}}));
  EXPECT_FALSE(end.stopped) << end.screen;
  EXPECT_TRUE(end.says("Calculation is finished. No convergence was detected after     0 cycles.")) << end.screen;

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
