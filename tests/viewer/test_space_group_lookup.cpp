// Space-group symbols to rows of the table of settings: the readings of
// numbers, Schoenflies and Hermann-Mauguin symbols, the monoclinic passes,
// and the item lists of the space-group dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "model/space_group_table.h"

using dvz::HallSettingTable;
using dvz::LookupSetting;

namespace {

// Names a looked-up row as the cases below write it: the number, then ':' and the code when the
// code is not empty, so 14 with code b1 gives "14:b1" and 221 with no code gives "221"; a null
// result reads "none".
std::string rowname(const dvz::HallSettingRow* row) {
  if (!row) return "none";
  return std::to_string(row->number) + (*row->code ? std::string(":") + row->code : "");
}

// Splits a dialog list from the test data folder on whitespace, so no item may hold a space; a
// missing file gives an empty list, which the callers' size checks catch.
std::vector<std::string> readitems(const std::string& name) {
  std::ifstream in(std::string(QX_TEST_DATA) + "/viewer/" + name);
  std::vector<std::string> items;
  for (std::string item; in >> item;) items.push_back(item);
  return items;
}

}  // namespace

// Pins how many rows carry each setting code and how many fall in the monoclinic numbers 3 to 15;
// indices 14 and 229 of the name list are groups 15 and 230.
TEST(SpaceGroupTable, CountsOfSettingCodes) {
  std::map<std::string, int> count;
  int monoclinic = 0;
  for (const auto& row : HallSettingTable) {
    ++count[row.code];
    if (row.number >= 3 && row.number <= 15) ++monoclinic;
  }
  EXPECT_EQ(count[""], 186);
  EXPECT_EQ(count["1"], 24);
  EXPECT_EQ(count["2"], 24);
  EXPECT_EQ(count["H"], 7);
  EXPECT_EQ(count["R"], 7);
  EXPECT_EQ(monoclinic, 105);
  EXPECT_STREQ(dvz::SchoenfliesNames[14], "C2h^6");
  EXPECT_STREQ(dvz::SchoenfliesNames[229], "Oh^10");
}

TEST(SpaceGroupLookup, SymbolsAsWritten) {
  // Each pair is a symbol as typed and the expected rowname: spaces, underscores and letter case
  // are ignored, a suffix or code picks the setting, and bad numbers, codes or clashing suffixes
  // give no row.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "1"}, {"P1", "1"}, {"P-1", "2"}, {"P -1", "2"}, {"P1-", "2"}, {"PB1", "2"},
      {"14", "14:b1"}, {"P21/c", "14:b1"}, {"P 1 21/c 1", "14:b1"}, {"C2h^5", "14:b1"},
      {"p_21/c", "14:b1"}, {"  P21/c ", "14:b1"},
      {"P21/n", "14:b2"}, {"P21/b", "14:c3"}, {"P 21/c:c", "14:c1"}, {"P1121/a", "14:c1"},
      {"C2/c", "15:b1"}, {"C2h-6", "15:b1"}, {"P2", "3:b"}, {"P112", "3:c"}, {"3:a", "3:a"},
      {"R-3", "148:H"}, {"R-3:R", "148:R"}, {"R-3R", "148:R"}, {"R-3H", "148:H"},
      {"Pm3m", "221"}, {"Pm-3m", "221"}, {"Oh^1", "221"}, {"Pm3-m", "221"},
      {"Fd3m", "227:1"}, {"Fd-3m:2", "227:2"}, {"Fd-3mZ", "227:2"}, {"Fd-3mS", "227:1"},
      {"P4/n", "85:1"}, {"P 4/n:2", "85:2"}, {"P4/n:1", "85:1"},
      {"Pcab", "61:ba-c"}, {"Pbnm", "62:cab"}, {"Cmca", "64"}, {"Pnma:abc", "62"},
      {"62:cab", "62:cab"}, {"Pbnm:cab", "62:cab"},
      {"62:bac", "62:ba-c"}, {"Pnma:cab", "none"}, {"Ccca:2", "68:2"},
      {"0", "none"}, {"231", "none"}, {"abc", "none"}, {"Cmce", "none"},
      {"P123456789012345678901", "none"}, {"", "none"}, {":b", "none"},
      {"P21/c:abcabc", "none"}, {"R-3H:R", "none"}, {"Fd-3mS:2", "none"},
      {"R-3:1H", "none"}, {"12a", "none"}, {"P21/c:xyz", "none"}, {"P21/c:c1b", "none"},
  };
  for (const auto& [symbol, expected] : cases)
    EXPECT_EQ(rowname(LookupSetting(symbol)), expected) << "symbol \"" << symbol << '"';
  // The leading space or minus sign is part of the stored Hall string.
  EXPECT_STREQ(LookupSetting("P21/c")->hall, "-P 2ybc");
  EXPECT_STREQ(LookupSetting("P4/n")->hall, " P 4ab -1ab");
  EXPECT_STREQ(LookupSetting("P 4/n:2")->hall, "-P 4a");
}

