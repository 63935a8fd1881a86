/*
 * Turns a space-group symbol into a row of HallSettingTable. The text before ":" is a number, a
 * Schoenflies symbol or a Hermann-Mauguin label; the text after it is a setting code that
 * ParseSettingCode reads. A trailing H, R, S or Z of the main part is merged into that code. Rows
 * match by number or by MatchLabel, and accepted() then compares the row's own code with the
 * user's. Later passes retry a short monoclinic label with unique-axis 1s added.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/space_group_table.h"

namespace dvz {

namespace {

// text is the spelling searched for; means is what SettingCode::axes receives, so "bac" is stored
// as "ba-c".
struct AxesCode {
  const char* text;
  const char* means;
};

// Tried in this order; the first that is a prefix of the text wins, so the
// long orthorhombic codes come before the short monoclinic ones.
constexpr AxesCode AxesCodeList[24] = {
    {"abc", "abc"}, {"ba-c", "ba-c"}, {"cab", "cab"}, {"-cba", "-cba"}, {"bca", "bca"},
    {"a-cb", "a-cb"}, {"bac", "ba-c"}, {"cba", "-cba"}, {"acb", "a-cb"}, {"-b", "-b"},
    {"b-", "-b"}, {"bb", "-b"}, {"bb", "-b"}, {"-c", "-c"}, {"c-", "-c"},
    {"bc", "-c"}, {"cb", "-c"}, {"-a", "-a"}, {"a-", "-a"}, {"ba", "-a"},
    {"ab", "-a"}, {"b", "b"}, {"c", "c"}, {"a", "a"}};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool isletter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isdigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Copy without white space and underscores.
std::string squeeze(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '_') out += c;
  return out;
}

// Group number of a Schoenflies symbol, 0 when it is none. The "^" of a
// table name stands for any one character that is neither letter nor digit.
int schoenfliesnumber(std::string_view text) {
  // Names are compared only at equal length and without regard to case; index n is group n + 1.
  for (int n = 0; n < 230; ++n) {
    const char* name = SchoenfliesNames[n];
    const std::size_t len = std::strlen(name);
    if (len != text.size()) continue;
    std::size_t i = 0;
    for (; i < len; ++i) {
      if (name[i] == '^') {
        if (isletter(text[i]) || isdigit(text[i])) break;
      } else if (upper(name[i]) != upper(text[i])) {
        break;
      }
    }
    if (i == len) return n + 1;
  }
  return 0;
}

// Reads the alternative up to "=" with blanks and underscores dropped.
std::string labelchars(std::string_view alternative) {
  std::string out;
  for (char c : alternative) {
    // Stopping at "=" reads one alternative only; later ones are reached by passing the text after
    // an "=".
    if (c == '=') break;
    if (c != ' ' && c != '_') out += upper(c);
  }
  return out;
}

// Both strings are upper-cased, so a bar may be typed as "-" or as the letter b.
bool isbar(char c) { return c == '-' || c == 'B'; }

enum class Reading { prefixbar, postfixbar, cubicthree };

// A label "-" is matched by a bar before the next character (prefixbar: "P-1" against "PB1") or
// after it (postfixbar: "P1-"). In cubicthree it is dropped before a 3 ("FM-3M" against "FM3M").
// The whole text must be used up.
bool matchreading(const std::string& label, const std::string& text, Reading reading) {
  std::size_t i = 0, j = 0;
  while (i < label.size()) {
    if (label[i] == '-') {
      if (reading == Reading::cubicthree && i + 1 < label.size() && label[i + 1] == '3') {
        ++i;
        continue;
      }
      if (reading == Reading::postfixbar && i + 1 < label.size()) {
        if (j + 1 >= text.size() || text[j] != label[i + 1] || !isbar(text[j + 1])) return false;
        i += 2;
        j += 2;
        continue;
      }
      if (j >= text.size() || !isbar(text[j])) return false;
    } else if (j >= text.size() || text[j] != label[i]) {
      return false;
    }
    ++i;
    ++j;
  }
  return j == text.size();
}

// 1 or 2 for the alternative of the row's labels that the text matches, else 0;
// a third alternative is never compared here.
int matchalternative(const HallSettingRow& row, std::string_view text) {
  std::string_view labels = row.labels;
  if (MatchLabel(row.number, labels, text)) return 1;
  const auto eq = labels.find('=');
  if (eq != std::string_view::npos && MatchLabel(row.number, labels.substr(eq + 1), text)) return 2;
  return 0;
}

bool accepted(const HallSettingRow& row, const SettingCode& user, int match, bool hm) {
  const SettingCode own = *ParseSettingCode(row.code);
  // Monoclinic rows: with no axes given, the unique axis is b unless a label matched the row's
  // second alternative. With no cell given, cell choice 1 wins; for a row with cell '2', cell
  // stays blank and match is 1, so every test fails.
  if (row.number >= 3 && row.number <= 15) {
    if (user.axeskind != ' ' || user.axes.size() > 2) return false;
    std::string wanted = user.axes;
    if (wanted.empty()) wanted = (hm && match == 2) ? own.axes : "b";
    if (own.axes != wanted) return false;
    const char cell = user.cell != ' ' ? user.cell : (own.cell == '1' ? '1' : ' ');
    return (cell == ' ' && match == 2) || own.cell == cell || (own.cell == ' ' && cell == '1') ||
           (own.cell == '1' && cell == ' ');
  }
  // Rows with an axes kind take no other setting field, and a blank kind selects H.
  if (own.axeskind != ' ') {
    if (user.origin != ' ' || user.cell != ' ' || !user.axes.empty()) return false;
    return user.axeskind == own.axeskind || (user.axeskind == ' ' && own.axeskind == 'H');
  }
  if (user.axeskind != ' ') return false;
  // A blank origin counts as 1. A number alone, which always has match 0, takes only a row with no
  // axes code.
  auto norm = [](char origin) { return origin == ' ' ? '1' : origin; };
  if (norm(user.origin) != norm(own.origin)) return false;
  if (!user.axes.empty()) return own.axes == user.axes || (user.axes == "abc" && own.axes.empty());
  return match != 0 || own.axes.empty();
}

// Merges the setting letter that ended the main part into one field.
bool mergeletter(char& field, char value) {
  // False when the code already holds a different value, as in "R3R:H".
  if (field == ' ') field = value;
  return field == value;
}

}  // namespace

std::optional<SettingCode> ParseSettingCode(std::string_view text) {
  SettingCode code;
  bool havechar = false, haveaxes = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = upper(text[pos]);
    // Only the first of 1, 2, 3, S, Z, H, R is read this way; a second one finds no axes entry and
    // fails the parse. 1 and 2 set origin and cell, 3 sets cell, and S and Z set origin.
    if (!havechar && (c == '1' || c == '2' || c == '3' || c == 'S' || c == 'Z' || c == 'H' ||
                      c == 'R')) {
      havechar = true;
      ++pos;
      if (c == '1' || c == '2') code.origin = code.cell = c;
      else if (c == '3') code.cell = c;
      else if (c == 'S') code.origin = '1';
      else if (c == 'Z') code.origin = '2';
      else code.axeskind = c;
      continue;
    }
    if (haveaxes) return std::nullopt;
    const AxesCode* found = nullptr;
    // Example "b1": the longer entries fail, "b" matches, and then "1" sets origin and cell to
    // '1'.
    for (const AxesCode& entry : AxesCodeList) {
      const std::size_t len = std::strlen(entry.text);
      if (text.size() - pos < len) continue;
      std::size_t i = 0;
      while (i < len && upper(text[pos + i]) == upper(entry.text[i])) ++i;
      if (i == len) {
        found = &entry;
        break;
      }
    }
    if (!found) return std::nullopt;
    haveaxes = true;
    code.axes = found->means;
    pos += std::strlen(found->text);
  }
  return code;
}

bool MatchLabel(int number, std::string_view alternative, std::string_view text) {
  const std::string label = labelchars(alternative);
  std::string user;
  for (char c : text)
    if (c != ' ' && c != '_') user += upper(c);
  return matchreading(label, user, Reading::prefixbar) ||
         matchreading(label, user, Reading::postfixbar) ||
         (number >= 195 && number <= 230 && matchreading(label, user, Reading::cubicthree));
}

std::string AddUniqueAxis(char axis, std::string_view text) {
  if (text.empty()) return {};
  const std::string first(text.substr(0, 1));
  const std::string rest(text.substr(1));
  switch (upper(axis)) {
    // With "P21": axis a gives "P2111", c gives "P1121", and anything else gives "P1211".
    case 'A': return first + rest + "11";
    case 'C': return first + "11" + rest;
    default: return first + "1" + rest + "1";
  }
}

const HallSettingRow* LookupSetting(std::string_view symbol) {
  const auto colon = symbol.find(':');
  std::string main = squeeze(symbol.substr(0, colon));
  const std::string setting =
      colon == std::string_view::npos ? std::string() : squeeze(symbol.substr(colon + 1));
  if (main.empty() || main.size() > 20 || setting.size() > 5) return nullptr;

  char letter = 0;
  // "R3H" gives main part "R3" and letter H; a one-character main part keeps its letter.
  if (main.size() >= 2) {
    const char last = upper(main.back());
    if (last == 'H' || last == 'R' || last == 'S' || last == 'Z') {
      letter = last;
      main.pop_back();
    }
  }

  int number = 0;
  bool hm = false;
  // A leading letter is tried as a Schoenflies symbol first; if none matches, the text is read as
  // a Hermann-Mauguin label.
  if (isletter(main[0])) {
    number = schoenfliesnumber(main);
    hm = number == 0;
  } else {
    for (char c : main) {
      if (!isdigit(c)) return nullptr;
      number = std::min(number * 10 + (c - '0'), 1000);
    }
    if (number < 1 || number > 230) return nullptr;
  }

  auto parsed = ParseSettingCode(setting);
  if (!parsed) return nullptr;
  SettingCode user = *parsed;
  if (letter == 'H' || letter == 'R') {
    if (!mergeletter(user.axeskind, letter)) return nullptr;
  } else if (letter == 'S' || letter == 'Z') {
    if (!mergeletter(user.origin, letter == 'S' ? '1' : '2')) return nullptr;
  }
  if (user.origin != ' ' && user.axeskind != ' ') return nullptr;

  bool skipthird = false;
  // Passes 2 to 4 run only for labels and only over monoclinic rows. Pass 2 takes the axis from
  // the user's axes (b by default), pass 3 uses c when no axes were given, and pass 4 uses the
  // label's last letter, so "P21b" becomes "P1211".
  for (int pass = 1; pass <= 4; ++pass) {
    std::string text = main;
    if (pass > 1) {
      if (!hm) return nullptr;
      if (pass > 2 && !user.axes.empty()) return nullptr;
      if (pass == 2) {
        char axis = 'b';
        for (char c : user.axes)
          if (isletter(c)) {
            axis = c;
            break;
          }
        text = AddUniqueAxis(axis, main);
        if (text.size() > 20) {
          // Pass 3 adds as many characters as pass 2, so it would be too long as well.
          skipthird = true;
          continue;
        }
      } else if (pass == 3) {
        if (skipthird) continue;
        text = AddUniqueAxis('c', main);
      } else {
        const char axis = upper(main.back());
        if (main.size() < 2 || (axis != 'A' && axis != 'B' && axis != 'C')) return nullptr;
        text = AddUniqueAxis(axis, std::string_view(main).substr(0, main.size() - 1));
        if (text.size() > 20) return nullptr;
      }
    }
    for (const HallSettingRow& row : HallSettingTable) {
      if (pass > 1 && row.number > 15) break;
      const int match = hm ? matchalternative(row, text) : 0;
      // The first row in table order that is accepted is returned.
      if (row.number != number && match == 0) continue;
      if (accepted(row, user, match, hm)) return &row;
    }
  }
  return nullptr;
}

}  // namespace dvz
