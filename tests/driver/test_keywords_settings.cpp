// Job-settings keywords: one input line -> the fields it sets and the
// messages its handler writes, through the handler registered in the
// keyword table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/keywords_run.h"
#include "driver/state/run_state.h"
#include "driver_test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// References to the three global records the handlers fill; freshtable resets them, so each check
// sees only what one line did.
qx::QxModule& m = qx::qx_module;
qx::QxConvergence& conv = qx::qx_convergence;
qx::QxComposition& comp = qx::qx_composition;

// The reader's work on one line: keyword off, rest as typed and in lower
// case, then the keyword's handler. Returns the handler's flag.
int readline(const std::string& line, int pass, std::string& screen) {
  qx::InputModule& in = qx::input_module;
  in.inbufferorig = line;
  // The keyword is taken off inbufferorig before inbuffer is copied from it, so both hold only the
  // rest of the line, as the reader hands it to a handler.
  in.curkwd = qx::tolow(qx::firstword(in.inbufferorig, 1));
  in.inbuffer = qx::tolow(in.inbufferorig);
  // The lookup uses the lowered word, so PERFORM and F+DELTAF find their rows; an unknown word
  // fails the case and returns -1 without calling any handler.
  const int row = qx::findkwd(in.curkwd);
  EXPECT_GE(row, 0) << line;
  if (row < 0) return -1;
  int flag = 0;
  // The capture wraps only the handler call, so screen holds that handler's messages and nothing
  // else.
  CaptureStdout();
  in.kwd[static_cast<size_t>(row)].handler(pass, flag);
  screen = GetCapturedStdout();
  return flag;
}

// Every case starts from the reset state and a newly built table, so a value seen after a failing
// line, such as memcycles 100 after "mem yes lots", is what the reset or the handler left and
// never an earlier case's.
void freshtable() {
  qx::resetrunstate();
  qx::buildkeywordtable();
}

// One line read in one pass; check and setup default to doing nothing, so a case lists only what
// it needs.
struct Case {
  const char* line;
  int pass;             // the pass the line is read in
  bool error;           // the handler's flag is set
  const char* screen;   // the handler's messages, each line ended; nullptr: not checked
  std::function<void()> check = [] {};
  // Runs after freshtable and before the line is read, to put in place state the handler consults,
  // such as comp.elnr, m.sdim or m.outrhonr.
  std::function<void()> setup = [] {};
};

// For each case: reset, setup, read, then compare whether the flag is set (not its value), the
// screen when one is given, and last the fields in check.
void runcases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " (pass " + std::to_string(c.pass) + ")");
    freshtable();
    c.setup();
    std::string screen;
    const int flag = readline(c.line, c.pass, screen);
    EXPECT_EQ(flag != 0, c.error);
    if (c.screen != nullptr) {
      EXPECT_EQ(screen, c.screen);
    }
    c.check();
  }
}

