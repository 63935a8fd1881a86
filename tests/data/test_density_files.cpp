/*
 * Tests that write density maps, symmetry files and reflection lists through writerho, and read
 * maps back with readrho and nvoxfromfile. writerho chooses a writer from the format word and
 * resolves the output name against files already on disk, following rewriteoutput. Each test first
 * sets a job with densfix::setjob3d or setjob, which leaves qx_module with the density, grid and
 * cell the writers use. It then enters a scratch directory with InScratch, so relative names land
 * there. Calls expected to stop the job run inside densfix::stoplog, which checks the stop message
 * and returns the log; trywriterho reports a failure as false instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/density_files.h"
#include "density_file_fixture.h"
#include "density_group_fixture.h"

using qx::qx_module;
namespace fs = std::filesystem;

using densfix::InScratch;

// With rewriteoutput 0 an existing requested file is kept, and the density goes to qxrhoNN with
// the format's extension, NN being the lowest free number from 00. name is taken by reference and
// comes back holding the name actually written.
TEST(DensityFiles, ExistingOutputGoesToTheFirstFreeFallbackName) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  InScratch here(dir);
  qx_module.rewriteoutput = 0;
  densfix::writefile("out.xplor", "keep me");
  std::string name = "out.xplor";
  qx::writerho(qx_module.rho, name, "xplor");
  EXPECT_EQ(name, "qxrho00.xplor");
  EXPECT_EQ(densfix::readfile("out.xplor"), "keep me");
  std::vector<float> back(120);
  qx::readrho(back, name, "xplor");
  // qx_module.cell.back() is passed as the cell volume that the readers scale by, so the round
  // trip is compared in the units readrho returns.
  EXPECT_LT(densfix::maxdeviation(back, {6, 4, 5}, qx_module.cell.back(), true), 5e-5);
  // The xplor writer's closing line has no full stop, while the zelk writer's (checked further
  // down) has one; the log is compared character for character.
  EXPECT_EQ(densfix::logtext(),
            "Warning, the requested output file out.xplor exists.\n"
            "Rewriting of the output files is disabled.\n"
            "The density will be written to the file qxrho00.xplor.\n"
            "Electron density written to file qxrho00.xplor\n\n");
  // The next free number, in the format's own extension.
  name = "out.xplor";
  // out.xplor still exists and qxrho00.xplor is now taken as well, so the search moves on to 01.
  qx::writerho(qx_module.rho, name, "xplor");
  EXPECT_EQ(name, "qxrho01.xplor");
  densfix::writefile("out.m81", "keep me");
  name = "out.m81";
  // Format word zelk writes the .m81 extension, and numbering is counted per extension: qxrho00 is
  // taken only as .xplor, so .m81 starts again at 00.
  qx::writerho(qx_module.rho, name, "zelk");
  EXPECT_EQ(name, "qxrho00.m81");
  // A requested name that is free is used as it is.
  name = "new.ccp4";
  qx::writerho(qx_module.rho, name, "ccp4");
  EXPECT_EQ(name, "new.ccp4");
  // The ccp4 size is pinned exactly for the 6x4x5 grid, so any change to the header layout or the
  // stored value type fails here.
  EXPECT_EQ(fs::file_size("new.ccp4"), 1032u * 2u);
}

// All hundred fallback names, qxrho00 through qxrho99, exist, so writerho stops with the full
// report, overwrites nothing and leaves name as requested.
TEST(DensityFiles, AllFallbackNamesTaken) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  InScratch here(dir);
  qx_module.rewriteoutput = 0;
  densfix::writefile("out.ccp4", "keep me");
  // Numbers below 10 get a leading zero to match the two-digit names the writer tries.
  for (int k = 0; k <= 99; ++k) densfix::writefile("qxrho" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ccp4", "x");
  std::string name = "out.ccp4";
  const std::string log = densfix::stoplog([&] { qx::writerho(qx_module.rho, name, "ccp4"); },
                                           "Error during writing of the density. Check the log file.");
  EXPECT_EQ(log,
            "Error, the requested output file out.ccp4 exists.\n"
            "All files qxrho00.ccp4 through qxrho99.ccp4 exist too.\n"
            "Cannot write the output density. Please change the output file, delete some of the files,\n"
            "or use setting rewriteoutput yes to rewrite existing output files.\n"
            "Error during writing of the density. Check the log file.\n");
  EXPECT_EQ(densfix::readfile("out.ccp4"), "keep me");
  // A name from the middle of the range still holds its own content, so no fallback file was
  // touched.
  EXPECT_EQ(densfix::readfile("qxrho57.ccp4"), "x");
  EXPECT_EQ(name, "out.ccp4");
}

// rewriteoutput is not set here; as setjob3d leaves the job, rewriting is on, so the old file is
// replaced in place and only the written message is logged.
TEST(DensityFiles, RewritingReplacesWithoutAMessage) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  InScratch here(dir);
  densfix::writefile("out.m81", "old");
  std::string name = "out.m81";
  qx::writerho(qx_module.rho, name, "zelk");
  EXPECT_EQ(name, "out.m81");
  // 980 bytes for the 120-point grid; the three bytes of old content do not add to it.
  EXPECT_EQ(fs::file_size("out.m81"), 7u * 140u);
  EXPECT_EQ(densfix::logtext(), "Electron density written to file out.m81.\n\n");
}

// Each of the three formats that has both a reader and a writer must round-trip its grid size and
// its values.
TEST(DensityFiles, DispatchByFormatWord) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  InScratch here(dir);
  for (const char* format : {"zelk", "xplor", "ccp4"}) {
    SCOPED_TRACE(format);
    // densityextension returns the extension with its dot, for example d.m81 for zelk.
    std::string name = std::string("d") + qx::densityextension(format);
    qx::writerho(qx_module.rho, name, format);
    // Starting from 1,1,1 means a reader that set nothing cannot pass the check below.
    std::vector<int> n{1, 1, 1};
    qx::nvoxfromfile(name, format, n);
    ASSERT_EQ(n, (std::vector<int>{6, 4, 5}));
    std::vector<float> back(120);
    qx::readrho(back, name, format);
    EXPECT_LT(densfix::maxdeviation(back, n, qx_module.cell.back(), true), 5e-5);
  }
  EXPECT_EQ(qx::densityextension("shelxsym"), ".ins");
  EXPECT_EQ(qx::densityextension("m80"), ".m80");
  // cif has no extension; the empty string is returned.
  EXPECT_EQ(qx::densityextension("cif"), "");
  // Formats without a reader leave the grid alone; cif takes the job's.
  std::vector<int> n{2, 2, 2};
  // m80 has no reader, so n keeps its 2,2,2.
  qx::nvoxfromfile("d.m80", "m80", n);
  EXPECT_EQ(n, (std::vector<int>{2, 2, 2}));
  // cif reads nothing from the file and takes the job's grid, 6,4,5.
  qx::nvoxfromfile("s.cif", "cif", n);
  EXPECT_EQ(n, (std::vector<int>{6, 4, 5}));
  std::string none = "nothing.xplor";
  // The format word none writes nothing, even though a name is given.
  qx::writerho(qx_module.rho, none, "none");
  EXPECT_FALSE(fs::exists("nothing.xplor"));

  std::string name = "d.xplor";
  std::vector<float> back(120);
  // An unknown format word stops the writer with a logged report.
  std::string log = densfix::stoplog([&] { qx::writerho(qx_module.rho, name, "pdb"); },
                                     "Error during writing of the density. Check the log file.");
  EXPECT_NE(log.find("\nError, pdb is not a known density format.\n\n"), std::string::npos);
  // Format words are matched case-sensitively: XPLOR stops where xplor reads, and mrc is unknown
  // to nvoxfromfile.
  densfix::stoplog([&] { qx::readrho(back, name, "XPLOR"); }, "Error during reading of the density. Check the log file.");
  densfix::stoplog([&] { qx::nvoxfromfile(name, "mrc", n); }, "Error during reading of the density. Check the log file.");
}

// A value that the file holds as a float but that overflows once it is
// multiplied by the voxel volume: on a grid of one point the voxel is the
// whole cell. Each reader stops instead of handing on an infinite density.
TEST(DensityFiles, ValuesThatOverflowWithTheVoxelVolumeStop) {
  // On a one-point grid the voxel volume equals the cell volume.
  densfix::setjob3d({1, 1, 1});
  const auto dir = densfix::scratch();
  InScratch here(dir);
  auto& q = qx_module;
  // 3.0e38 times a volume above 2 exceeds the float maximum of about 3.4e38, so the case below
  // overflows on every reader.
  ASSERT_GT(q.cell.back(), 2.0f);
  q.capvx = 1.0f;  // the writers then store the array's values as they are
  struct Case {
    const char* format;
    const char* routine;
  } cases[] = {{"zelk", "Routine ReadZelk:"}, {"xplor", "Routine ReadXPlor:"}, {"ccp4", "Routine ReadCCP4:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string name = std::string("big") + qx::densityextension(c.format);
    q.rho[0] = 3.0e38f;
    qx::writerho(q.rho, name, c.format);
    std::vector<float> back(1);
    const std::string log = densfix::stoplog([&] { qx::readrho(back, name, c.format); },
                                             "Error during reading of the reference density. Check the log file.");
    // Each reader logs its own routine name before stopping, so the log shows which reader caught
    // the overflow.
    EXPECT_NE(log.find(std::string("\n") + c.routine + "\n"), std::string::npos) << log;
    // the same file with a value of ordinary size reads
    q.rho[0] = 0.25f;
    qx::writerho(q.rho, name, c.format);
    qx::readrho(back, name, c.format);
    // 0.25 comes back multiplied by the cell volume; the tolerance scales with the volume too.
    EXPECT_NEAR(back[0], 0.25f * q.cell.back(), 1e-3f * q.cell.back());
  }
}

// A job with four grid dimensions: asking for shelxsym prints a message on screen and in the log
// and writes no file; each message is compared exactly as it stands.
TEST(DensityFiles, ShelxOutputNeedsThreeDimensions) {
  densfix::setjob({8, 6, 4, 4}, {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f}, 210.0f, 3);
  const auto dir = densfix::scratch();
  InScratch here(dir);
  qx_module.rewriteoutput = 0;
  std::string name = "sym.ins";
  testing::internal::CaptureStdout();
  qx::writerho(qx_module.rho, name, "shelxsym");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sorry, shelx-like symmerty file is available only for 3D problems.\n");
  EXPECT_FALSE(fs::exists("sym.ins"));
  EXPECT_EQ(densfix::logtext(), "Sorry, shelx-like symmetry file is available only for 3D problems.\n");
}

using densfix::entry;

// m80 writes one line per reflection: the indices, a 1, the entry's third value three times, its
// fourth value, its fifth value with the sign changed, then eight zeros. For example, entry
// (1,0,0) with 5, 3, 4 gives 5, 5, 5, 3, -4.
TEST(M80File, WorkingListOrAveragedInputReflections) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  auto& q = qx_module;
  q.memrefl = {entry({0, 0, 0}, 0, 100.0f, 100.0f, 0.0f), entry({1, 0, 0}, 2, 5.0f, 3.0f, 4.0f),
               entry({0, 1, -1}, 40, 2.5f, -1.5f, -2.0f)};
  q.mstartf = 0;
  q.mendf = 2;
  q.refl = {entry({9, 9, 9}, 0, 1.0f, 1.0f, 0.0f), entry({2, 1, 0}, 12, 6.0f, 0.0f, -6.0f),
            entry({1, -1, 3}, -20, 1.25f, 1.25f, 0.0f)};
  q.startf = 0;
  q.endf = 2;
  const std::string file = (dir / "f.m80").string();

  q.averagesym = 0;
  std::string name = file;
  qx::writerho(q.rho, name, "m80");
  std::vector<std::string> l = densfix::lines(densfix::readfile(file));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], "   1   0   0   1 0.50000E+01 0.50000E+01 0.50000E+01 0.30000E+01-0.40000E+01 0.00000E+00 0.00000E+00"
                  " 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00");
  EXPECT_EQ(l[2].substr(0, 76), "   0   1  -1   1 0.25000E+01 0.25000E+01 0.25000E+01-0.15000E+01 0.20000E+01");

  // Averaged over the symmetry: F(000), then the input reflections that do
  // not stand at position 0.
  q.averagesym = 1;
  // With averagesym 1 the lines come from refl. The entry (9,9,9), which has 0 in its second
  // field, is not written, and F(000) carries 100, the working list's value, not the input's 1.
  qx::writerho(q.rho, name, "m80");
  l = densfix::lines(densfix::readfile(file));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "   0   0   0   1 0.10000E+03 0.10000E+03 0.10000E+03 0.10000E+03 0.00000E+00 0.00000E+00 0.00000E+00"
                  " 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00");
  EXPECT_EQ(l[1].substr(0, 76), "   2   1   0   1 0.60000E+01 0.60000E+01 0.60000E+01 0.00000E+00 0.60000E+01");
  EXPECT_EQ(l[2].substr(0, 16), "   1  -1   3   1");

  // One modulation vector: five integers.
  densfix::setjob({6, 4, 5, 3}, {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f}, 210.0f, 3);
  densfix::scratch();
  qx_module.averagesym = 0;
  qx_module.memrefl = {entry({0, 0, 0, 0}, 0, 7.0f, 7.0f, 0.0f), entry({1, 2, 3, -1}, 2, 1.0f, 1.0f, 0.0f)};
  qx_module.mendf = 1;
  qx::writem80(file);
  l = densfix::lines(densfix::readfile(file));
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].substr(0, 32), "   1   2   3  -1   1 0.10000E+01");

  // /dev/full opens but refuses writes, so the writer's write-error path is taken.
  const std::string log = densfix::stoplog([] { qx::writem80("/dev/full"); },
                                           "Error during writing of the density. Check the log file.");
  EXPECT_NE(log.find("\nRoutine Writem80:\nError! Cannot write into the file.\nFile name: /dev/full\n"),
            std::string::npos);
}

namespace {

// A case gives either a Hall symbol or explicit operations with centering vectors. latt and symm
// are the LATT and SYMM lines expected, and nonstandard marks a centering that SHELX cannot name,
// which also expects a screen warning.
struct ShelxCase {
  const char* what;
  std::string hall;                  // or, when empty, typed operations
  std::vector<std::string> ops;
  std::vector<std::string> centers;
  std::string latt;
  std::vector<std::string> symm;
  bool nonstandard = false;
};

// The LATT number gives the centering (1 P, 2 I, 3 R, 7 C) and its sign whether the group is
// centrosymmetric. SYMM omits the identity and the operations produced by inversion or centering:
// P21/c has four operations but one SYMM line. An inversion off the origin, or a centering with no
// letter, is written out as a SYMM line instead.
std::vector<ShelxCase> shelxcases() {
  return {
      {"P-1", "-P 1", {}, {}, "LATT  1", {}},
      {"P21/c", "-P 2ybc", {}, {}, "LATT  1", {"SYMM -x,1/2+y,1/2-z"}},
      {"C2/c", "-C 2yc", {}, {}, "LATT  7", {"SYMM -x,y,1/2-z"}},
      {"R-3 obverse", "-R 3", {}, {}, "LATT  3", {"SYMM -y,x-y,z", "SYMM -x+y,-x,z"}},
      {"I222", "I 2 2", {}, {}, "LATT -2", {"SYMM -x,-y,z", "SYMM x,-y,-z", "SYMM -x,y,-z"}},
      {"inversion off the origin", "", {"x,y,z", "-x+1/2,-y,-z"}, {}, "LATT -1", {"SYMM 1/2-x,-y,-z"}},
      {"centering SHELX cannot name", "", {"x,y,z", "-x,-y,-z"}, {"0 1/2 0"}, "LATT  1", {"SYMM x,1/2+y,z"}, true},
  };
}

// A Hall symbol, when present, takes precedence over the operation list.
void setshelxgroup(const ShelxCase& c) {
  if (!c.hall.empty()) {
    densfix::setgrouphall(c.hall);
  } else {
    densfix::setgroupops(c.ops, c.centers);
  }
}

}  // namespace

// sgsymbol only reaches the TITL line. The CELL line shows the cell setjob3d leaves, with a
// wavelength of 0.71073.
TEST(ShelxFile, LatticeAndOperations) {
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  qx_module.sgsymbol = "P 1 21/c 1";
  for (const ShelxCase& c : shelxcases()) {
    SCOPED_TRACE(c.what);
    setshelxgroup(c);
    // The same file is rewritten for each case.
    std::string name = (dir / "g.ins").string();
    testing::internal::CaptureStdout();
    qx::writerho(qx_module.rho, name, "shelxsym");
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(screen, c.nonstandard ? "Sorry, SHELX format allows only the standard centerings P, I, F, A, B, C or  R "
                                      "obverse.\nYour centering is none of them. The lattice will be set to P.\n"
                                    : "");
    const std::vector<std::string> l = densfix::lines(densfix::readfile(name));
    // Four fixed lines, TITL, CELL, LATT and END, plus one line per SYMM.
    ASSERT_EQ(l.size(), 4u + c.symm.size());
    EXPECT_EQ(l[0], "TITL density file test - space group proposed by Quenlorix: P 1 21/c 1");
    EXPECT_EQ(l[1], "CELL 0.71073   7.5000   8.2500   9.5000  90.0000 101.5000  90.0000");
    EXPECT_EQ(l[2], c.latt);
    for (size_t k = 0; k < c.symm.size(); ++k) EXPECT_EQ(l[3 + k], c.symm[k]);
    EXPECT_EQ(l.back(), "END");
  }
  // A path that cannot be opened stops the job with WriteShelxSym's report.
  const std::string log = densfix::stoplog([] { qx::writeshelxsym("/nonexistent-dir/g.ins"); },
                                           "Error during writing the Shelx file. Check the log file.");
  EXPECT_NE(log.find("\nRoutine WriteShelxSym:\nError! Cannot open file for reading!\nOutput file name: "
                     "/nonexistent-dir/g.ins\nStopping.\n\n"),
            std::string::npos);
}

// A density that the job can do without (the run-time command "density"):
// whatever the writer of its format fails at, the failure is logged as the
// writer's report without the stop, the result is false and the job goes on.
TEST(DensityFiles, AFailedWriteTheJobCanDoWithoutDoesNotStopIt) {
  // Each case gives a format, a target, a rewriteoutput value and the exact text that call must
  // append to the log.
  densfix::setjob3d({6, 4, 5});
  const auto dir = densfix::scratch();
  InScratch here(dir);
  auto& q = qx_module;
  densfix::setgrouphall("-P 1");
  q.memrefl = {entry({0, 0, 0}, 0, 100.0f, 100.0f, 0.0f)};
  q.mstartf = q.mendf = 0;
  const struct {
    const char* format;
    std::string file;
    int rewriteoutput;
    std::string logged;
  } cases[] = {
      {"xplor", "/dev/full", 1,
       "\nRoutine WriteXPlor:\nError! Cannot write into density file.\nOutput file: /dev/full\n"
       "Something may have been saved.\n\n"},
      {"ccp4", "/nonexistent-dir/x.ccp4", 1,
       "\nRoutine WriteCCP4:\nError! Cannot open density file for writing!\nFile name: /nonexistent-dir/x.ccp4\n\n"},
      {"zelk", "/dev/full", 1,
       "\nRoutine WriteZelk:\nError! Cannot write into density file.\nOutput file: /dev/full\n"
       "Something may have been saved.\n\n"},
      {"m80", "/dev/full", 1,
       "\nRoutine Writem80:\nError! Cannot write into the file.\nFile name: /dev/full\n"
       "Something may have been saved.\n\n"},
      {"shelxsym", "/dev/full", 1,
       "\nRoutine WriteShelxSym:\nError! Cannot write into the file.\nOutput file name: /dev/full\n"
       "Something may have been saved.\n\n"},
      // every fallback name taken (made below)
      {"ccp4", "out.ccp4", 0,
       "Error, the requested output file out.ccp4 exists.\n"
       "All files qxrho00.ccp4 through qxrho99.ccp4 exist too.\n"
       "Cannot write the output density. Please change the output file, delete some of the files,\n"
       "or use setting rewriteoutput yes to rewrite existing output files.\n"},
      {"xplor", "written.xplor", 1, "Electron density written to file written.xplor\n\n"},
  };
  // These files feed the out.ccp4 case with rewriteoutput 0, where every fallback name is taken.
  densfix::writefile("out.ccp4", "keep me");
  for (int k = 0; k <= 99; ++k) densfix::writefile("qxrho" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ccp4", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.file);
    q.rewriteoutput = c.rewriteoutput;
    // Only the log text appended by this call is compared.
    const size_t before = densfix::logtext().size();
    std::string name = c.file;
    bool written = false;
    EXPECT_NO_THROW(written = qx::trywriterho(q.rho, name, c.format));
    // Only the final case writes, and its log is the only one that opens with the written message.
    EXPECT_EQ(written, c.logged.starts_with("Electron density written"));
    EXPECT_EQ(densfix::logtext().substr(before), c.logged);
  }
  // The case that fails on existing names left the original file untouched.
  EXPECT_EQ(densfix::readfile("out.ccp4"), "keep me");
}
