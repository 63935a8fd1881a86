/*
 * Tests of the XPLOR density format, and of reading reflections from an XPLOR amplitude grid.
 * Density tests write the job's rho with writexplor and check the text layout line by line. They
 * then read it back through nvoxfromxplor, which reports the grid size, and readxplor, which fills
 * a buffer of that size. foreignmap builds files in another writer's layout to drive the reader's
 * warnings and stops. Reflection tests point input_module.externreflfile at a grid and call
 * readhklfromxplor, directly or through the keyword reader; stops arrive as qx::StopProgram,
 * caught by densfix::stoplog or hklstop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/xplor_map.h"
#include "density_file_fixture.h"
#include "driver/keyword_reader.h"
#include "driver/metric.h"
#include "driver/state/input_module.h"

using qx::qx_module;

namespace {

// Sizes the buffer as the product of the dimensions nvoxfromxplor reports, so readxplor gets one
// value per grid point; mode passes through as given, 0 for densities and 1 where section labels
// go unchecked.
std::vector<float> readback(const std::string& file, int mode = 0) {
  std::vector<int> n;
  qx::nvoxfromxplor(file, n);
  int64_t total = 1;
  for (int ni : n) total *= ni;
  std::vector<float> back(static_cast<size_t>(total));
  qx::readxplor(back, file, mode);
  return back;
}

// An XPLOR file as another program might write it: title lines, the grid
// triples and cell as given, values in fields of width 15, eight a line.
std::string foreignmap(int titles, const std::string& grid, const std::vector<int>& n, const std::vector<int>& labels,
                       const std::vector<float>& values) {
  // Layout: a blank line, the title count with "!NTITLE", the titles, the caller's grid line, a
  // fixed cell, then "ZYX".
  std::string text = "\n" + std::to_string(titles) + " !NTITLE\n";
  for (int t = 0; t < titles; ++t) text += " REMARK title line " + std::to_string(t + 1) + "\n";
  text += grid + "\n  7.50000E+00  8.25000E+00  9.50000E+00  9.00000E+01  1.01500E+02  9.00000E+01\nZYX\n";
  // Points per section; section k takes values[k*m] to values[k*m+m-1]. For n = {3,4,2}, m = 12,
  // written as one line of 8 and one of 4.
  const int m = n[0] * n[1];
  char field[32];
  for (size_t k = 0; k < labels.size(); ++k) {
    text += "       " + std::to_string(labels[k]) + "\n";
    for (int j = 0; j < m; ++j) {
      std::snprintf(field, sizeof field, "%15.7E", values[k * m + j]);
      text += field;
      // Breaks after every eighth field and after the last field of a section, so each section
      // starts its own label line.
      if (j % 8 == 7 || j == m - 1) text += "\n";
    }
  }
  // Ends the data with -9999 and writes no mean and deviation line after it.
  return text + "   -9999\n";
}

}  // namespace

TEST(XplorMap, ThreeDimensionalLayoutAndRoundTrip) {
  densfix::setjob3d({24, 30, 36});
  const auto dir = densfix::scratch();
  const std::string file = (dir / "d.xplor").string();
  qx::writexplor(qx_module.rho, file);
  const std::vector<std::string> l = densfix::lines(densfix::readfile(file));
  // 6 header lines, then 36 sections of one label line plus 24*30 = 720 values at six per line
  // (120 lines), then the -9999 line and the mean and deviation line.
  ASSERT_EQ(l.size(), 6u + 36u * 121u + 2u);
  EXPECT_EQ(l[0], " ");
  EXPECT_EQ(l[1], "      1");
  EXPECT_EQ(l[2], "density file test");
  // Per axis: the count of points, then the first and last index, here covering the whole cell
  // from 0.
  EXPECT_EQ(l[3], "      24       0      23      30       0      29      36       0      35");
  EXPECT_EQ(l[4], "      7.5000      8.2500      9.5000     90.0000    101.5000     90.0000");
  EXPECT_EQ(l[5], "ZYX");
  EXPECT_EQ(l[6], "      0");
  EXPECT_EQ(l[6 + 121], "      1");
  EXPECT_EQ(l[6 + 35 * 121], "     35");
  // 72 characters hold six values in fields of 12.
  EXPECT_EQ(l[6 + 1].size(), 72u);
  EXPECT_EQ(l[l.size() - 2], "-9999");
  // Mean and deviation of the density itself, from the values of the job.
  double sum = 0.0, sq = 0.0;
  // The mean divides by the number of voxels, and so does the deviation, not by n - 1; rho is
  // scaled by capvx first.
  const double n = static_cast<double>(qx_module.nvoxtot);
  for (float v : qx_module.rho) sum += v / qx_module.capvx;
  for (float v : qx_module.rho) sq += std::pow(v / qx_module.capvx - sum / n, 2);
  float mean = 0.0f, sigma = 0.0f;
  // The last line holds the mean and the deviation in two fields of 12 characters.
  ASSERT_EQ(std::sscanf(l.back().c_str(), "%12f%12f", &mean, &sigma), 2);
  EXPECT_NEAR(mean, sum / n, 1e-5);
  EXPECT_NEAR(sigma, std::sqrt(sq / n), 1e-5);

  const std::vector<float> back = readback(file);
  EXPECT_LT(densfix::maxdeviation(back, {24, 30, 36}, qx_module.cell.back(), true), 5e-5);
  EXPECT_EQ(densfix::logtext(), "Electron density written to file " + file + "\n\n");
}

TEST(XplorMap, TwoDimensionsArePaddedToThree) {
  densfix::setjob({4, 5}, {6.0f, 7.0f, 100.0f}, 41.36f, 2);
  const auto dir = densfix::scratch();
  const std::string file = (dir / "d2.xplor").string();
  qx::writexplor(qx_module.rho, file);
  const std::vector<std::string> l = densfix::lines(densfix::readfile(file));
  // The missing third axis is written as one point from 0 to 0.
  EXPECT_EQ(l[3], "       4       0       3       5       0       4       1       0       0");
  // The third length comes out as 10, and the given angle 100 goes to the third angle.
  EXPECT_EQ(l[4], "      6.0000      7.0000     10.0000     90.0000     90.0000    100.0000");
  // 20 values at six per line need 4 lines, after one label line.
  ASSERT_EQ(l.size(), 6u + 1u + 4u + 2u);  // one section of 20 values
  const std::vector<float> back = readback(file);
  EXPECT_LT(densfix::maxdeviation(back, {4, 5}, 41.36f, true), 5e-5);
  EXPECT_EQ(densfix::logtext(), "Electron density written to file " + file + "\n\n");
}

TEST(XplorMap, ForeignLayoutWithShortSections) {
  // Sections of 12 values in lines of 8: the line that used to be sampled
  // for the layout is the next section's number.
  densfix::setjob3d({3, 4, 2});
  const auto dir = densfix::scratch();
  std::vector<float> values(24);
  std::vector<int> x(3);
  for (int off = 0; off < 24; ++off) {
    qx::coordinates(off, x);
    // Each value is the known density at the coordinates of its offset, so the read-back can be
    // compared point by point.
    values[off] = densfix::knowndensity(x, {3, 4, 2});
  }
  const std::string file = (dir / "foreign.xplor").string();
  densfix::writefile(file, foreignmap(3, "       3       2       4       4       0       3       2      -1       0",
                                      {3, 4, 2}, {0, 1}, values));
  // The first axis runs from 2 to 4 and the third from -1 to 0, so both get a warning; the second
  // runs from 0 to 3 and does not.
  const std::vector<float> back = readback(file);
  EXPECT_LT(densfix::maxdeviation(back, {3, 4, 2}, qx_module.cell.back()), 1e-6);
  EXPECT_EQ(densfix::logtext(),
            "Warning, the start or end of the grid in the density along dimension 1does not lie on the borders of the "
            "unit cell.\n"
            "Warning, the start or end of the grid in the density along dimension 3does not lie on the borders of the "
            "unit cell.\n");
  // an end at the last integer is no end of the cell either
  densfix::writefile(file, foreignmap(3, "       3       0       2       4       0       3       2       0  2147483647",
                                      {3, 4, 2}, {0, 1}, values));
  // logtext is read twice; only the text added by this second read is compared.
  const size_t before = densfix::logtext().size();
  readback(file);
  EXPECT_EQ(densfix::logtext().substr(before),
            "Warning, the start or end of the grid in the density along dimension 3does not lie on the borders of the "
            "unit cell.\n");
}

TEST(XplorMap, SectionNumbersAreCheckedForDensitiesOnly) {
  densfix::setjob3d({3, 4, 2});
  const auto dir = densfix::scratch();
  const std::vector<float> values(24, 0.5f);
  const std::string file = (dir / "labels.xplor").string();
  const std::string grid = "       3       0       2       4       0       3       2       0       1";
  densfix::writefile(file, foreignmap(1, grid, {3, 4, 2}, {0, 7}, values));
  // With mode 1 the second section's label 7 is not checked, and the values come back unchanged.
  const std::vector<float> grid1 = readback(file, 1);
  EXPECT_EQ(grid1, values);  // amplitudes as they stand
  std::vector<float> back(24);
  const std::string log = densfix::stoplog([&] { qx::readxplor(back, file, 0); },
                                           "Error during reading of the reference density. Check the log file.");
  EXPECT_NE(log.find("\nError, inconsistency in the density on line   10.\nLabel of the layer nr.   1 is   7.\n\n"),
            std::string::npos);
}

TEST(XplorMap, CellAndZyxWarnings) {
  densfix::setjob3d({3, 4, 2});
  const auto dir = densfix::scratch();
  std::string text = foreignmap(1, "       3       0       2       4       0       3       2       0       1", {3, 4, 2},
                                {0, 1}, std::vector<float>(24, 1.0f));
  // Only the second cell parameter differs, giving a warning for parameter 2. The axis string XYZ
  // is reported padded with blanks, and reading continues.
  text.replace(text.find("8.25000E+00"), 11, "8.35000E+00");
  text.replace(text.find("ZYX"), 3, "XYZ");
  const std::string file = (dir / "warn.xplor").string();
  densfix::writefile(file, text);
  readback(file);
  EXPECT_EQ(densfix::logtext(),
            "Warning, cell parameter number 2 in the density  is different from what is given in the input file.\n"
            "Warning, string ZYX expected on line 6 of the density. Instead found XYZ       \n");
}

TEST(XplorMap, BadFilesStop) {
  densfix::setjob3d({3, 4, 2});
  const auto dir = densfix::scratch();
  const std::string file = (dir / "bad.xplor").string();
  const std::string stop = "Error during reading of the reference density. Check the log file.";
  const std::string good = foreignmap(1, "       3       0       2       4       0       3       2       0       1",
                                      {3, 4, 2}, {0, 1}, std::vector<float>(24, 1.0f));
  struct Case {
    const char* what;
    std::string text;
    // Each case names a stop for nvoxfromxplor (grid) and for readxplor (read); an empty string
    // skips that reader.
    std::string grid;  // expected failure of the grid reader, or empty
    std::string read;  // expected failure of the density reader, or empty
  } cases[] = {
      {"cut in the second section", good.substr(0, good.find("\n       1\n") + 40), "", "at layer    2"},
      {"a value without a number", [&] {
         std::string t = good;
         // Puts a letter inside the first value of the first section.
         t.replace(t.find("1.0000000E+00"), 13, "1.00000x0E+00");
         return t;
       }(), "", "at layer    1"},
      {"no data line", good.substr(0, good.find("\n       0\n") + 10), "", "at layer    0"},
      {"a grid line of two triples", [&] {
         std::string t = good;
         // Drops the third triple, so the cell line is read where the rest of the grid line was
         // expected.
         t.replace(t.find("       2       0       1\n"), 24, "\n");
         return t;
       }(), "Unexpected format of the file " + file + "at line    4", "at layer    0"},
      {"an axis of size 0", [&] {
         std::string t = good;
         t.replace(t.find("       2       0       1\n"), 24, "       0       0       1\n");
         return t;
       }(), "Unexpected format of the file " + file + "at line    4", "at layer    0"},
      {"more points than the file has characters", [&] {
         std::string t = good;
         // 200000 points along the third axis give far more values than the file holds; the grid
         // reader stops first, so the density reader is not run.
         t.replace(t.find("       2       0       1\n"), 24, "  200000       0  199999\n");
         return t;
       }(), "Unexpected format of the file " + file + "at line    4", ""},
      {"no grid line", "\n 1\n title\n", "Unexpected format of the file " + file + "at line    4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    densfix::writefile(file, c.text);
    std::vector<int> n;
    if (!c.grid.empty()) {
      const std::string log = densfix::stoplog([&] { qx::nvoxfromxplor(file, n); }, stop);
      EXPECT_NE(log.find("\nRoutine ReadXPlor:\n" + c.grid + "\n\n"), std::string::npos) << log;
    }
    if (!c.read.empty()) {
      std::vector<float> back(24);
      const std::string log = densfix::stoplog([&] { qx::readxplor(back, file, 0); }, stop);
      EXPECT_NE(log.find("\nRoutine ReadXPlor:\nError reading reference density " + c.read + "\n\n"),
                std::string::npos)
          << log;
    }
  }
  std::vector<float> back(24);
  // A file that does not exist stops readxplor at the open.
  const std::string log = densfix::stoplog([&] { qx::readxplor(back, (dir / "none.xplor").string(), 0); }, stop);
  EXPECT_NE(log.find("Routine ReadXPlor:\nError! Cannot open density file for reading!\nInput file name: "),
            std::string::npos);
}

TEST(XplorMap, FailedWritesAreReported) {
  densfix::setjob3d({6, 4, 5});
  densfix::scratch();
  // Opening /dev/full succeeds, but writes to it fail, which reaches the error after a partial
  // write.
  const std::string log = densfix::stoplog([] { qx::writexplor(qx_module.rho, "/dev/full"); },
                                           "Error during writing of the density. Check the log file.");
  EXPECT_NE(log.find("\nRoutine WriteXPlor:\nError! Cannot write into density file.\nOutput file: /dev/full\n"
                     "Something may have been saved. Stopping.\n\n"),
            std::string::npos);
}

namespace {

// A handler that does nothing, so the keyword reader can pass over any line whose keyword has no
// handler.
void acceptkeyword(int, int&) {}

// Reads a job file through the keyword reader; handlers of keywords not
// built on this branch accept their lines.
void readjob(const std::filesystem::path& file) {
  qx::buildkeywordtable();
  for (qx::KeywordEntry& k : qx::input_module.kwd)
    if (k.handler == nullptr) k.handler = acceptkeyword;
  testing::internal::CaptureStdout();
  std::string stop;
  try {
    // A stop is kept as its message, so a failed expectation can show the captured screen.
    qx::input({file.string()});
  } catch (const qx::StopProgram& e) {
    stop = e.what();
  }
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stop, "") << screen;
  // Closes the log that reading the job opened, so the next scratch folder starts without it.
  qx::closelog();
}

// The stop message of readhklfromxplor, or "(no stop)".
std::string hklstop(int& count) {
  std::string message = "(no stop)";
  ::testing::internal::CaptureStdout();
  try {
    // count is handed through as the caller set it; the callers set it to 0 first.
    qx::readhklfromxplor(count);
  } catch (const qx::StopProgram& e) {
    message = e.what();
  }
  ::testing::internal::GetCapturedStdout();
  return message;
}

}  // namespace

TEST(XplorReflections, AmplitudeGridGivesTheReflections) {
  densfix::setjob3d({3, 4, 2});
  int flag = 0;
  qx::allfromcell(flag);  // the fill measures the resolution, as after fbegin
  const auto dir = densfix::scratch();
  // Grid points along a from index 0: the origin 12.5, then 3.0 and -1.0
  // (absent).
  const std::string grid = (dir / "fobs.xplor").string();
  // Three points along a, index 0 to 2, with one point each along b and c.
  densfix::writefile(grid, foreignmap(1, "       3       0       2       1       0       0       1       0       0",
                                      {3, 1, 1}, {0}, {12.5f, 3.0f, -1.0f}));
  qx::input_module.externreflfile = grid;
  int count = 0;
  // This first call only counts: the origin and (1,0,0), since the negative value is an absent
  // reflection.
  qx::readhklfromxplor(count);
  EXPECT_EQ(count, 2);
  // refl is sized to the count before the second call, which fills the entries in grid order.
  qx_module.refl.assign(2, qx::ReflectionEntry{});
  qx::readhklfromxplor(count);
  EXPECT_EQ(qx_module.refl[0].indices, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(qx_module.refl[0].obsamp, 12.5f);
  EXPECT_EQ(qx_module.refl[1].indices, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(qx_module.refl[1].obsamp, 3.0f);
  EXPECT_EQ(qx_module.refl[1].inputa, 3.0f);
  // The amplitude goes to A; B is zero, so the phase is left as 0.
  EXPECT_EQ(qx_module.refl[1].inputb, 0.0f);
  EXPECT_TRUE(qx_module.hklrho.empty());

  // a grid of absent reflections gives F(000) alone (the set-up of the job
  // stops it)
  densfix::writefile(grid, foreignmap(1, "       3       0       2       1       0       0       1       0       0",
                                      {3, 1, 1}, {0}, {12.5f, -1.0f, -1.0f}));
  count = 0;
  // Only the origin is present here, and readhklfromxplor itself does not stop on that.
  EXPECT_EQ(hklstop(count), "(no stop)");
  EXPECT_EQ(count, 1);
}

// Indices of the amplitude grid beyond 2^24 in magnitude (a start of
// -2^31 would not even have a negative), and amplitudes whose squares
// overflow, stop the job before they are used; an absent reflection may
// hold any negative number.
TEST(XplorReflections, GridsBeyondSinglePrecisionStop) {
  // 16777216 is 2^24.
  const std::string indices = " holds indices of 16777216 or more in magnitude.";
  const std::string amplitude = " holds an amplitude whose square lies beyond single precision.";
  struct Case {
    std::string grid;
    std::vector<int> n;
    float value;
    std::string stop;  // empty: the grid reads, with count entries
    int count = 0;
  } cases[] = {
      {"3 -2147483648 -2147483646 1 0 0 1 0 0", {3, 1, 1}, 2.0f, indices},
      {"3 0 2 1 0 0 3 -16777216 -16777214", {3, 1, 3}, 2.0f, indices},
      {"3 0 2 3 16777214 16777216 1 0 0", {3, 3, 1}, 2.0f, indices},
      {"3 -16777215 -16777213 1 0 0 3 16777213 16777215", {3, 1, 3}, 2.0f, "", 10},  // F(000) not in the grid
      {"3 0 2 1 0 0 1 0 0", {3, 1, 1}, 2.0e19f, amplitude},
      {"3 0 2 1 0 0 1 0 0", {3, 1, 1}, -3.0e38f, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid + " " + std::to_string(c.value));
    densfix::setjob3d({3, 4, 2});
    const auto dir = densfix::scratch();
    const std::string grid = (dir / "fobs.xplor").string();
    std::vector<int> labels(static_cast<size_t>(c.n[2]));
    // One section per point along the third axis, labelled 0, 1 and so on.
    for (int k = 0; k < c.n[2]; ++k) labels[static_cast<size_t>(k)] = k;
    const int points = c.n[0] * c.n[1] * c.n[2];
    std::vector<float> values(static_cast<size_t>(points), 2.0f);
    // Only the last point gets the value under test; every other point is 2.0.
    values.back() = c.value;
    densfix::writefile(grid, foreignmap(1, c.grid, c.n, labels, values));
    qx::input_module.externreflfile = grid;
    int count = 0;
    const std::string message = hklstop(count);
    if (!c.stop.empty())
      EXPECT_EQ(message, "Error, the XPLOR reflection grid " + grid + c.stop);
    else  // F(000) comes first, also when the grid does not hold it; absent ones are left out
      EXPECT_EQ(count, c.count);
  }
}

TEST(XplorReflections, ThroughTheInputFile) {
  qx::resetrunstate();
  qx_module.nvox = {4, 4, 4};  // stands for the grid set-up after the second pass
  const auto dir = densfix::scratch();
  // The log is closed before the job file is read.
  qx::closelog();
  // Indices from -1 along a and from -1 along c: the origin is the point
  // (1, 0, 1) of the grid, and its negative value still gives F(000).
  const std::string grid = (dir / "fobs.xplor").string();
  // Grid order runs a fastest, then b, with the sections along c. The section at c = -1 keeps
  // (-1,0,-1)=5, (0,0,-1)=6 and (-1,1,-1)=7. The section at c = 0 keeps 8, 9, 10 and 11, and its
  // origin holds -3.
  std::vector<float> values = {5.0f, 6.0f, -1.0f, 7.0f, -2.0f, -1.0f,
                               8.0f, -3.0f, 9.0f, 10.0f, 11.0f, -1.0f};
  densfix::writefile(grid, foreignmap(1, "       3      -1       1       2       0       1       2      -1       0",
                                      {3, 2, 2}, {0, 1}, values));
  const auto job = dir / "job.inp";
  // A P1 job whose reflections come through fbegin with dataformat xplor.
  densfix::writefile(job, "outputfile x.xplor\ncell 7.5 8.25 9.5 90 101.5 90\nsymmetry\n x,y,z\nendsymmetry\n"
                          "dataformat xplor\nfbegin " + grid + "\n");
  readjob(job);
  const auto& q = qx_module;
  // Seven positive points plus F(000) make 8 entries, which span startf 0 to endf 7.
  ASSERT_EQ(q.totalf, 8);
  EXPECT_EQ(q.startf, 0);
  EXPECT_EQ(q.endf, 7);
  EXPECT_EQ(q.refl[0].indices, (std::vector<int>{0, 0, 0}));
  // F(000) keeps the negative value of the origin rather than being left out as absent.
  EXPECT_EQ(q.refl[0].obsamp, -3.0f);
  const std::vector<std::vector<int>> expected = {{-1, 0, -1}, {0, 0, -1}, {-1, 1, -1}, {-1, 0, 0},
                                                   {1, 0, 0},   {-1, 1, 0}, {0, 1, 0}};
  const std::vector<float> amplitudes = {5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f};
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(q.refl[k + 1].indices, expected[k]) << k;
    EXPECT_EQ(q.refl[k + 1].obsamp, amplitudes[k]) << k;
    // Each reflection read from the grid is coded as observed.
    EXPECT_EQ(q.refl[k + 1].code, qx::ReflectionCode::observed);
  }
}