TEST(KeywordsRun, LineToSettings) {
  runcases({
      {"perform general 0.5 1 1 0 0 0", 1, false, "",
       [] { EXPECT_EQ(m.inperform, "general 0.5 1 1 0 0 0"); }},
      {"PERFORM LDE", 1, false, "", [] { EXPECT_EQ(m.inperform, "lde"); }},
      {"perform flip", 1, true,
       "The value of the keyword perform must be CF, AAR, LDE, dm, general, fourier or "
       "symmetry.\n"},
      // the general scheme's coefficients must read here
      {"perform general 0.5 1", 1, true,
       "Error - not enough numbers in the list of reals.\nExpected 6, found  2\n",
       [] { EXPECT_EQ(m.inperform, "general 0.5 1"); }},
      {"perform general 0.5 1 1 0 zero 0", 1, true, ""},
      {"perform general 0.5,1,1,0,0,-1e-1", 1, false, "",
       [] { EXPECT_EQ(m.inperform, "general 0.5,1,1,0,0,-1e-1"); }},
      {"perform workcode 0.3 100", 1, false, "",
       [] {
         // connstdevfac is not on the line; its 1.4 is what the reset or the workcode handler
         // leaves.
         EXPECT_FLOAT_EQ(m.randfourierfactor, 0.3f);
         EXPECT_EQ(m.largegraph, 100);
         EXPECT_FLOAT_EQ(m.connstdevfac, 1.4f);
       }},
      {"perform workcode 0.3 many 2", 1, true, "Error reading randfourierfactor.\n"},
      {"perform clusters", 1, false, "",
       [] {
         // The setup's 0.7 goes back to 0, so clusters clears randfourierfactor as well as setting
         // clusan.
         EXPECT_EQ(m.clusan, 1);
         EXPECT_EQ(m.randfourierfactor, 0.0f);
       },
       [] { m.randfourierfactor = 0.7f; }},
      {"title  My  Job  ", 1, false, "", [] { EXPECT_EQ(m.title, "My  Job"); }},
      {"title", 1, false, "", [] { EXPECT_EQ(m.title, ""); }},
      {"referencefile Data/My Ref.xplor", 1, false, "",
       [] { EXPECT_EQ(m.refrhofile, "Data/My Ref.xplor"); }},
      {"commandfile run.cmd", 2, false, "", [] { EXPECT_EQ(m.comfile, "run.cmd"); }},
      {"expandedlog YES", 1, false, "", [] { EXPECT_EQ(m.expandedlog, 1); }},
      {"coverage maybe", 1, true, "", [] { EXPECT_EQ(m.calccoverage, 1); }},
      {"rewriteoutput no", 1, false, "", [] { EXPECT_EQ(m.rewriteoutput, 0); }},
      {"detailedphases 5", 1, false, "", [] { EXPECT_EQ(m.detailedphases, 5); }},
      {"terminal no keep", 1, false, "",
       [] {
         // The optional second word keep sets keepwindow; any other second word is an error, and
         // an unknown first word is flagged without a message and leaves keepwindow 0.
         EXPECT_EQ(m.terminal, 0);
         EXPECT_EQ(m.keepwindow, 1);
       }},
      {"terminal yes stay", 1, true,
       "Error, the second value of terminal must be \"keep\" (or blank)!\n"},
      {"terminal sometimes", 1, true, "", [] { EXPECT_EQ(m.keepwindow, 0); }},
      {"outputfile a.xplor \"my b.ccp4\"", 1, false, "",
       [] {
         // The quoted name with a blank in it counts as one file, so the line gives two names and
         // outrhonr 2.
         EXPECT_EQ(m.outrhonr, 2);
         EXPECT_EQ(m.outrhofile[0], "a.xplor");
         EXPECT_EQ(m.outrhofile[1], "my b.ccp4");
       }},
      {"outputfile a b c d e f g h i j k l", 1, false,
       "Warning, maximum number of allowed density files exceeded. Only the first 10 will be "
       "considered.\n",
       [] {
         // Twelve names are given and only a to j are kept: the warning is written but the flag
         // stays clear.
         EXPECT_EQ(m.outrhonr, 10);
         EXPECT_EQ(m.outrhofile[9], "j");
       }},
      {"outputfile a.xplor", 2, false, "", [] { EXPECT_EQ(m.outrhonr, 0); }},
      {"outputformat XPLOR", 2, false, "",
       [] {
         // With two outputs preset, one format fills the first slot and the second stays none; the
         // format is read only in pass 2, as the pass-1 ccp4 case leaves none.
         EXPECT_EQ(m.outrhotype[0], "xplor");
         EXPECT_EQ(m.outrhotype[1], "none");
       },
       [] { m.outrhonr = 2; }},
      {"outputformat pdf xplor png", 2, true,
       "Sorry, pdf is not a known density format.\nSorry, png is not a known density format.\n",
       [] { EXPECT_EQ(m.outrhotype[2], "png"); },
       [] { m.outrhonr = 3; }},
      {"outputformat ccp4", 1, false, "", [] { EXPECT_EQ(m.outrhotype[0], "none"); },
       [] { m.outrhonr = 1; }},
      {"referenceformat xplor x", 1, true, "Sorry, xplor x is not a known format.\n",
       [] { EXPECT_EQ(m.refrhotype, "xplor x"); }},
      {"envelopeformat CIF", 1, false, "", [] { EXPECT_EQ(m.envrhotype, "cif"); }},
      {"modelformat shelxsym", 1, true, "Sorry, shelxsym is not a known format.\n"},
      {"modelfile Superposition 0.1", 1, false, "",
       [] {
         // The model-function word is lower-cased into both the file and the type, and the number
         // after it becomes randmodelfactor.
         EXPECT_EQ(m.modelrhofile, "supminfunction");
         EXPECT_EQ(m.modelrhotype, "supminfunction");
         EXPECT_FLOAT_EQ(m.randmodelfactor, 0.1f);
       }},
      {"modelfile MyStart.XPLOR", 1, false, "",
       [] {
         // A file name keeps its case as typed, and the type is left none.
         EXPECT_EQ(m.modelrhofile, "MyStart.XPLOR");
         EXPECT_EQ(m.modelrhotype, "none");
       }},
      {"modelfile patterson", 1, false, "", [] { EXPECT_EQ(m.modelrhotype, "patterson"); }},
      {"bestdensities 3 peakiness", 1, false, "",
       [] {
         EXPECT_EQ(m.nbestrho, 3);
         EXPECT_EQ(m.saverhofom, 3);
       }},
      {"bestdensities 0", 1, true, "Error, the value of bestdensities must be positive!\n"},
      {"bestdensities 2 best", 1, true,
       "Error, the second value of bestdensities must be rvalue, reference or symmetry!\n"},
      {"repeatmode 5 sumgood", 1, false, "",
       [] {
         // An integer in place of a mode word makes the mode number and stores the count; sumgood
         // then selects converged summing, while after always it leaves none.
         EXPECT_EQ(m.repeatmode, "number");
         EXPECT_EQ(m.repeatattempts, 5);
         EXPECT_EQ(m.wantsumrho, qx::SumMode::converged);
       }},
      {"repeatmode always sumgood", 1, false, "",
       [] {
         EXPECT_EQ(m.repeatmode, "always");
         EXPECT_EQ(m.wantsumrho, qx::SumMode::none);
       }},
      // a wrong summing word is reported, not counted
      {"repeatmode 5 sumsome", 1, false,
       "Error: Wrong second value of keyword repeatmode. The allowed values are sumall or "
       "sumgood!\n",
       [] { EXPECT_EQ(m.wantsumrho, qx::SumMode::none); }},
      {"repeatmode occasionally", 1, true,
       "Error: Wrong value of keyword repeatmode. The allowed values are \"never\", "
       "\"nosuccess\", \"always\" or an integer number of repetitions!\n",
       [] { EXPECT_EQ(m.repeatmode, "occasiona"); }},
      {"viewprogress vesta 0", 1, false,
       "Error, the second value of viewprogress must be a positive integer\n",
       [] {
         // A zero period is reported but not flagged, and the 0 is kept.
         EXPECT_EQ(m.viewprogress, qx::ProgressViewer::vesta);
         EXPECT_EQ(m.viewprogressperiod, 0);
       }},
      {"viewprogress chimera often", 1, true,
       "Error, the second value of viewprogress must be a positive integer\n",
       [] { EXPECT_EQ(m.viewprogressperiod, 5); }},
      {"viewprogress pymol", 1, true,
       "Error: The only allowed value of viewprogress is currently \"chimera\" and \"vesta\".\n"},
      {"presentationmode 10 500 100 50", 1, false, "",
       [] {
         // The values pair up as limit then time: 10 500 100 50 gives limits {10, 100} and times
         // {500, 50}; an odd count is an error, and a pass-2 line is passed over.
         EXPECT_EQ(m.presmodenr, 2);
         EXPECT_EQ(m.presmodelimits, (std::vector<int>{10, 100}));
         EXPECT_EQ(m.presmodetimes, (std::vector<int>{500, 50}));
       }},
      {"presentationmode 10 500 100", 1, true,
       "Error: Even number of parameters expected after presentationmode\n"},
      {"presentationmode", 1, false, "", [] { EXPECT_EQ(m.presmodenr, 0); }},
      {"presentationmode 10 500", 2, false, "", [] { EXPECT_EQ(m.presmodenr, 0); }},
      // an unclosed quote can't be taken off as a word: rejected, no hang
      {"presentationmode 10 \"500", 1, true, nullptr},
      {"mem yes 200 5.5", 1, false, "",
       [] {
         // Both the cycle count and the limit are taken; an unreadable count is flagged without a
         // message and leaves memcycles 100.
         EXPECT_EQ(m.mem, 1);
         EXPECT_EQ(m.memcycles, 200);
         EXPECT_FLOAT_EQ(m.memlimit, 5.5f);
       }},
      {"mem yes lots", 1, true, "", [] { EXPECT_EQ(m.memcycles, 100); }},
      {"clusteranalysis yes", 1, false, "", [] { EXPECT_EQ(m.clusan, 1); }},
      {"analyzepeaks yes", 1, false, "", [] { EXPECT_EQ(m.analpeaks, 1); }},
  });
}

