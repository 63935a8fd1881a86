#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/dataformat.h"
#include "driver/run_state.h"

namespace {

struct Outcome {
  int flag = 0;
  std::string messages;
};

Outcome dataformatline(const std::string& rest) {
  Outcome o;
  testing::internal::CaptureStdout();
  qx::dataformat(rest, o.flag);
  o.messages = testing::internal::GetCapturedStdout();
  return o;
}

TEST(DataFormat, RuleTable) {
  struct Case {
    const char* list;
    const char* message;  // empty: accepted
  };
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
    qx::resetrunstate();
    Outcome o = dataformatline(c.list);
    EXPECT_EQ(o.messages, c.message) << '"' << c.list << '"';
    EXPECT_EQ(o.flag, *c.message ? 100 : 0) << '"' << c.list << '"';
  }
}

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

TEST(DataFormat, Presets) {
  struct Case {
    const char* word;
    const char* start;
    const char* end;
    const char* widths;
  };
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

TEST(FixedColumns, PositionsAndSplitting) {
  qx::resetrunstate();
  dataformatline("shelx");
  int flag = 0;
  qx::dataitemcolumns(flag);
  EXPECT_EQ(flag, 0);
  // h, k, l in columns 1-4, 5-8, 9-12, the intensity in 13-20
  EXPECT_EQ(qx::input_module.dataitempos, (std::vector<int>{0, 4, 8, 12, 20}));
  EXPECT_EQ(qx::fixedcolumnsline("  -1  12-103 1234.56   99.12"), "  -1   12 -103  1234.56");
  EXPECT_EQ(qx::fixedcolumnsline("   1   2"), "   1    2  ");

  qx::resetrunstate();
  qx::qx_module.sdim = 4;
  dataformatline("amplitude phase");
  qx::input_module.dataitemwidths = "3 7 5";
  qx::dataitemcolumns(flag);
  EXPECT_EQ(qx::input_module.dataitempos, (std::vector<int>{0, 3, 6, 9, 12, 19, 24}));
}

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
