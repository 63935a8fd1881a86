/*
 * Writes the job's density to M81 files with writezelk and reads it back, checking the bytes word
 * by word along the way. Word 0 onward holds the axis sizes padded with 1 to six, word 6 the
 * points a section, word 7 the number of sections, then start and end fractions, steps, axis order
 * and a modulation flag at word 34. Each record is max(4·points, 140) bytes: the header, one per
 * section of rho divided by capvx, and one with the extremes. Corrupted headers must make the
 * readers stop, and bad destinations must make writezelk stop.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "data/density_file_io.h"
#include "data/m81_file.h"
#include "density_file_fixture.h"

using qx::qx_module;

namespace {

// Word w starts at byte 4·w; the byte order is whatever qx::getint and qx::getreal decode.
int32_t wordint(const std::string& bytes, size_t word) { return qx::getint(reinterpret_cast<const unsigned char*>(&bytes[4 * word])); }
float wordreal(const std::string& bytes, size_t word) { return qx::getreal(reinterpret_cast<const unsigned char*>(&bytes[4 * word])); }

// Writes the job's rho, reads it back into a fresh array and returns it.
std::vector<float> roundtrip(const std::string& file) {
  // The sizes are read back first so that the array is sized from the file, then checked against
  // the job's grid before readzelk fills it.
  qx::writezelk(qx_module.rho, file);
  std::vector<int> n;
  qx::nvoxfromzelk(file, n);
  EXPECT_EQ(n, qx_module.nvox);
  int64_t total = 1;
  for (int ni : n) total *= ni;
  std::vector<float> back(static_cast<size_t>(total));
  qx::readzelk(back, file);
  return back;
}

}  // namespace

TEST(M81File, ThreeDimensionalLayout) {
  densfix::setjob3d({24, 30, 36});
  const auto dir = densfix::scratch();
  const std::string file = (dir / "d.m81").string();
  const std::vector<float> back = roundtrip(file);
  const std::string bytes = densfix::readfile(file);
  // P = 720 points a section, records of 2880 bytes, 36 sections + 2.
  ASSERT_EQ(bytes.size(), 109440u);
  const int32_t sizes[] = {24, 30, 36, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wordint(bytes, i), sizes[i]);
  EXPECT_EQ(wordint(bytes, 6), 720);
  EXPECT_EQ(wordint(bytes, 7), 36);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(wordreal(bytes, 8 + 2 * i), 0.0f);
    // End fraction (n-1)/n, e.g. 23/24 for the first axis; the padded axes 4 to 6 have start and
    // end 0 and step 1.
    EXPECT_FLOAT_EQ(wordreal(bytes, 9 + 2 * i), i < 3 ? (sizes[i] - 1.0f) / sizes[i] : 0.0f);
    EXPECT_FLOAT_EQ(wordreal(bytes, 20 + i), i < 3 ? 1.0f / sizes[i] : 1.0f);
    EXPECT_EQ(wordint(bytes, 26 + i), i + 1);
  }
  EXPECT_EQ(wordint(bytes, 32), 4);
  EXPECT_EQ(wordint(bytes, 33), 1);
  EXPECT_EQ(wordint(bytes, 34), 0);  // no modulation
  // The 35 header words take 140 bytes, and the rest of the 2880-byte first record is spaces.
  EXPECT_EQ(bytes.substr(35 * 4, 2880 - 35 * 4), std::string(2880 - 35 * 4, ' '));
  // Section 2 holds offsets 720..1439; the last record the extremes.
  EXPECT_FLOAT_EQ(wordreal(bytes, 720 + 5), qx_module.rho[5] / qx_module.capvx);
  EXPECT_FLOAT_EQ(wordreal(bytes, 2 * 720 + 3), qx_module.rho[723] / qx_module.capvx);
  const qx::DensityStats st = qx::densitystats(qx_module.rho);
  // Record 37 follows the header (record 0) and the 36 sections (records 1 to 36); its first two
  // words hold max then min, and the rest of it is blank.
  const size_t last = 37 * 720;
  EXPECT_FLOAT_EQ(wordreal(bytes, last), st.max / qx_module.capvx);
  EXPECT_FLOAT_EQ(wordreal(bytes, last + 1), st.min / qx_module.capvx);
  EXPECT_EQ(bytes.substr(4 * last + 8), std::string(2880 - 8, ' '));

  EXPECT_LT(densfix::maxdeviation(back, qx_module.nvox, qx_module.cell.back()), 1e-5);
  EXPECT_EQ(densfix::logtext(), "Electron density written to file " + file + ".\n\n");
}

TEST(M81File, SmallPlaneIsPaddedToTheHeaderLength) {
  densfix::setjob({4, 5}, {6.0f, 7.0f, 100.0f}, 40.0f, 2);
  const auto dir = densfix::scratch();
  const std::string file = (dir / "d2.m81").string();
  const std::vector<float> back = roundtrip(file);
  const std::string bytes = densfix::readfile(file);
  // 4·5 = 20 points make 80 bytes, fewer than the 140-byte header, so every record is stretched to
  // 140: header, one section, extremes.
  ASSERT_EQ(bytes.size(), 3u * 140u);  // header, one section, extremes
  EXPECT_EQ(wordint(bytes, 6), 20);
  EXPECT_EQ(wordint(bytes, 7), 1);
  // A plane pads its third size with 1, so there is a single section.
  EXPECT_EQ(wordint(bytes, 2), 1);
  // Bytes 80 to 139 of the section record are the padding after the 20 values.
  EXPECT_EQ(bytes.substr(140 + 80, 60), std::string(60, ' '));
  EXPECT_LT(densfix::maxdeviation(back, {4, 5}, 40.0f), 1e-5);
}

TEST(M81File, SuperspaceDensityKeepsItsFourthAxis) {
  densfix::setjob({32, 32, 32, 8}, {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f}, 210.0f, 3);
  const auto dir = densfix::scratch();
  const std::string file = (dir / "d4.m81").string();
  const std::vector<float> back = roundtrip(file);
  const std::string bytes = densfix::readfile(file);
  EXPECT_EQ(wordint(bytes, 3), 8);
  // 32 sections of 32·32 points for each of the 8 layers of the fourth axis.
  EXPECT_EQ(wordint(bytes, 7), 256);
  EXPECT_EQ(wordint(bytes, 34), 1);  // modulated
  // Word 15 = 9 + 2·3 is the end of the fourth axis: (8-1)/8.
  EXPECT_FLOAT_EQ(wordreal(bytes, 9 + 6), 7.0f / 8.0f);
  // Section 33 is c = 1 of the fourth axis' second layer: offsets 33 * 1024.
  EXPECT_FLOAT_EQ(wordreal(bytes, 34 * 1024 + 7), qx_module.rho[33 * 1024 + 7] / qx_module.capvx);
  // Records of 1024·4 bytes: header, 256 sections, extremes.
  ASSERT_EQ(bytes.size(), 258u * 4096u);
  EXPECT_LT(densfix::maxdeviation(back, qx_module.nvox, 210.0f), 1e-5);
}

TEST(M81File, WarningsDoNotStopReading) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  const std::string file = (dir / "w.m81").string();
  qx::writezelk(qx_module.rho, file);
  std::string bytes = densfix::readfile(file);
  // Word 10 = 8 + 2·1 is the start along the second axis; 0.25 is not a cell border.
  qx::putreal(reinterpret_cast<unsigned char*>(&bytes[4 * 10]), 0.25f);  // start along b
  qx::putint(reinterpret_cast<unsigned char*>(&bytes[4 * 26]), 2);       // axis order 2, 1, ...
  qx::putint(reinterpret_cast<unsigned char*>(&bytes[4 * 27]), 1);
  densfix::writefile(file, bytes);
  // The log is read and reopened so that the exact comparison below sees only what readzelk
  // writes.
  densfix::logtext();
  qx::closelog();
  qx::openlog(qx::logfile(), true);
  std::vector<float> back(120);
  qx::readzelk(back, file);
  EXPECT_EQ(densfix::logtext(),
            "Warning, the start or end of the grid in the density " + file +
                " along dimension 2does not lie on the borders of the unit cell.\n"
                "Warning, the order of axes in the density" + file + " is not 123...\n");
  // Both warnings are logged, yet the values still come back unchanged.
  EXPECT_LT(densfix::maxdeviation(back, {6, 4, 5}, qx_module.cell.back()), 1e-5);
}

TEST(M81File, BadFilesStopWithTheReadFailure) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  const std::string good = (dir / "good.m81").string();
  qx::writezelk(qx_module.rho, good);
  const std::string bytes = densfix::readfile(good);
  auto patched = [&](size_t word, int32_t value) {
    std::string b = bytes;
    qx::putint(reinterpret_cast<unsigned char*>(&b[4 * word]), value);
    return b;
  };
  // Each case breaks a valid file in one way. With 6·4 = 24 points (96 bytes) each record is 140
  // bytes, so cutting 280 bytes drops the last section and the extremes.
  struct Case {
    const char* what;
    std::string contents;
  } cases[] = {
      {"a section missing", bytes.substr(0, bytes.size() - 2 * 140)},
      {"a header cut short", bytes.substr(0, 100)},
      {"an axis of size 0", patched(1, 0)},
      {"a negative size", patched(0, -6)},
      {"a fourth axis in a 3D job", patched(3, 2)},
      {"points per section that disagree with the sizes", patched(6, 25)},
      {"a section count that disagrees with the sizes", patched(7, 4000000)},
  };
  const std::string file = (dir / "bad.m81").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    densfix::writefile(file, c.contents);
    std::vector<float> back(120);
    // Both readers must stop on every broken file, each with its own log text; nvoxfromzelk adds
    // "Stopping.".
    std::string log = densfix::stoplog([&] { qx::readzelk(back, file); },
                                       "Error during reading of the reference density. Check the log file.");
    EXPECT_NE(log.find("\nRoutine ReadZelk:\nError! Cannot read from the density file.\nInput file: " + file + "\n\n"),
              std::string::npos);
    std::vector<int> n;
    log = densfix::stoplog([&] { qx::nvoxfromzelk(file, n); },
                           "Error during reading of the reference density. Check the log file.");
    EXPECT_NE(log.find("Routine ReadZelk:\nError! Cannot open or read density file!\nInput file: " + file +
                       "\nStopping.\n"),
              std::string::npos);
  }
  // 119 is one short of the 6·4·5 = 120 grid points, which stops with the internal-error message
  // rather than a read failure.
  std::vector<float> wrong(119);
  densfix::stoplog([&] { qx::readzelk(wrong, good); }, "Internal error of the program. Please inform the autor.");
  std::vector<float> any(120);
  const std::string log = densfix::stoplog([&] { qx::readzelk(any, (dir / "none.m81").string()); },
                                           "Error during reading of the reference density. Check the log file.");
  EXPECT_NE(log.find("Error! Cannot open density file for reading!"), std::string::npos);
}

TEST(M81File, FailedWritesAreReported) {
  densfix::setjob3d({6, 4, 5});
  densfix::scratch();
  // /dev/full opens but refuses every write.
  std::string log = densfix::stoplog([] { qx::writezelk(qx_module.rho, "/dev/full"); },
                                     "Error during writing of the density. Check the log file.");
  EXPECT_NE(log.find("\nRoutine WriteZelk:\nError! Cannot write into density file.\nOutput file: /dev/full\n"
                     "Something may have been saved. Stopping.\n\n"),
            std::string::npos);
  log = densfix::stoplog([] { qx::writezelk(qx_module.rho, "/nonexistent-dir/x.m81"); },
                         "Error during writing of the density. Check the log file.");
  EXPECT_NE(log.find("Error! Cannot open density file for writing!"), std::string::npos);
  // A one-dimensional job of 64 points also makes writezelk stop with the writing message.
  densfix::setjob({64}, {5.0f}, 5.0f, 1);
  densfix::stoplog([] { qx::writezelk(qx_module.rho, "/tmp/never.m81"); },
                   "Error during writing of the density. Check the log file.");
}