TEST(KeywordsRun, FormatFromExtension) {
  struct G {
    const char* name;
    const char* format;
  };
  // The extension match is case-sensitive and uses the last dot: map.XPLOR gives unknown, a.b.ccp4
  // gives ccp4, and a name without a dot ends with none.
  for (const G& g : {G{"run.m81", "zelk"}, G{"sg.ins", "shelxsym"}, G{"map.XPLOR", "unknown"},
                     G{"map", "none"}, G{"a.b.ccp4", "ccp4"}, G{"f.m80", "m80"},
                     G{"s.cif", "cif"}, G{"x.xplor", "xplor"}}) {
    std::string format = "none";
    qx::guesstype(g.name, format);
    EXPECT_EQ(format, g.format) << g.name;
  }
}

TEST(KeywordsMethod, LineToSettings) {
  runcases({
      {"voxel 64 64 64", 2, false, "",
       [] {
         // Three counts give a fixed grid, so autovoxels goes to 0; zero in any count is refused.
         EXPECT_EQ(m.autovoxels, 0);
         EXPECT_EQ(m.nvoxiter, (std::vector<int>{64, 64, 64}));
       }},
      {"voxel 64 64", 2, true,
       "Error - not enough numbers in the list of integers.\nExpected 3, found  2\n"},
      {"voxel 0 64 64", 2, true, "Error, the numbers of voxels must be a positive integer!\n"},
      {"voxel 32 32 32 16", 2, false, "",
       [] { EXPECT_EQ(m.nvoxiter, (std::vector<int>{32, 32, 32, 16})); },
       [] { m.sdim = 4; }},
      {"voxel 0.25 Angstrom", 2, false, "",
       [] {
         // A length with Angstrom, or a factor with shannon, keeps the grid automatic; voxel is
         // read only in pass 2, since the pass-1 line leaves autovoxels at 1.
         EXPECT_EQ(m.autovoxels, 1);
         EXPECT_FLOAT_EQ(m.itergridresolution, 0.25f);
       }},
      {"voxel 2.5 shannon", 2, false, "", [] { EXPECT_FLOAT_EQ(m.itershannonfactor, 2.5f); }},
      {"voxel 64 64 64", 1, false, "", [] { EXPECT_EQ(m.autovoxels, 1); }},
      {"finevoxel 96 96 96", 2, false, "",
       [] {
         EXPECT_EQ(m.autofinevoxels, 0);
         EXPECT_EQ(m.nvoxfine, (std::vector<int>{96, 96, 96}));
       }},
      {"finevoxel no", 2, false, "",
       [] {
         // no gives a zero fine grid and turns the automatic fine grid off.
         EXPECT_EQ(m.autofinevoxels, 0);
         EXPECT_EQ(m.nvoxfine, (std::vector<int>{0, 0, 0}));
       }},
      {"finevoxel 1.5 shannon", 2, false, "",
       [] {
         // A shannon factor makes the fine grid automatic and zeroes its resolution.
         EXPECT_EQ(m.autofinevoxels, 1);
         EXPECT_EQ(m.finegridresolution, 0.0f);
         EXPECT_FLOAT_EQ(m.fineshannonfactor, 1.5f);
       }},
      {"finevoxel 96 96 0", 2, true,
       "Error, the numbers of finevoxels must be a positive integer!\n"},
      {"delta 1.3 sigma", 1, false, "",
       [] {
         // A value with sigma sets delta by hand; static reads as absolute and dynamic as
         // fraction, any other word is an error.
         EXPECT_EQ(m.inautodelta, 0);
         EXPECT_FLOAT_EQ(m.cfindelta, 1.3f);
         EXPECT_EQ(m.deltatype, qx::DeltaType::sigma);
       }},
      {"delta auto", 1, false, "",
       [] {
         // auto clears the preset 0.5 and leaves the preset fraction type.
         EXPECT_EQ(m.inautodelta, 1);
         EXPECT_EQ(m.cfindelta, 0.0f);
         EXPECT_EQ(m.deltatype, qx::DeltaType::fraction);
       },
       [] {
         m.cfindelta = 0.5f;
         m.deltatype = qx::DeltaType::fraction;
       }},
      {"delta 0.8 Static", 1, false, "", [] { EXPECT_EQ(m.deltatype, qx::DeltaType::absolute); }},
      {"delta 0.8 dynamo", 1, true,
       "Error: The second value of the keyword delta must be static (absolute) or dynamic "
       "(fraction)!\n"},
      {"neutrons 50", 1, false, "",
       [] {
         // A number of cycles turns the plain setting off (the preset 1 becomes 0) and stores the
         // start cycle; yes does the reverse and clears the preset 7.
         EXPECT_EQ(m.neutrons, 0);
         EXPECT_EQ(m.startneutrons, 50);
       },
       [] { m.neutrons = 1; }},
      {"neutrons yes", 1, false, "",
       [] {
         EXPECT_EQ(m.neutrons, 1);
         EXPECT_EQ(m.startneutrons, 0);
       },
       [] { m.startneutrons = 7; }},
      {"neutrons maybe", 1, true,
       "Error: Wrong value of keyword neutrons. The allowed values are \"no\", \"yes\" or an "
       "integer number of cycles!\n"},
      {"randomseed auto", 1, false, "", [] { EXPECT_EQ(m.autors, 1); }, [] { m.autors = 0; }},
      {"randomseed 1234", 1, false, "",
       [] {
         EXPECT_EQ(m.autors, 0);
         EXPECT_EQ(m.randomseed, 1234);
       }},
      {"maxcycles -100", 1, true, "Error: The maximum number of cycles must be a positive integer.\n"},
      {"maxcycles 0", 1, true, "Error: The maximum number of cycles must be a positive integer.\n"},
      {"maxcycles 1", 1, false, "", [] { EXPECT_EQ(m.inmaxcycles, 1); }},
      {"maxcycles 500", 1, false, "", [] { EXPECT_EQ(m.inmaxcycles, 300); },
       [] { m.inmaxcycles = 300; }},
      {"maxcycles 500", 1, false, "", [] { EXPECT_EQ(m.inmaxcycles, 500); }},
      {"maxcycles 1.5", 1, true, ""},
      {"addcycles -1", 1, true,
       "Error: The number of additional cycles must be a non-negative integer.\n"},
      {"addcycles 0", 1, false, "", [] { EXPECT_EQ(conv.stabicyc, 0); }},
      {"skipstartcycles -2", 1, true,
       "Error: The number of skipped cycles must be a non-negative integer.\n"},
      {"convergencemode rvalue 25", 1, false, "",
       [] {
         // The rvalue is given in percent, so 25 becomes 0.25; an unreadable one leaves 0.3.
         EXPECT_EQ(m.inconvergencemode, "rvalue");
         EXPECT_FLOAT_EQ(conv.goodrval, 0.25f);
       }},
      {"convergencemode rvalue high", 1, true,
       "Error: The second parameter of \"convergencemode rvalue\" must be a positive real "
       "number.\n",
       [] { EXPECT_FLOAT_EQ(conv.goodrval, 0.3f); }},
      {"convergencemode symmetry 150", 1, true,
       "Error: The second parameter of \"convergencemode symmetry\" must be a number smaller "
       "than 100.\n"},
      {"convergencemode symmetry 100", 1, false, "", [] { EXPECT_EQ(conv.goodsym, 100.0f); }},
      {"convergencemode peakiness 1", 1, false, "", [] { EXPECT_EQ(conv.goodskew, 1.0f); }},
      {"convergencemode peakiness 0.5", 1, true,
       "Error: The second parameter of \"convergencemode peakiness\" must be a number larger "
       "than 1.\n"},
      {"convergencemode normal -1", 1, true,
       "Error: The second parameter of \"convergencemode normal\" must be a positive number.\n"},
      {"convergencemode charge 12.5", 1, false, "",
       [] { EXPECT_FLOAT_EQ(conv.goodcharge, 12.5f); }},
      {"convergencemode never 3", 1, false, "",
       [] { EXPECT_EQ(m.inconvergencemode, "never"); }},
      // the mode is cut to 9 characters before it is checked
      {"convergencemode peakinessplus", 1, false, "",
       [] { EXPECT_EQ(m.inconvergencemode, "peakiness"); }},
      {"convergencemode fast", 1, true,
       "Error: Wrong value of keyword convergencemode. The allowed values are \"never\", "
       "\"normal\", \"rvalue\", \"charge\", symmetry or \"peakiness\".\n"},
      {"polish yes 10", 1, false, "",
       [] {
         // polish yes takes the count, including 0; polish no ignores the number and leaves 5, and
         // a negative count is refused.
         EXPECT_EQ(m.polish, 1);
         EXPECT_EQ(m.polishcycles, 10);
       }},
      {"polish no 10", 1, false, "",
       [] {
         EXPECT_EQ(m.polish, 0);
         EXPECT_EQ(m.polishcycles, 5);
       }},
      {"polish yes ten", 1, true,
       "Error, 'polish yes' can be followed only by an integer number of cycles.\n"},
      // no cycles is a count (the run then ends without polishing); fewer is none
      {"polish yes 0", 1, false, "", [] { EXPECT_EQ(m.polishcycles, 0); }},
      {"polish yes -1", 1, true,
       "Error, 'polish yes' can be followed only by an integer number of cycles.\n"},
      {"usephases yes", 1, false, "", [] { EXPECT_EQ(m.usephases, "firstcycle"); }},
      {"usephases 20", 1, false, "",
       [] {
         // An integer makes the mode number with that many cycles; yes is stored as firstcycle,
         // and code needs a file name that opens.
         EXPECT_EQ(m.usephases, "number");
         EXPECT_EQ(m.setphasecycles, 20);
       }},
      {"usephases sometimes", 1, true,
       "Error: Wrong value of keyword usephases. The allowed values are \"no\", \"always\", "
       "\"firstcycle\", \"code\" or an integer number of cycles!\n"},
      {"usephases code", 1, true, "Error: Missing filename of the codeword file!\n"},
      {"usephases code NoSuchFile.txt", 1, true,
       "Error opening file NoSuchFile.txt. Make sure the file exists and check the access "
       "rights!\n"},
      {"biso 2.5 fix", 1, false, "",
       [] {
         EXPECT_FLOAT_EQ(m.biso, 2.5f);
         EXPECT_EQ(m.bisofix, 1);
       }},
      {"biso 2.5 free", 1, false, "", [] { EXPECT_EQ(m.bisofix, 0); }},
      {"normalize wilson", 2, true,
       "Error: Unknown chemical composition, normalization by Wilson plot cannot be "
       "performed.Use the keyword \"composition\" to define the type and number of atoms in the "
       "unit cell.\n"},
      {"normalize Yes", 2, false, "", [] { EXPECT_EQ(m.normalizerefl, qx::Normalization::wilson); },
       [] { comp.elnr = 1; }},
      {"normalize local", 2, false, "", [] { EXPECT_EQ(m.normalizerefl, qx::Normalization::local); }},
      {"normalize atoms", 1, false, "", [] { EXPECT_EQ(m.normalizerefl, qx::Normalization::none); }},
      {"normalize", 2, true,
       "Sorry,  is not an allowed value for the keyword normalize.\nAllowed values are "
       "\"wilson\", \"atoms\" and \"local\".\n"},
      {"nresshells 12", 1, false, "", [] { EXPECT_EQ(m.nresshells, 12); }},
      {"weakratio 0.2 5 absolute", 1, false, "",
       [] {
         // A ratio, a start cycle and a mode word; weakratio 0 alone gives setweakcycle 1, and a
         // negative ratio is flagged while the cycle 5 is still stored.
         EXPECT_FLOAT_EQ(m.weakratio, 0.2f);
         EXPECT_EQ(m.setweakcycle, 5);
         EXPECT_EQ(m.weakreflmode, qx::WeakMode::absolute);
       }},
      {"weakratio 0", 1, false, "", [] { EXPECT_EQ(m.setweakcycle, 1); }},
      {"weakratio -0.1 5", 1, true, "Error - weakratio must be a positive number!\n",
       [] { EXPECT_EQ(m.setweakcycle, 5); }},
      {"weakratio 0.2 0", 1, true,
       "Error - the second argument of weakratio must be a positive integer!\n"},
      {"weakratio 0.2 5 abs", 1, true,
       "Error, the third parameter of weakratio must be relative or absolute!\n"},
      {"f+deltaf", 1, false, "",
       [] {
         // Without a number the weight is 100000; 0 is taken, a negative number is refused.
         EXPECT_EQ(m.fdeltaf, 1);
         EXPECT_EQ(m.fdeltafw, 100000.0f);
       }},
      {"F+DELTAF 0", 1, false, "", [] { EXPECT_EQ(m.fdeltafw, 0.0f); }},
      {"f+deltaf -1", 1, true, "Error - the argument of f+deltaf must be a positive number!\n"},
      {"composition C24 H40 O8 Fe", 1, false, "",
       [] {
         // Each word is a symbol with an optional whole count, stored as atomic number and count:
         // C24 gives {6, 24}, Fe with no count {26, 1}.
         ASSERT_EQ(comp.elnr, 4);
         using P = std::array<int, 2>;
         EXPECT_EQ(comp.compos, (std::vector<P>{{6, 24}, {1, 40}, {8, 8}, {26, 1}}));
       }},
      {"composition D2 O Cf", 1, false, "",
       [] {
         using P = std::array<int, 2>;
         // D is stored as hydrogen, 1, and Cf as californium, 98; the symbol's case must be exact,
         // as fe is refused.
         EXPECT_EQ(comp.compos, (std::vector<P>{{1, 2}, {8, 1}, {98, 1}}));
       }},
      {"composition Fe2O3", 1, true,
       "Error, string Fe2O3 does not have the format \"element symbol and number\".\n"},
      {"composition C1.5", 1, true,
       "Error, string C1.5 does not have the format \"element symbol and number\".\n"},
      {"composition C6 fe", 1, true, "Error, symbol fe is not a valid symbol of an element.\n"},
      {"composition", 1, true, "Error, no elements found after the keyword composition.\n"},
      {"composition C6", 2, false, "", [] { EXPECT_EQ(comp.elnr, 0); }},
      {"composition C6", 1, false, "", [] { EXPECT_EQ(comp.compos[0][0], 8); },
       [] {
         // In pass 1 a composition already in place keeps its first entry, the preset oxygen, and
         // in pass 2 the line is not read at all.
         comp.elnr = 1;
         comp.compos = {{8, 1}};
       }},
      {"fips table 1.0 3.0 0.5 2.7", 1, false,
       "Error. FIPS table must be followed by three real numbers\n(alpha start, alpha end, "
       "alpha step) and one integer (number of FIPS cycles).\n",
       [] {
         // A cycle count that is not whole is reported but not flagged, and 2.7 is stored as read.
         EXPECT_EQ(m.fips, "table");
         EXPECT_FLOAT_EQ(m.fipsparams[3], 2.7f);
       }},
      {"fips table 1.0 3.0 0.5 4", 1, false, "",
       [] { EXPECT_EQ(m.fipsparams, (std::array<float, 4>{1.0f, 3.0f, 0.5f, 4.0f})); }},
      {"fips table 1.0 3.0 0.5", 1, true,
       "Error - not enough numbers in the list of reals.\nExpected 4, found  3\nError. FIPS "
       "table must be followed by three real numbers\n(alpha start, alpha end, alpha step) and "
       "one integer (number of FIPS cycles).\n"},
      {"fips 2.0 10", 1, false, "",
       [] {
         // A real and an integer make the mode given, with the factor in fipsparams[0] and the
         // cycles in fipsparams[1]; a real count is refused.
         EXPECT_EQ(m.fips, "given");
         EXPECT_FLOAT_EQ(m.fipsparams[0], 2.0f);
         EXPECT_FLOAT_EQ(m.fipsparams[1], 10.0f);
       }},
      {"fips 2.0 10.5", 1, true,
       "Error, keyword FIPS must be followed by 'no', 'auto', 'table',\nor one real and one "
       "integer representing the boostfactor and number of cycles.\n"},
      {"fips Auto", 1, false, "", [] { EXPECT_EQ(m.fips, "auto"); }},
      {"fwhmseparation 0.5", 1, false, "", [] { EXPECT_FLOAT_EQ(m.fwhmlim, 0.5f); }},
      {"lambda 1.5406", 1, false, "", [] { EXPECT_FLOAT_EQ(m.lambda, 1.5406f); }},
      {"fastfft yes", 1, false, "", [] { EXPECT_EQ(m.fastfft, 1); }},
      {"fixf0 yes", 1, false, "", [] { EXPECT_EQ(m.fixf0, 1); }},
      {"ampformatch 0.5 100", 1, false, "",
       [] {
         // Read only in pass 1: the pass-2 line leaves the low limit at 0.
         EXPECT_FLOAT_EQ(m.intformatchlow, 0.5f);
         EXPECT_FLOAT_EQ(m.intformatchhigh, 100.0f);
       }},
      {"ampformatch 0.5", 2, false, "", [] { EXPECT_EQ(m.intformatchlow, 0.0f); }},
  });
}