// Round trip: each row's number and code must find that very row, so no pair may repeat in the
// table.
TEST(SpaceGroupLookup, EveryRowIsFoundByNumberAndCode) {
  for (const auto& row : HallSettingTable) {
    const std::string symbol =
        std::to_string(row.number) + (*row.code ? std::string(":") + row.code : "");
    EXPECT_EQ(LookupSetting(symbol), &row) << symbol;
  }
}

// Axis letters are lowered ("CAB2" gives "cab"), a bare permutation gains its minus ("acb" gives
// "a-cb"), and repeated or missing axes are refused; AddUniqueAxis pads with 1s to put the symbol
// on the given axis.
TEST(SpaceGroupLookup, SettingCodes) {
  auto code = dvz::ParseSettingCode("-b1");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->axes, "-b");
  EXPECT_EQ(code->cell, '1');
  EXPECT_EQ(code->origin, '1');
  code = dvz::ParseSettingCode("CAB2");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->axes, "cab");
  EXPECT_EQ(code->origin, '2');
  code = dvz::ParseSettingCode("acb");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->axes, "a-cb");
  code = dvz::ParseSettingCode("h");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->axeskind, 'H');
  EXPECT_FALSE(dvz::ParseSettingCode("12"));
  EXPECT_FALSE(dvz::ParseSettingCode("bb1c"));
  EXPECT_EQ(dvz::AddUniqueAxis('a', "P21/c"), "P21/c11");
  EXPECT_EQ(dvz::AddUniqueAxis('b', "P21/c"), "P121/c1");
  EXPECT_EQ(dvz::AddUniqueAxis('c', "P21/c"), "P1121/c");
}

// The standard list of the space-group dialog holds the 230 types in number
// order.
TEST(SpaceGroupLookup, StandardDialogItems) {
  const auto items = readitems("sg_combo_standard.txt");
  ASSERT_EQ(items.size(), 230u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto* row = LookupSetting(items[i]);
    ASSERT_NE(row, nullptr) << items[i];
    EXPECT_EQ(row->number, static_cast<int>(i) + 1) << items[i];
  }
}

// The non-standard list holds the symbol of every row in table order, with
// the short symbol of twelve monoclinic groups as one more item: each item
// finds a row of its group, and each row's own item (unless it repeats the
// item before it) finds that very row.
TEST(SpaceGroupLookup, NonStandardDialogItems) {
  const auto items = readitems("sg_combo_nonstandard.txt");
  ASSERT_EQ(items.size(), 542u);
  std::vector<int> expected;
  for (const auto& row : HallSettingTable) {
    // Testing data() first avoids reading before the table's start.
    const bool first = &row == HallSettingTable.data() || (&row - 1)->number != row.number;
    // Twelve groups, 3 to 15 but 11, get one extra item of their number at their first row, which
    // with 530 rows makes 542.
    if (first && row.number >= 3 && row.number <= 15 && row.number != 11)
      expected.push_back(row.number);
    expected.push_back(row.number);
  }
  ASSERT_EQ(expected.size(), items.size());

  std::size_t next = 0;  // next table row to meet in the list
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto* found = LookupSetting(items[i]);
    ASSERT_NE(found, nullptr) << items[i];
    EXPECT_EQ(found->number, expected[i]) << items[i];
    if (next >= HallSettingTable.size()) continue;
    const auto& row = HallSettingTable[next];
    std::string labels = row.labels, own;
    // Monoclinic rows skip their first alternative, so own is the symbol after the first "= ".
    if (row.number >= 3 && row.number <= 15) labels = labels.substr(labels.find('=') + 2);
    for (char c : labels.substr(0, labels.find(" =")))
      if (c != '_') own += c;
    // next stays put, so the following item is still compared with the same row.
    if (items[i] != own) continue;  // a short monoclinic symbol
    // A repeated item finds the earlier row, so only the first of equal symbols is checked for
    // identity; the row still counts as met.
    if (i == 0 || items[i - 1] != items[i]) {
      EXPECT_EQ(found, &row) << items[i];
    }
    ++next;
  }
  EXPECT_EQ(next, HallSettingTable.size());
}
