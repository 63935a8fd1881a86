/*
 * Runs whole jobs through qxtest::runjob and checks how reflections get into the run. Inline
 * lines, files in the shelx, m90 and fixed-column layouts, XPLOR grids and random structures are
 * all covered, along with resolution limits, overlap groups and the settings of missing. After
 * each run the tests read the state it left in qx::qx_module and qx::input_module, and what it
 * printed through run.says and run.screen. Refusals are listed as rows for qxtest::expectstops: a
 * name, the job text, and the messages the stop must show. Fixture files come from the
 * QX_TEST_DATA reflections folder or are written per test into fixturedir.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "input_job.h"

namespace {

using qxtest::runjob;

const std::string data = std::string(QX_TEST_DATA) + "/reflections/";
// A cubic cell with a = 10 and identity symmetry only, so sin(theta)/lambda of (h k l) is
// sqrt(h²+k²+l²)/20. Each test appends its own keywords.
const std::string job = "outputfile x.xplor\ncell 10 10 10 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n";

// Both helpers read, by zero-based slot, the state left by the last runjob.
std::vector<int32_t> hkl(int i) { return qx::qx_module.refl[static_cast<size_t>(i)].indices; }
float fobs(int i) { return qx::qx_module.refl[static_cast<size_t>(i)].obsamp; }

TEST(ReflectionFiles, ShelxUpToTheTerminatingLine) {
  auto run = runjob(job + "dataformat shelx\nfbegin " + data + "shelx.hkl\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  // The terminating line ends the reading after four reflections. startf and endf bound the kept
  // slots inclusively, 0 to 3.
  ASSERT_EQ(q.totalf, 4);
  EXPECT_EQ(q.totalallocatedf, 4);
  EXPECT_EQ(q.startf, 0);
  EXPECT_EQ(q.endf, 3);
  EXPECT_EQ(qx::input_module.externrefl, 1);
  EXPECT_EQ(hkl(0), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_FLOAT_EQ(fobs(0), 10.0f);
  EXPECT_FLOAT_EQ(fobs(1), 8.0f);
  // 3I4 runs the indices together: -1, 12, -103
  EXPECT_EQ(hkl(2), (std::vector<int32_t>{-1, 12, -103}));
  // shelx lists intensities, and they are stored as amplitudes, so 1234.56 becomes its square
  // root.
  EXPECT_NEAR(fobs(2), std::sqrt(1234.56f), 1e-4);
  EXPECT_FLOAT_EQ(fobs(3), 0.0f);  // a negative intensity
  // The largest sin(theta)/lambda comes from (-1 12 -103): sqrt(1 + 144 + 10609)/20.
  EXPECT_NEAR(q.maxinputsthl, std::sqrt(1.0f + 144 + 103 * 103) / 20.0f, 1e-5);
  EXPECT_TRUE(run.says("  Reading reflections from file " + data + "shelx.hkl..."));
  EXPECT_TRUE(run.says("  ...successfully finished."));
  EXPECT_TRUE(qx::input_module.dataitempos.empty());  // released after the input
}

TEST(ReflectionFiles, M90BetweenItsDataBlockLines) {
  auto run = runjob(job + "dataformat m90\nfbegin " + data + "layout.m90\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  ASSERT_EQ(qx::qx_module.totalf, 2);
  EXPECT_EQ(hkl(1), (std::vector<int32_t>{2, 0, 0}));
  EXPECT_FLOAT_EQ(fobs(0), 5.0f);
  EXPECT_FLOAT_EQ(fobs(1), 3.0f);
}

// The widths give 4 columns to each index, then 8 to amplitude, 7 to phase and 3 to group. The
// quotes keep the leading space of the end line " 999".
TEST(ReflectionFiles, FixedColumnsWithQuotedEndLine) {
  auto run = runjob(job +
                    "dataformat amplitude phase group\n"
                    "dataitemwidths 4 8 7 3\n"
                    "reflendline \" 999\"\n"
                    "fbegin " + data + "fixed.m91\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  ASSERT_EQ(q.totalf, 3);
  const auto& r = q.refl;
  EXPECT_NEAR(r[0].inputa, 0.0f, 1e-4);  // phase 0.25 cycles
  EXPECT_NEAR(r[0].inputb, -100.0f, 1e-4);
  EXPECT_EQ(r[0].code, qx::ReflectionCode::knownphase);
  EXPECT_EQ(r[0].group, 1);
  EXPECT_FLOAT_EQ(r[1].inputa, 50.0f);   // unknown phase
  EXPECT_EQ(r[1].code, qx::ReflectionCode::observed);
  EXPECT_EQ(r[1].group, 0);              // blank group column
  EXPECT_NEAR(r[2].inputa, -25.0f, 1e-4);
  EXPECT_EQ(r[2].group, 2);
  EXPECT_EQ(q.ngroups, 2);
  EXPECT_EQ(q.haveab, 1);
}

// Because widths are given, the run builds overlap groups after reading. (1 0 0) and (0 1 0) share
// one angle and form group 1. (2 0 0) keeps group 0, and its width 0.3 is taken from the line
// before.
TEST(ReflectionFiles, InlineWithWidthsGivesOverlapGroups) {
  // a = 10: (1 0 0) and (0 1 0) at one angle, (2 0 0) at twice it
  auto run = runjob(job +
                    "dataformat intensity fwhm\n"
                    "fbegin\n1 0 0 4 0.3\n2 0 0 9\n0 1 0 16 0.3\nendf\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  ASSERT_EQ(q.totalf, 3);
  EXPECT_EQ(q.havefwhm, 1);
  // sorted by 2 theta, the two equal angles first in their input order
  EXPECT_EQ(hkl(0), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(hkl(1), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(q.refl[0].group, 1);
  EXPECT_EQ(q.refl[1].group, 1);
  EXPECT_EQ(q.refl[2].group, 0);
  EXPECT_EQ(q.ngroups, 1);
}

TEST(ReflectionFiles, ResolutionAndMissingSettings) {
  // reslimit 2.0 4.0 in d becomes 0.125 to 0.25. (1 0 0) at 0.05 is read and counted in
  // totalallocatedf but not kept. "missing bound 1.5 3.0" gives a limit of 1/(2·1.5) = 1/3 and a
  // factor of 3.
  auto run = runjob(job +
                    "resunits d\nreslimit 2.0 4.0\nmissing bound 1.5 3.0\n"
                    "dataformat amplitude\n"
                    "fbegin\n1 0 0 1\n3 0 0 2\n4 0 0 3\n5 0 0 4\nendf\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  const auto& q = qx::qx_module;
  // 0.125 <= sin(theta)/lambda <= 0.25: (3 0 0), (4 0 0), (5 0 0)
  EXPECT_FLOAT_EQ(q.reflsthlmin, 0.125f);
  EXPECT_FLOAT_EQ(q.reflsthlmax, 0.25f);
  EXPECT_EQ(q.totalallocatedf, 4);
  EXPECT_EQ(q.totalf, 3);
  EXPECT_EQ(hkl(0), (std::vector<int32_t>{3, 0, 0}));
  EXPECT_EQ(q.missingmode, qx::MissingMode::bound);
  EXPECT_FLOAT_EQ(q.fillmissingsthl, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(q.missingbndfactor, 3.0f);

  // F(000) and one reflection within the limit are a job
  run = runjob(job + "resunits d\nreslimit 9\ndataformat amplitude\nfbegin\n0 0 0 9\n1 0 0 1\n2 0 0 2\nendf\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.totalf, 2);
  EXPECT_EQ(hkl(1), (std::vector<int32_t>{1, 0, 0}));

  // without missing: its limit falls to the largest sin(theta)/lambda read,
  // and the mode is float without normalisation
  run = runjob(job + "dataformat amplitude\nfbegin\n1 0 0 1\n2 0 0 2\nendf\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_FLOAT_EQ(qx::qx_module.fillmissingsthl, 0.1f);
  EXPECT_EQ(qx::qx_module.missingmode, qx::MissingMode::floating);
}

TEST(ReflectionFiles, RandomStructure) {
  // The seed is stored as given, and the reflections come from the set-up instead of any data.
  auto run = runjob(job + "fbegin randomstructure 4711\n");
  ASSERT_FALSE(run.stopped) << run.screen;
  EXPECT_EQ(qx::qx_module.generaterandom, 1);
  EXPECT_EQ(qx::qx_module.randstructureseed, 4711);
  EXPECT_GT(qx::qx_module.totalf, 0);  // the set-up lists the grid positions
  EXPECT_EQ(qx::qx_module.metricdone, 1);
}

// Files beside the jobs of a test, in a folder that runjob leaves alone.
std::filesystem::path fixturedir() {
  // The folder is named after the current test, so the fixtures of different tests never share a
  // file. create_directories makes repeated calls harmless.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::path(::testing::TempDir()) / (std::string("qx_files_") + info->name());
  std::filesystem::create_directories(dir);
  return dir;
}

std::string amplitudegrid(const std::string& name, int first, const std::vector<float>& values) {
  // The grid is written through qxtest into fixturedir. first is the h of the first value, and the
  // path comes back as a string for the job text.
  return qxtest::amplitudegrid(fixturedir() / name, first, values);
}

// Whatever brings the reflections, a job that iterates, synthesises or
// analyses a density stops before its runs when nothing besides F(000) is
// left, in the words of the cause; comparing stored densities needs none.
TEST(ReflectionFiles, AJobLeftWithF000AloneStops) {
  auto limits = [](int n) {
    return "Error, all " + std::to_string(n) +
           " reflections other than F(000) lie outside the resolution limits (reslimit); only F(000) is left to "
           "work with.";
  };
  auto nothing = [](const std::string& source) {
    return "Error, " + source + " holds no reflection other than F(000); only F(000) is left to work with.";
  };
  const std::string f000 = "dataformat amplitude\nfbegin\n0 0 0 62.0\nendf\n";
  const std::string file = (fixturedir() / "f000.hkl").string();
  qxtest::writefile(file, "0 0 0 62.0\n");
  const std::string m91 = (fixturedir() / "f000.m91").string();
  qxtest::writefile(m91, "   0   0   0   3844.0\n 999\n");
  // The -1 entries are not taken as reflections, so this grid yields F(000) alone.
  const std::string absent = amplitudegrid("absent.xplor", 0, {12.5f, -1.0f, -1.0f});
  // a = 10: (h 0 0) at sin(theta)/lambda 0.05 h
  const std::string grid = amplitudegrid("grid.xplor", 0, {12.5f, 3.0f, 2.0f, 1.0f});
  // on 8 x 8 x 8 voxels a job without data lists h = 0..3 and k, l = -3..3:
  // 4 x 7 x 7 positions, F(000) among them
  const std::string nodata = "voxel 8 8 8\ncomposition C6 O2\nreslimit 0.04\n";
  // The rows show that the message names its source: the input file for inline data, or the
  // reflection file by path. Whether the limits or the data left only F(000) picks which of the
  // two messages applies.
  qxtest::expectstops({
      {"inline data", job + f000, {nothing("the input file")}},
      {"a reflection file", job + "dataformat amplitude\nfbegin " + file + "\n", {nothing("the reflection file " + file)}},
      {"the m91 layout", job + "dataformat m91\nfbegin " + m91 + "\n", {nothing("the reflection file " + m91)}},
      {"an XPLOR grid", job + "dataformat xplor\nfbegin " + absent + "\n", {nothing("the reflection file " + absent)}},
      {"a Fourier synthesis", "perform fourier\n" + job + f000, {nothing("the input file")}},
      {"inline data beyond a limit", job + "reslimit 0.04\nfbegin\n0 0 0 9\n1 0 0 1\n2 0 0 2\nendf\n", {limits(2)}},
      {"inline data beyond a limit in A", job + "resunits d\nreslimit 12.5\nfbegin\n1 0 0 1\n0 0 0 9\nendf\n",
       {limits(1)}},
      {"an XPLOR grid beyond a limit", job + "reslimit 0.04\ndataformat xplor\nfbegin " + grid + "\n", {limits(3)}},
      {"an XPLOR grid beyond a limit in A", job + "resunits d\nreslimit 12.5\ndataformat xplor\nfbegin " + grid + "\n",
       {limits(3)}},
      {"a random structure beyond a limit", job + nodata + "fbegin randomstructure 5\n", {limits(4 * 7 * 7 - 1)}},
      {"the model of a symmetry job beyond a limit", "perform symmetry\nmodelfile m.xplor\n" + job + nodata,
       {limits(4 * 7 * 7 - 1)}},
      // along 3 voxels only index 0 stays off the half-way plane
      {"a division too coarse", job + "voxel 3 3 3\nfbegin randomstructure\n",
       {"Error, no position of the voxel division other than F(000) can hold a reflection; only F(000) is left to "
        "work with.",
        "Please use a finer voxel division."}},
  });
  // Comparing stored densities needs no reflections, so perform clusters runs with F(000) alone.
  qxtest::JobRun run = runjob("perform clusters\n" + job + f000);
  EXPECT_FALSE(run.stopped) << run.screen;
}

// The limits act on an XPLOR grid as on every reflection input; F(000)
// stays, as a grid always gives it.
TEST(ReflectionFiles, ResolutionLimitsActOnTheXplorGrid) {
  // a = 10: (h 0 0) at sin(theta)/lambda 0.05 |h|, from h = -1 on
  const std::string grid = amplitudegrid("grid.xplor", -1, {4.0f, 12.5f, 3.0f, 2.0f, 1.0f});
  struct Case {
    const char* limits;
    std::vector<int> kept;  // h of the reflections after F(000)
  } cases[] = {
      {"", {-1, 1, 2, 3}},
      {"reslimit 0.12\n", {-1, 1, 2}},
      {"resunits d\nreslimit 2.0 4.0\n", {3}},  // 0.125 .. 0.25
  };
  for (const Case& c : cases) {
    auto run = runjob(job + c.limits + "dataformat xplor\nfbegin " + grid + "\n");
    ASSERT_FALSE(run.stopped) << c.limits << run.screen;
    const auto& q = qx::qx_module;
    // All five grid values are allocated whatever the limits. Of them, F(000) and the kept h
    // remain in slot order.
    EXPECT_EQ(q.totalallocatedf, 5) << c.limits;
    ASSERT_EQ(q.totalf, static_cast<int>(c.kept.size()) + 1) << c.limits;
    EXPECT_EQ(q.endf, q.totalf - 1);
    EXPECT_EQ(hkl(0), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_FLOAT_EQ(fobs(0), 12.5f);
    for (size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(hkl(static_cast<int>(i) + 1), (std::vector<int32_t>{c.kept[i], 0, 0})) << c.limits;
  }
}

TEST(ReflectionFiles, InputErrors) {
  // (1 0 0) already lies at 0.05, above 0.01. An amplitude of 2e19 squares to 4e38, past the
  // single-precision maximum of about 3.4e38. With a = 0.3 Å and lambda 0.71, sin theta of (1 0 0)
  // is 0.71/0.6 ≈ 1.18.
  qxtest::expectstops({
      {"every reflection outside the limits", job + "reslimit 0.01\nfbegin\n1 0 0 1 0\n2 0 0 1 0\nendf\n",
       {"Error, all 2 reflections lie outside the resolution limits (reslimit); no reflection is left to work with.",
        "Error reading keyword fbegin."}},
      {"a file that is no XPLOR grid", job + "dataformat xplor\nfbegin " + data + "shelx.hkl\n",
       {"Error during reading of the reference density. Check the log file."}},
      {"no such file", job + "fbegin " + data + "nosuchfile.hkl\n",
       {"Error opening file " + data + "nosuchfile.hkl. Make sure the file exists and check the access rights!"}},
      // a file named for the data that holds none: the job would run on zeros
      {"an empty reflection file", job + "fbegin /dev/null\n",
       {"Error, the reflection file /dev/null holds no reflections.", "Error reading keyword fbegin."}},
      {"start line not found", job + "dataformat shelx\nreflstartline START\nfbegin " + data + "shelx.hkl\n",
       {"Error - the starting line \"START\" not found in the reflection file!", "Error reading keyword fbegin."}},
      {"no endf", job + "fbegin\n1 0 0 1 0\n", {"Preliminary end of file. No keyword endf found."}},
      {"a bad reflection line", job + "dataformat intensity group\nfbegin\n1 0 0 1 1\n2 0 0 1 -2\nendf\n",
       {"Error reading the component group of the reflection number     2", "Lately reading: 2 0 0 1 -2",
        "Error reading keyword fbegin."}},
      // the lines after a bad one are still reflections, never keywords
      {"a keyword line after a bad reflection line", job + "fbegin\n1 0 0 x\nrealdimension 0\nendf\n",
       {"Error reading  reflection number     1", "Error reading keyword fbegin.",
        "There were  1 errors in the input file."}},
      // intensities are squared amplitudes: an amplitude of 2e19 has none in single precision
      {"an amplitude whose square overflows",
       job + "dataformat amplitude\nfbegin\n1 0 0 3.0\n2 0 0 20000000000000000000.0\nendf\n",
       {"Error reading the amplitude of the reflection number     2",
        "The square of the amplitude lies beyond single precision.", "Lately reading: 2 0 0 20000000000000000000.0"}},
      {"A and B whose amplitude overflows", job + "dataformat a b\nfbegin\n1 0 0 20000000000000000000.0 1.0\nendf\n",
       {"Error reading the amplitude of the reflection number     1",
        "The square of the amplitude lies beyond single precision."}},
      {"a short line", job + "dataformat intensity\nfbegin\n1 0 0\nendf\n",
       {"Error reading the component intensity of the reflection number     1"}},
      {"widths run out", job + "dataformat intensity phase\ndataitemwidths 4 8\nfbegin\nendf\n",
       {"Error - less items in keyword dataitemwidths than in dataformat"}},
      {"a width that is no number", job + "dataformat intensity\ndataitemwidths 4 eight\nfbegin\nendf\n",
       {"Error - the widths in keyword dataitemwidths must be positive integers, found \"eight\"."}},
      {"dataformat rules", job + "dataformat a phase\nfbegin\nendf\n",
       {"Dataformat: items a and phase are not compatible.", "Error reading keyword dataformat."}},
      {"reflectionlist", job + "reflectionlist all\nfbegin\nendf\n",
       {"Error: The aprameter of the keyword reflectionlist must be unique or general!"}},
      {"resunits", job + "resunits angstrom\nfbegin\nendf\n",
       {"Error: the value of keyword resunits can be only d or sthl."}},
      {"old reslimit", job + "reslimit d 1.0\nfbegin\nendf\n",
       {"Error: obsolete syntax for reslimit. Use keyword resunits to define d/sthl."}},
      {"missing", job + "missing extrapolate\nfbegin\nendf\n",
       {"Error: The first value of the keyword missing must be zero, float, bound, boundsum or extrapolate!"}},
      // with the default wavelength 0.71 and a = 0.3 A, sin(theta) of (1 0 0) is 1.18
      {"s lambda above one", "outputfile x\ncell 0.3 10 10 90 90 90\nsymmetry\nx,y,z\nendsymmetry\n"
                             "dataformat intensity fwhm\nfbegin\n0 1 0 1 0.3\n1 0 0 1 0.3\nendf\n",
       {"Error, the reflection 1 0 0 lies beyond the reach of the wavelength 0.7100 (sin(theta) above 1): no "
        "diffraction angle for the overlap groups of keyword fwhm."}},
  });
}

}  // namespace