TEST(KeywordsDensmod, LineToSettings) {
  runcases({
      {"hmwait yes", 1, false, "", [] { EXPECT_EQ(m.hmwait, 1); }},
      {"modelrepartition yes", 1, false, "", [] { EXPECT_EQ(m.modelrepart, 1); }},
      {"histogram composition 3.5", 1, false, "",
       [] {
         // A number after composition is stored in bisohm and hmclasses is set to -10, as in the
         // pass-2 case.
         EXPECT_FLOAT_EQ(m.bisohm, 3.5f);
         EXPECT_EQ(m.hmclasses, -10);
       },
       [] { comp.elnr = 1; }},
      {"histogram composition wilson", 1, false, "", [] { EXPECT_EQ(m.bisohm, -100.0f); },
       [] { comp.elnr = 1; }},
      {"histogram composition", 2, false, "",
       [] {
         // In pass 2 a missing value reads the same as wilson, giving -100.
         EXPECT_EQ(m.bisohm, -100.0f);
         EXPECT_EQ(m.hmclasses, -10);
       },
       [] { comp.elnr = 1; }},
      {"histogram composition low", 1, true,
       "Error - the second value after \"histogram composition\" must be either 'wilson' or a "
       "real number!\n",
       [] {}, [] { comp.elnr = 1; }},
      {"histogram composition", 1, true,
       "Error: Unknown chemical composition, the histogram cannot be calculated from "
       "composition.Use the keyword \"composition\" to define the type and number of atoms in "
       "the unit cell.\n",
       [] { EXPECT_EQ(m.hmclasses, 0); }},
      {"histogram composition", 1, true,
       "Error: Calculation of histogram from composition works only for ordinary 3D "
       "structures. If you want to use the histogram-matching option, please supply an "
       "external histogram\n",
       [] { EXPECT_EQ(m.hmclasses, 0); },
       [] {
         // A known composition is not enough: with sdim 4 the line is refused and hmclasses stays
         // 0.
         comp.elnr = 1;
         m.sdim = 4;
       }},
      {"histogram structure My.cif", 1, false, "",
       [] {
         EXPECT_EQ(m.modelstrfile, "My.cif");
         EXPECT_EQ(m.hmclasses, -20);
       }},
      {"histogram structure", 1, true,
       "Error - the keyword \"histogram structure\" must be followed by the name of the "
       "structure file!\n"},
      {"histogram flat", 1, true,
       "Error - the allowed first value of the keyword histogram is composition or "
       "structure.\n"},
      {"hmparameters 0 0", 1, false, ""},
      {"hmparameters 10 0", 1, true, "Error, both values of hmparameters must be positive!\n"},
      {"hmparameters -1 5", 1, true, "Error, both values of hmparameters must be positive!\n"},
      {"hmparameters 10", 1, true, "Error, two values expected after the keyword hmparameters!\n"},
      {"hmparameters 10 x", 1, true, ""},
      {"hmparameters 10 5 no", 1, false, "",
       [] {
         // The optional third word sets hmrepart, 0 for no; any word other than yes or no is an
         // error.
         EXPECT_EQ(m.inhmstartc, 10);
         EXPECT_EQ(m.inhmstepc, 5);
         EXPECT_EQ(m.hmrepart, 0);
       }},
      {"hmparameters 10 5 maybe", 1, true,
       "Error, the third value of hmparameters must be yes or no!\n"},
      {"smparameters 50 10 yes", 1, false, "",
       [] {
         // smparameters also turns symmatch on, and yes sets smrepart to 1.
         EXPECT_EQ(m.symmatch, 1);
         EXPECT_EQ(m.insmstartc, 50);
         EXPECT_EQ(m.insmstepc, 10);
         EXPECT_EQ(m.smrepart, 1);
       }},
      {"smparameters 50", 1, true,
       "Error, two values expected after the keyword smparameters!\n"},
      {"envelopeparameters 100 50 0.1 0.5", 1, false, "",
       [] {
         // The two counts, then the zero level and the cut; an error in one value does not stop
         // the later ones from being stored, as the next cases show.
         EXPECT_EQ(m.envstartc, 100);
         EXPECT_EQ(m.envstepc, 50);
         EXPECT_FLOAT_EQ(m.envzerolevel, 0.1f);
         EXPECT_FLOAT_EQ(m.envcutmin, 0.5f);
       }},
      {"envelopeparameters 100", 1, true,
       "Error, at least two values expected after the keyword envelopeparameters!\n"},
      {"envelopeparameters 0 50 0.1", 1, true,
       "Error, both values of envelopeparameters must be positive integers!\n",
       [] { EXPECT_FLOAT_EQ(m.envzerolevel, 0.1f); }},
      {"envelopeparameters 100 50 x 0.5", 1, true,
       "Error, cannot read the third parameter of the keyword envelopeparameters!\n",
       [] { EXPECT_FLOAT_EQ(m.envcutmin, 0.5f); }},
      {"envelopeparameters 100 50 0.1 y", 1, true,
       "Error, cannot read the fourth parameter of the keyword envelopeparameters!\n"},
      {"searchsymmetry fixaverage", 1, false, "",
       [] {
         // fixaverage averages without searching; no turns both off.
         EXPECT_EQ(m.searchsym, 0);
         EXPECT_EQ(m.averagesym, 1);
       }},
      {"searchsymmetry no", 1, false, "",
       [] {
         EXPECT_EQ(m.searchsym, 0);
         EXPECT_EQ(m.averagesym, 0);
       }},
      {"searchsymmetry average newest", 1, false, "", [] { EXPECT_EQ(m.symroutine, "new"); }},
      {"searchsymmetry shift fast", 1, true,
       "Error: Wrong value of keyword searchsymmetry. The second string can be \"old\" or "
       "\"new\"!\n",
       [] { EXPECT_EQ(m.averagesym, 0); }},
      {"searchsymmetry all", 1, true,
       "Error: Wrong value of keyword searchsymmetry. The allowed values are \"no\", \"shift\", "
       "or \"average\"!\n"},
      {"derivesymmetry use 15", 1, false, "",
       [] {
         // use and yes accept a limit; with no the number is not read and 25 remains.
         EXPECT_EQ(m.derivesym, "use");
         EXPECT_FLOAT_EQ(m.limitagrfac, 15.0f);
       }},
      {"derivesymmetry no 15", 1, false, "", [] { EXPECT_FLOAT_EQ(m.limitagrfac, 25.0f); }},
      {"derivesymmetry yes maybe", 1, true,
       "Error, 'derivesymmetry yes|use' can be followed only by a real number.\n"},
      {"derivesymmetry perhaps", 1, true,
       "Error: Wrong value of keyword derivesymmetry. The allowed values are \"no\", \"yes\", "
       "or \"use\"!\n",
       [] { EXPECT_EQ(m.derivesym, "per"); }},
      {"phisymtype 2", 1, false, "", [] { EXPECT_EQ(m.coinccode, 2); }},
      {"phisymtype 3", 1, true, "Error, the value of phisymtype must be 1 or 2!\n"},
  });
}

}  // namespace

