/*
 * Tests the reflection-input layer piece by piece: the dataformat item list and its presets,
 * fixed-column splitting, the reading of single reflection lines, the conversion of resolution
 * limits, and overlap groups built from peak widths. Every case starts from qx::resetrunstate,
 * because the functions under test read and write the shared qx::input_module and qx::qx_module.
 * The tests then call the qx functions directly and compare the stdout each call prints, captured
 * with gtest, byte for byte. Order matters: the item table that dataformat fills must exist before
 * dataitemcolumns or onerefl read it, and onerefl needs a cell and metric, which cubicjob sets up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/dataformat.h"
#include "driver/state/run_state.h"

namespace {

// The flag that qx::dataformat sets (0 when the list is accepted, 100 when it is rejected, as the
// rule table checks) together with all text the call printed.
struct Outcome {
  int flag = 0;
  std::string messages;
};

// Capture starts before the call and ends after it, so every message of the call lands in messages
// and none reaches the test log.
Outcome dataformatline(const std::string& rest) {
  Outcome o;
  testing::internal::CaptureStdout();
  qx::dataformat(rest, o.flag);
  o.messages = testing::internal::GetCapturedStdout();
  return o;
}

// Each list is parsed from the reset state. A rejected list can then be checked against the
// default list "a b" that it must leave untouched.
TEST(DataFormat, RuleTable) {
  struct Case {
    const char* list;
    const char* message;  // empty: accepted
  };
  // The ninth dummy is accepted and a tenth is refused, so a list holds at most nine items. A
  // repeated item is reported once per item, in the order given here. Texts are compared exactly,
  // so every space in them counts.
  const Case cases[] = {
      {"a b", ""},
      {"b a group dummy fwhm", ""},
      {"intensity", ""},
      {"amplitude phase group", ""},
      {"intensity phase dummy dummy fwhm", ""},
      {"amplitude_difference phase group", ""},
      {"a b dummy dummy dummy dummy dummy dummy dummy", ""},  // nine items
      {"a b dummy dummy dummy dummy dummy dummy dummy dummy", "Too many items in the keyword dataformat.\n"},
      {"", "No value present after the keyword dataformat!\n"},
      {"a", "Dataformat: item a is present but b is missing.\n"},
      {"a b intensity", "Dataformat: items a and intensity are not compatible.\n"},
      {"a b amplitude", "Dataformat: items a and amplitude are not compatible.\n"},
      {"a phase b", "Dataformat: items a and phase are not compatible.\n"},
      {"a phase", "Dataformat: items a and phase are not compatible.\n"},
      {"phase group",
       "Dataformat: at least one of the items a, intensity, amplitude must be present in the list.\n"},
      {"intensity b", "Dataformat: item b is present but a is missing.\n"},
      {"intensity amplitude", "Dataformat: items intensity and amplitude are not compatible.\n"},
      {"amplitude_difference intensity",
       "Dataformat: item amplitude_difference is not compatible with amplitude, intensityand a\n"},
      {"intensity sigma", "String sigma is not a valid item in the keyworddataformat.\n"},
      {"intensity group group phase phase",
       "Dataformat: Item phase appears more than once.\nDataformat: Item group appears more than once.\n"},
  };
  for (const Case& c : cases) {
    // Without the reset, an accepted list from the case before would become the baseline that a
    // rejected list is checked against.
    qx::resetrunstate();
    Outcome o = dataformatline(c.list);
    EXPECT_EQ(o.messages, c.message) << '"' << c.list << '"';
    // An empty expected message marks an accepted list (flag 0). Any text marks a rejection (flag
    // 100).
    EXPECT_EQ(o.flag, *c.message ? 100 : 0) << '"' << c.list << '"';
    if (o.flag == 0) continue;
    // a rejected list leaves the list before it (here the initial "a b")
    const auto& im = qx::input_module;
    EXPECT_EQ(im.ndataitems, 2) << '"' << c.list << '"';
    EXPECT_EQ(im.dataitem[1].word, "b") << '"' << c.list << '"';
    // Only a (position 0) and b (position 1) are placed; every other item kind must be at -1. A
    // rejected list leaves no partial entries behind.
    for (int k = 0; k < qx::ndataitemkinds; ++k)
      EXPECT_EQ(im.formatflag[k].position, k == qx::itema ? 0 : k == qx::itemb ? 1 : -1) << '"' << c.list << '"';
  }
}

// Worked trace: the reset table holds two items, a at 0 and b at 1. "intensity dummy fwhm group"
// replaces it with four items whose positions follow their place in the list (fwhm is at 2, after
// dummy at 1). a is no longer counted, and naming fwhm sets havefwhm.
TEST(DataFormat, ItemTablesAndFwhm) {
  qx::resetrunstate();
  const auto& im = qx::input_module;
  EXPECT_EQ(im.ndataitems, 2);
  EXPECT_EQ(im.formatflag[qx::itema].position, 0);
  EXPECT_EQ(im.formatflag[qx::itemb].position, 1);

  EXPECT_EQ(dataformatline("intensity dummy fwhm group").flag, 0);
  EXPECT_EQ(im.ndataitems, 4);
  EXPECT_EQ(im.formatflag[qx::itema].count, 0);
  EXPECT_EQ(im.formatflag[qx::itemintensity].position, 0);
  EXPECT_EQ(im.formatflag[qx::itemfwhm].position, 2);
  EXPECT_EQ(im.dataitem[3].word, "group");
  EXPECT_EQ(im.dataitem[3].item, qx::itemgroup);
  EXPECT_EQ(qx::qx_module.havefwhm, 1);
}

// A preset word sets the markers of the first and last reflection lines and the column widths, and
// installs a one-item list holding intensity. xplor instead sets hklxplor and does not touch the
// item list.
TEST(DataFormat, Presets) {
  struct Case {
    const char* word;
    const char* start;
    const char* end;
    const char* widths;
  };
  // m91 has no start line and ends at " 999". m90 data sits between two "Data Block" lines. shelx
  // ends at a line of three zero indices.
  const Case cases[] = {
      {"m91", "", " 999", "4 9"},
      {"m90", "Data Block", "Data Block", "4 9"},
      {"shelx", "", "   0   0   0", "4 8"},
  };
  for (const Case& c : cases) {
    qx::resetrunstate();
    EXPECT_EQ(dataformatline(c.word).flag, 0);
    const auto& im = qx::input_module;
    EXPECT_EQ(im.reflstartline, c.start);
    EXPECT_EQ(im.reflendline, c.end);
    EXPECT_EQ(im.dataitemwidths, c.widths);
    EXPECT_EQ(im.ndataitems, 1);
    EXPECT_EQ(im.formatflag[qx::itemintensity].count, 1);
    EXPECT_EQ(im.hklxplor, 0);
  }
  qx::resetrunstate();
  EXPECT_EQ(dataformatline("xplor").flag, 0);
  EXPECT_EQ(qx::input_module.hklxplor, 1);
  EXPECT_EQ(qx::input_module.ndataitems, 2);  // the item list is not read
}

// dataitempos holds cumulative start columns, with one more entry marking the end. For shelx ("4
// 8"), h, k and l take 4 columns each, giving 0, 4, 8 and 12, and the intensity takes 8 more,
// giving 20.
TEST(FixedColumns, PositionsAndSplitting) {
  qx::resetrunstate();
  dataformatline("shelx");
  int flag = 0;
  qx::dataitemcolumns(flag);
  EXPECT_EQ(flag, 0);
  // h, k, l in columns 1-4, 5-8, 9-12, the intensity in 13-20
  EXPECT_EQ(qx::input_module.dataitempos, (std::vector<int>{0, 4, 8, 12, 20}));
  // The line is cut at those columns into "  -1", "  12", "-103" and " 1234.56", which are joined
  // with single spaces. Whatever lies past column 20 is dropped.
  EXPECT_EQ(qx::fixedcolumnsline("  -1  12-103 1234.56   99.12"), "  -1   12 -103  1234.56");
  // A line shorter than the fields yields empty fields, but each field still gets its separating
  // space.
  EXPECT_EQ(qx::fixedcolumnsline("   1   2"), "   1    2  ");

  qx::resetrunstate();
  // With sdim 4 the first width serves all four index columns (0, 3, 6, 9, 12). The remaining
  // widths go to the items in list order: 12 + 7 = 19 and 19 + 5 = 24.
  qx::qx_module.sdim = 4;
  dataformatline("amplitude phase");
  qx::input_module.dataitemwidths = "3 7 5";
  qx::dataitemcolumns(flag);
  EXPECT_EQ(qx::input_module.dataitempos, (std::vector<int>{0, 3, 6, 9, 12, 19, 24}));
}

// Each bad list prints exactly one message, sets flag 100 and leaves no positions. "4" alone
// covers only the indices and leaves no width for intensity. Zero and negative widths are refused
// like non-numbers.
TEST(FixedColumns, BadWidths) {
  struct Case {
    const char* widths;
    const char* message;
  };
  const Case cases[] = {
      {"4", "Error - less items in keyword dataitemwidths than in dataformat\n"},
      {"4 x", "Error - the widths in keyword dataitemwidths must be positive integers, found \"x\".\n"},
      {"four 8", "Error - the widths in keyword dataitemwidths must be positive integers, found \"four\".\n"},
      {"4 0", "Error - the widths in keyword dataitemwidths must be positive integers, found \"0\".\n"},
      {"-4 8", "Error - the widths in keyword dataitemwidths must be positive integers, found \"-4\".\n"},
  };
  for (const Case& c : cases) {
    qx::resetrunstate();
    dataformatline("intensity");
    qx::input_module.dataitemwidths = c.widths;
    int flag = 0;
    testing::internal::CaptureStdout();
    qx::dataitemcolumns(flag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.widths;
    EXPECT_EQ(flag, 100) << c.widths;
    EXPECT_TRUE(qx::input_module.dataitempos.empty());
  }
}

}  // namespace

#include <cmath>

#include "driver/metric.h"
#include "driver/reflection_input.h"

namespace {

// A cubic job with a = 10 A (sin(theta)/lambda of (1 0 0) is 0.05), the
// given dataformat list and room for n reflections.
void cubicjob(const std::string& items, int n = 4) {
  qx::resetrunstate();
  qx::qx_module.cell = {10, 10, 10, 90, 90, 90, 0};
  int flag = 0;
  // allfromcell derives the metric from the cell; onerefl needs it to compute each reflection's
  // sin(theta)/lambda. Asserting the flag here stops a bad setup from showing up later as a
  // reading failure.
  qx::allfromcell(flag);
  ASSERT_EQ(flag, 0);
  if (!items.empty()) {
    ASSERT_EQ(dataformatline(items).flag, 0);
  }
  // onerefl writes into an existing slot: number 1 fills refl[0] and number 2 fills refl[1], so
  // the vector must already hold n entries.
  qx::qx_module.refl.assign(static_cast<size_t>(n), qx::ReflectionEntry{});
}

// accepted is 1 when the line was kept and 0 when the resolution limits dropped it. flag is 100 on
// a reading error.
struct Read {
  int flag = 0;
  int accepted = 0;
  std::string messages;
};

// index is the 1-based reflection number that appears in the messages, for example "reflection
// number     7".
Read readline(const std::string& line, int index = 1) {
  Read r;
  testing::internal::CaptureStdout();
  qx::onerefl(line, index, r.flag, r.accepted);
  r.messages = testing::internal::GetCapturedStdout();
  return r;
}

// Worked values: an amplitude of 100 with phase 0.25 cycles gives A = 0 and B = -100 (B carries
// the opposite sign of F·sin). A phase of 0.5 gives A = -50. An unknown or absent phase gives A =
// F, B = 0 and code 0, while a given phase sets code 2. Intensity 400 becomes amplitude 20, and a
// negative intensity becomes 0. "a b" with 3 and 4 gives F = 5 and B = -4. Listing a phase or a/b
// sets haveab.
TEST(ReflectionLine, ValuesAndPhases) {
  struct Case {
    const char* items;
    const char* line;
    float a, b, fobs;
    int code, haveab;
  };
  const Case cases[] = {
      {"amplitude phase", "1 2 3 100.0 ?", 100, 0, 100, 0, 1},
      {"amplitude phase", "1 2 3 100.0 0.25", 0, -100, 100, 2, 1},
      {"amplitude phase", "1 2 3 100.0", 100, 0, 100, 0, 1},  // a missing phase is unknown
      {"amplitude phase", "1 2 3 50 0.5", -50, 0, 50, 2, 1},
      {"intensity", "1 2 3 400", 20, 0, 20, 0, 0},
      {"intensity", "1 2 3 -5", 0, 0, 0, 0, 0},
      {"intensity", "-1 +2 3 +.25E0", 0.5f, 0, 0.5f, 0, 0},  // the E is no allowed character
      {"a b", "1 0 0 3 4", 3, -4, 5, 0, 1},
      {"a b", "1 0 0 3", 3, 0, 3, 0, 1},                       // b takes 0
      {"amplitude_difference", "1 0 0 -7.5", 7.5f, 0, 7.5f, 0, 0},
      {"amplitude dummy", "1 0 0 8 123 456", 8, 0, 8, 0, 0},   // words after the items are ignored
  };
  for (const Case& c : cases) {
    cubicjob(c.items);
    Read r = readline(c.line);
    std::string what = std::string(c.items) + ": " + c.line;
    // Exponent notation is refused. The row with the E must fail with the general reading message,
    // which carries the reflection number and echoes the line.
    if (std::string(c.line).find('E') != std::string::npos) {
      EXPECT_EQ(r.flag, 100) << what;
      EXPECT_EQ(r.messages, "Error reading  reflection number     1\nLately reading: -1 +2 3 +.25E0\n");
      continue;
    }
    ASSERT_EQ(r.flag, 0) << what << '\n' << r.messages;
    EXPECT_EQ(r.accepted, 1);
    const qx::ReflectionEntry& e = qx::qx_module.refl[0];
    EXPECT_NEAR(e.inputa, c.a, 1e-4) << what;
    EXPECT_NEAR(e.inputb, c.b, 1e-4) << what;
    EXPECT_NEAR(e.obsamp, c.fobs, 1e-4) << what;
    EXPECT_EQ(static_cast<int>(e.code), c.code) << what;
    EXPECT_EQ(qx::qx_module.haveab, c.haveab) << what;
  }
}

// fwhm values are stored in curra. The short second line gets group 0, keeps width 0.3 from the
// line before, and its intensity 9 becomes amplitude 3. ngroups follows the group number 2 read on
// the first line.
TEST(ReflectionLine, IndicesGroupsAndWidths) {
  cubicjob("intensity group fwhm dummy", 3);
  EXPECT_EQ(readline("1 -2 3 16 2 0.3 7", 1).flag, 0);
  // a short line: group 0, width and dummy from the line before
  EXPECT_EQ(readline("0 0 4 9", 2).flag, 0);
  const auto& refl = qx::qx_module.refl;
  EXPECT_EQ(refl[0].indices, (std::vector<int32_t>{1, -2, 3}));
  EXPECT_EQ(refl[0].group, 2);
  EXPECT_FLOAT_EQ(refl[0].curra, 0.3f);
  EXPECT_EQ(refl[1].group, 0);
  EXPECT_FLOAT_EQ(refl[1].curra, 0.3f);
  EXPECT_FLOAT_EQ(refl[1].obsamp, 3.0f);
  EXPECT_EQ(qx::qx_module.ngroups, 2);
  // With a = 10, sin(theta)/lambda is sqrt(h²+k²+l²)/20. (0 0 4) gives 0.2, which exceeds the
  // 0.187 of (1 -2 3).
  EXPECT_NEAR(qx::qx_module.maxinputsthl, 0.2f, 1e-6);  // (0 0 4)
}

// Every failure prints its specific message and then "Lately reading:" with the whole line.
// Indices must be three integers. An observed quantity may be neither absent nor "?", unlike a
// phase. A negative group adds a line explaining the allowed range.
TEST(ReflectionLine, ReadingErrors) {
  struct Case {
    const char* items;
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"intensity", "1 2 3 1.2E+03", "Error reading  reflection number     7\n"},
      {"intensity", "1 2 3,4", "Error reading  reflection number     7\n"},
      {"intensity", "1 2", "Error reading indices of the reflection number     7\n"},
      {"intensity", "1 2.0 3 4", "Error reading indices of the reflection number     7\n"},
      // an observed quantity may not be left out
      {"intensity", "1 2 3", "Error reading the component intensity of the reflection number     7\n"},
      {"amplitude", "1 2 3", "Error reading the component amplitude of the reflection number     7\n"},
      {"a b", "1 2 3", "Error reading the component a of the reflection number     7\n"},
      {"amplitude_difference", "1 2 3",
       "Error reading the component amplitude_difference of the reflection number     7\n"},
      {"intensity", "1 2 3 ?", "Error reading the component intensity of the reflection number     7\n"},
      {"intensity", "1 2 3 1..2", "Error reading the component intensity of the reflection number     7\n"},
      {"intensity group", "1 2 3 4 -1",
       "Error reading the component group of the reflection number     7\n"
       "An overlap group is a number from 1 on, or 0 for a reflection without overlap.\n"},
  };
  for (const Case& c : cases) {
    cubicjob(c.items, 7);
    Read r = readline(c.line, 7);
    EXPECT_EQ(r.flag, 100) << c.line;
    EXPECT_EQ(r.messages, std::string(c.message) + "Lately reading: " + c.line + "\n") << c.line;
  }
  // an item table without an amplitude (no dataformat line leaves one)
  // takes no value from outside the list
  cubicjob("", 7);
  // The table is built by hand: defaultformatflags resets every kind, a and b are marked absent,
  // and one dummy is the only item. The line "1 2 3 4" therefore has no column to take an
  // amplitude from, and onerefl refuses it.
  auto& im = qx::input_module;
  im.formatflag = qx::defaultformatflags();
  im.formatflag[qx::itema] = {"a", 0, -1};
  im.formatflag[qx::itemb] = {"b", 0, -1};
  im.formatflag[qx::itemdummy] = {"dummy", 1, 0};
  im.dataitem[0] = {"dummy", qx::itemdummy, 0.0f};
  im.ndataitems = 1;
  Read r = readline("1 2 3 4", 7);
  EXPECT_EQ(r.flag, 100);
  EXPECT_EQ(r.messages, "Error reading the amplitude of the reflection number     7\n"
                        "The items of keyword dataformat give no amplitude.\nLately reading: 1 2 3 4\n");
}

// In d units a limit in Å becomes sin(theta)/lambda = 1/(2d), so d = 1 gives 0.5 and d = 2 gives
// 0.25. A limit of -100 means it was not given: the range is then open (sthl minimum 0, dmax
// 100000), or fully open when both are -100 (sthl maximum 10000, dmin 0). The two limits may come
// in either order.
TEST(Resolution, Conversion) {
  struct Case {
    float units, r1, r2;
    float sthlmin, sthlmax, dmin, dmax;
  };
  const Case cases[] = {
      {1, 1.0f, -100, 0, 0.5f, 1.0f, 100000},
      {1, 2.0f, 1.0f, 0.25f, 0.5f, 1.0f, 2.0f},
      {0, 0.5f, -100, 0, 0.5f, 1.0f, 100000},
      {0, 0.5f, 0.1f, 0.1f, 0.5f, 1.0f, 5.0f},
      {0, -100, -100, 0, 10000, 0, 100000},
  };
  for (const Case& c : cases) {
    qx::resetrunstate();
    auto& q = qx::qx_module;
    q.resunits = c.units == 1 ? qx::ResUnits::d : qx::ResUnits::sthl;
    q.reslimit1 = c.r1;
    q.reslimit2 = c.r2;
    qx::convertresolution();
    EXPECT_FLOAT_EQ(q.reflsthlmin, c.sthlmin) << c.r1 << ' ' << c.r2;
    EXPECT_FLOAT_EQ(q.reflsthlmax, c.sthlmax) << c.r1 << ' ' << c.r2;
    EXPECT_FLOAT_EQ(q.refldmin, c.dmin) << c.r1 << ' ' << c.r2;
    EXPECT_FLOAT_EQ(q.refldmax, c.dmax) << c.r1 << ' ' << c.r2;
  }
  // the limit of missing follows the units of reslimit
  qx::resetrunstate();
  qx::qx_module.resunits = qx::ResUnits::d;
  qx::qx_module.fillmissingsthl = 0.8f;
  qx::qx_module.fillmissinggiven = 1;
  qx::convertresolution();
  // The given limit 0.8 is read in the units of reslimit (d here), so it becomes 1/(2·0.8) =
  // 0.625.
  EXPECT_FLOAT_EQ(qx::qx_module.fillmissingsthl, 0.625f);
}

// With a = 10, (3 4 0) lies at 5/20 = 0.25, exactly on the lower bound, and is kept. (9 4 0) lies
// at sqrt(97)/20 ≈ 0.492. (11 0 0) at 0.55 is dropped before its "?" could cause an error, yet it
// still raises maxinputsthl.
TEST(Resolution, OutsideLimitsNotKept) {
  cubicjob("intensity");
  auto& q = qx::qx_module;
  q.resunits = qx::ResUnits::d;
  q.reslimit1 = 2.0f;
  q.reslimit2 = 1.0f;  // 0.25 <= sin(theta)/lambda <= 0.5
  qx::convertresolution();
  EXPECT_EQ(readline("4 0 0 1").accepted, 0);    // 0.2
  EXPECT_EQ(readline("3 4 0 1").accepted, 1);    // 0.25 exactly
  EXPECT_EQ(readline("6 0 0 1").accepted, 1);    // 0.3
  EXPECT_EQ(readline("9 4 0 1").accepted, 1);    // 0.49
  EXPECT_EQ(readline("11 0 0 ?").accepted, 0);   // dropped before its values are read
  EXPECT_NEAR(q.maxinputsthl, 0.55f, 1e-6);
}

// Two reflections whose 2 theta are the given angles: (1 0 0) and (0 1 0)
// of an orthorhombic cell with lambda 1.
void twoangles(float first, float second, float fwhm) {
  qx::resetrunstate();
  auto& q = qx::qx_module;
  // edge gives d = 1/(2 sin theta) for the requested 2 theta at lambda 1. A cell edge of that
  // length puts (1 0 0) or (0 1 0) at that angle.
  auto edge = [](float twotheta) { return 1.0f / (2.0f * std::sin(twotheta * float(M_PI) / 360.0f)); };
  q.cell = {edge(first), edge(second), 10, 90, 90, 90, 0};
  int flag = 0;
  qx::allfromcell(flag);
  q.lambda = 1.0f;
  q.fwhmlim = 0.2f;
  q.refl.assign(2, qx::ReflectionEntry{});
  q.refl[0].indices = {1, 0, 0};
  q.refl[1].indices = {0, 1, 0};
  q.refl[0].curra = q.refl[1].curra = fwhm;
  // totalf counts the reflections, and endf is the index of the last one that fwhm2groups
  // considers.
  q.totalf = 2;
  q.endf = 1;
}

TEST(OverlapGroups, FromPeakWidths) {
  // Two reflections overlap when their 2 theta differ by no more than fwhmlim times the width:
  // 0.05 ≤ 0.2 · 0.3 = 0.06. currb then holds each reflection's 2 theta.
  twoangles(10.00f, 10.05f, 0.3f);  // 0.05 <= 0.2 * 0.3
  int flag = 0;
  qx::fwhm2groups(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(qx::qx_module.ngroups, 1);
  EXPECT_EQ(qx::qx_module.refl[0].group, 1);
  EXPECT_EQ(qx::qx_module.refl[1].group, 1);
  EXPECT_NEAR(qx::qx_module.refl[1].currb, 10.05f, 1e-3);

  // A gap of 0.07 exceeds 0.06, so there is no group. The sort by angle moves (0 1 0), at 10.00,
  // in front.
  twoangles(10.07f, 10.00f, 0.3f);  // 0.07 > 0.06; sorted by angle
  qx::fwhm2groups(flag);
  EXPECT_EQ(qx::qx_module.ngroups, 0);
  EXPECT_EQ(qx::qx_module.refl[0].indices, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(qx::qx_module.refl[0].group, 0);
  EXPECT_EQ(qx::qx_module.refl[1].group, 0);
}

TEST(OverlapGroups, RunsAndEdgeCases) {
  // (h 0 0) of a cubic cell a = 100 with lambda 1 lie about 0.573 degrees
  // apart; widths of 3 overlap (0.6), a width of 0.1 next to 3 does not.
  // In angle order the widths 3 3 3 0.1 3 3 give the groups 1 1 1 0 2 2.
  qx::resetrunstate();
  auto& q = qx::qx_module;
  q.cell = {100, 100, 100, 90, 90, 90, 0};
  int flag = 0;
  qx::allfromcell(flag);
  q.lambda = 1.0f;
  q.fwhmlim = 0.2f;
  // The input order is shuffled so the check below can see that fwhm2groups reorders by angle,
  // which here means by h. width is indexed by h - 1, so every reflection keeps its own width
  // after the move.
  const int order[] = {5, 1, 4, 2, 6, 3};
  const float width[] = {3, 3, 3, 0.1f, 3, 3};
  q.refl.assign(6, qx::ReflectionEntry{});
  for (int i = 0; i < 6; ++i) {
    q.refl[i].indices = {order[i], 0, 0};
    q.refl[i].curra = width[order[i] - 1];
  }
  q.endf = 5;
  qx::fwhm2groups(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(q.ngroups, 2);
  const int groups[] = {1, 1, 1, 0, 2, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(q.refl[i].indices[0], i + 1);
    EXPECT_EQ(q.refl[i].group, groups[i]) << i;
  }

  // fewer than two reflections make no groups
  q.ngroups = 0;
  // endf 0 means a single reflection, which is left without a group and without an error.
  q.endf = 0;
  qx::fwhm2groups(flag);
  EXPECT_EQ(q.ngroups, 0);
  EXPECT_EQ(flag, 0);

  // a reflection beyond the reach of the wavelength is named
  q.lambda = 250.0f;
  q.endf = 1;
  testing::internal::CaptureStdout();
  qx::fwhm2groups(flag);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_EQ(flag, 100);
  EXPECT_NE(messages.find("the reflection 1 0 0 lies beyond the reach of the wavelength 250.0000"),
            std::string::npos) << messages;
}

}  // namespace
