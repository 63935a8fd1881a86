#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/space_group_choices.h"
#include "model/space_group_table.h"

namespace {

// The alternatives of a row's labels, blanks ("_") taken out.
std::vector<std::string> alternatives(const char* labels) {
  std::vector<std::string> out;
  std::string text = labels;
  for (size_t start = 0;;) {
    const size_t end = text.find(" = ", start);
    std::string a = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string symbol;
    for (char c : a)
      if (c != '_') symbol += c;
    out.push_back(symbol);
    if (end == std::string::npos) return out;
    start = end + 3;
  }
}

}  // namespace

TEST(SpaceGroupChoices, SettingsListFollowsTheTableOfSettings) {
  // Every row of the built-in table in its order, monoclinic rows by their
  // full symbol (four parts), and the short symbol of the monoclinic groups
  // but P21/m before their first row (C2/m after its first).
  std::vector<std::string> expected;
  int last = 0;
  for (const dvz::HallSettingRow& row : dvz::HallSettingTable) {
    const std::vector<std::string> a = alternatives(row.labels);
    std::string symbol = a.front();
    const bool monoclinic = row.number >= 3 && row.number <= 15;
    if (monoclinic) {
      for (const std::string& s : a)
        if (s.size() > symbol.size()) symbol = s;  // the full symbol is the longest
      if (row.number != last && row.number != 11 && row.number != 12) expected.push_back(a.front());
    }
    expected.push_back(symbol);
    if (row.number == 12 && row.number != last) expected.push_back(a.front());
    last = row.number;
  }
  ASSERT_EQ(expected.size(), dvz::SETTINGSYMBOLS.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], dvz::SETTINGSYMBOLS[i]) << "item " << i;
}

TEST(SpaceGroupChoices, StandardListIsOneSymbolPerNumber) {
  // Each item names its space-group type: the table's first row of that
  // number lists it among its symbols (older symbols for 39, 41, 64, 67, 68).
  for (size_t n = 1; n <= 230; ++n) {
    const char* item = dvz::STANDARDSYMBOLS[n - 1];
    bool found = false;
    for (const dvz::HallSettingRow& row : dvz::HallSettingTable)
      if (row.number == static_cast<int>(n))
        for (const std::string& s : alternatives(row.labels)) found = found || s == item;
    if (n == 39 || n == 41 || n == 64 || n == 67 || n == 68) continue;
    EXPECT_TRUE(found) << n << " " << item;
  }
}