namespace {

// The histogram keyword line followed by its block, read in one pass: the
// block lines come from the job's input file as the reader would give them.
int readblock(const std::string& block, int pass, std::string& screen) {
  // Each call rewrites the file and reopens inunit on it; closing and clearing first leave no
  // state from the previous call, so reading starts at the block's first line.
  const auto file = qxtest::scratchdir() / "block.inp";
  qxtest::writefile(file, block);
  qx::input_module.inunit.close();
  qx::input_module.inunit.clear();
  qx::input_module.inunit.open(file);
  // The histogram line carries no value, so the handler takes its block from inunit.
  return readline("histogram", pass, screen);
}

TEST(KeywordsDensmod, HistogramBlockOfDensities) {
  freshtable();
  std::string block;
  // Eleven lines from -5.0 to 5.0, each with a comment, then a blank line before the end word.
  for (int i = 0; i <= 10; ++i) block += std::to_string(i - 5) + ".0   # class\n";
  block += "\nendhistogram\ncell 1 1 1 90 90 90\n";
  std::string screen;
  EXPECT_EQ(readblock(block, 1, screen), 0);
  // Pass 1 counts classes as class lines minus one: 11 values give 10.
  EXPECT_EQ(m.hmclasses, 10);
  EXPECT_EQ(readblock(block, 2, screen), 0);
  ASSERT_EQ(m.hmgramm.size(), 11u);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_FLOAT_EQ(m.hmgramm[i].fraction, i / 10.0f);
    EXPECT_FLOAT_EQ(m.hmgramm[i].target, i - 5.0f);
  }
  // the end word is left to the reading loop, which skips it
  std::string next;
  int status = 0;
  // nextline gives the next line of inunit, which after pass 2 is still the end word.
  qx::nextline(next, status);
  EXPECT_EQ(next, "endhistogram");
}

TEST(KeywordsDensmod, HistogramBlockOfPairs) {
  freshtable();
  // Two numbers on a line give fraction and target directly; three lines make 2 classes.
  const std::string pairs = "0.0 -0.5\n0.25 0.0\n1.0 2.0\nendhistogram\n";
  std::string screen;
  EXPECT_EQ(readblock(pairs, 1, screen), 0);
  EXPECT_EQ(m.hmclasses, 2);
  EXPECT_EQ(readblock(pairs, 2, screen), 0);
  EXPECT_FLOAT_EQ(m.hmgramm[1].fraction, 0.25f);
  EXPECT_FLOAT_EQ(m.hmgramm[2].target, 2.0f);
  // the first line decides: a later line with one number is an error
  const std::string mixed = "0.0 -0.5\n0.5\nrealdimension 0\nendhistogram\ncell 1 1 1 90 90 90\n";
  // Pass 1 only counts and accepts the mixed block; pass 2 fails at the one-number line and writes
  // nothing.
  EXPECT_EQ(readblock(mixed, 1, screen), 0);
  EXPECT_NE(readblock(mixed, 2, screen), 0);
  EXPECT_EQ(screen, "");
  // and the rest of the block, counted as classes in the first pass, is
  // passed over: the reading loop goes on after the end word
  std::string next;
  int status = 0;
  // The next line after the error is the one after the end word, so the counted realdimension line
  // is passed over too.
  qx::nextline(next, status);
  EXPECT_EQ(next, "cell 1 1 1 90 90 90");
}

TEST(KeywordsDensmod, HistogramBlockErrors) {
  struct B {
    const char* block;
    const char* screen;
  };
  // ENDHISTOGRAM in capitals does not end the block, so the file runs out; an empty or one-line
  // block lacks a lowest and a highest class.
  for (const B& b : {
           B{"0.0\n1.0\nENDHISTOGRAM\n", "Preliminary end of file. No keyword endhistogram found.\n"},
           // a lowest and a highest class are needed
           B{"0.0\nendhistogram\n", "Error, the histogram block must hold at least two class lines.\n"},
           B{"endhistogram\n", "Error, the histogram block must hold at least two class lines.\n"},
       }) {
    freshtable();
    std::string screen;
    EXPECT_NE(readblock(b.block, 1, screen), 0) << b.block;
    EXPECT_EQ(screen, b.screen) << b.block;
  }
}

// usephases code: the file is opened in the first pass, its code words
// counted and checked in the second, and it is left at its first line.
TEST(KeywordsMethod, CodeWordFile) {
  // the files are read from the scratch folder, whose path is short wherever
  // the checkout lies (a file name is a word of at most 132 characters)
  const std::string dir = qxtest::scratchdir().string() + "/";
  // totalf is set before each read as the number of reflections a code word may not exceed, so a
  // word longer than 4 digits fails.
  struct C {
    const char* file;
    int totalf;
    bool error;
    int ncodewords;
    const char* screen;
  };
  for (const C& c : {
           C{"codewords_good.txt", 4, false, 3, ""},
           C{"codewords_badchar.txt", 10, true, 2,
             "Error: the codeword number   2 contains characters other than 0 and 1.\n"},
           C{"codewords_long.txt", 4, true, 1,
             "Error: the codeword number   1 contains more digits than the number reflections "
             "(   4)\n"},
           C{"codewords_empty.txt", 10, true, 0,
             "Error: the codeword file DIR/codewords_empty.txt contains no codeword.\n"},
       }) {
    SCOPED_TRACE(c.file);
    std::filesystem::copy_file(std::string(QX_TEST_DATA) + "/keywords/" + c.file, dir + c.file);
    freshtable();
    m.totalf = c.totalf;
    std::string screen;
    // Pass 1 only opens the file and records its name and the mode, so it succeeds for every file,
    // the bad ones included.
    EXPECT_EQ(readline("usephases CODE " + dir + c.file, 1, screen), 0);
    EXPECT_EQ(m.usephases, "code");
    EXPECT_EQ(m.codewordfile, dir + c.file);
    EXPECT_EQ(readline("usephases CODE " + dir + c.file, 2, screen) != 0, c.error);
    std::string expected = c.screen;
    // The message quotes the full path, known only at run time, so DIR/ in the table stands for
    // the scratch folder.
    if (const auto p = expected.find("DIR/"); p != std::string::npos)
      expected.replace(p, 4, dir);
    EXPECT_EQ(screen, expected);
    EXPECT_EQ(m.ncodewords, c.ncodewords);
    std::string first;
    // After the pass-2 check the file can still be read from its first line.
    EXPECT_TRUE(static_cast<bool>(std::getline(m.codewordunit, first)));
  }
}

// Through the reader: a whole input file, both passes.
std::string runjob(const std::filesystem::path& dir, const std::string& text, bool& stopped) {
  qx::resetrunstate();
  qx::qx_module.nvox = {4, 4, 4};  // stands for the grid set-up after the second pass
  return qxtest::runinput(dir / "job.inp", text, stopped);
}

// The same smallest valid job as in the reader's tests, kept in this file's own namespace.
const std::string minimaljob =
    "outputfile x.xplor\ncell 5 5 5 90 90 90\nsymmetry\n x,y,z\nendsymmetry\nfbegin\n1 0 0 "
    "10\nendf\n";

TEST(KeywordsThroughProgram, UnknownPerformStopsAfterFirstPass) {
  const auto dir = qxtest::scratchdir();
  qxtest::writefile(dir / "job.inp", "perform flip\nmaxcycles -5\n" + minimaljob);
  std::string screen;
  // Exit status 1; both pass-1 errors are reported in the order of their lines, before the count
  // of errors.
  EXPECT_EQ(qxtest::runquenlorix({(dir / "job.inp").string()}, screen), 1);
  // the handler's message, the reader's report and its empty line, in the
  // order of the file; then the count of the end of the first pass
  const std::vector<std::string> expected = {
      "The value of the keyword perform must be CF, AAR, LDE, dm, general, fourier or "
      "symmetry.\nError reading keyword perform.\n\n",
      "Error: The maximum number of cycles must be a positive integer.\nError reading "
      "keyword maxcycles.\n\n",
      "There were  2 errors in the input file.\nPlease check the input file and try again.\n"};
  size_t at = 0;
  for (const std::string& part : expected) {
    // Each part is sought from where the previous one starts, so the order is kept; the ASSERT
    // stops the test at the first missing part.
    at = screen.find(part, at);
    ASSERT_NE(at, std::string::npos) << part << "\nin\n" << screen;
  }
  // stopped at the end of the first pass: no log was opened
  EXPECT_FALSE(std::filesystem::exists(dir / "job.qxlog"));
}

TEST(KeywordsThroughReader, CompositionAndHistogramBlock) {
  bool stopped = false;
  const auto dir = qxtest::scratchdir();
  const std::string screen = runjob(
      dir,
      "Composition C24 H40 O8 Fe\nhistogram\n -1.0\n 0.0\n 3.5\nendhistogram\n"
      "hmparameters 20 5\n" + minimaljob,
      stopped);
  // both passes read without an input error (the set-up after the second
  // pass may still stop a job this small)
  EXPECT_EQ(screen.find("Error reading keyword"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("errors in the input file"), std::string::npos) << screen;
  using P = std::array<int, 2>;
  // Three class lines give 2 classes, the middle one with fraction 0.5 and the last with target
  // 3.5; hmparameters after the block is still read, and the log shows the second pass was
  // reached.
  EXPECT_EQ(qx::qx_composition.compos, (std::vector<P>{{6, 24}, {1, 40}, {8, 8}, {26, 1}}));
  EXPECT_EQ(m.hmclasses, 2);
  ASSERT_EQ(m.hmgramm.size(), 3u);
  EXPECT_FLOAT_EQ(m.hmgramm[1].fraction, 0.5f);
  EXPECT_FLOAT_EQ(m.hmgramm[2].target, 3.5f);
  EXPECT_EQ(m.inhmstepc, 5);
  EXPECT_TRUE(std::filesystem::exists(dir / "job.qxlog"));
}

}  // namespace
