/*
 * Implements the shared text tools, and none of them keeps any state between calls. firstword is
 * the one place where words are split off a buffer. oneint and onereal take one word with it
 * through onenumber and parse it strictly, and arrayint and arrayreal repeat that for each element
 * through arraynumbers. nextline and nextlineextern loop readline and cutline until a line holds
 * more than blanks; nextline also turns TABs into blanks and cuts comments before that test, so a
 * line holding only a comment is skipped.
 */
#include "driver/base/value_parsers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"

namespace qx {

namespace {

bool isseparator(char c) { return c == ' ' || c == '\t'; }

// A buffer of blanks and TABs only becomes empty.
void leftadjust(std::string& buffer) {
  size_t p = buffer.find_first_not_of(" \t");
  if (p == std::string::npos)
    buffer.clear();
  else
    buffer.erase(0, p);
}

// False on an empty text, so a lone sign or an exponent with no digits ("1e", "1e+") is rejected
// by its callers.
bool alldigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Shared frame of oneint and onereal.
template <typename T, typename Parse>
void onenumber(std::string& buffer, T& value, int& flag, Parse parse) {
  // The word is taken off even when it turns out not to be a number, so the next call reads the
  // word after it.
  std::string word = firstword(buffer, 1);
  if (word.empty()) {
    flag = flagmissing;
    return;
  }
  // Parsed into a local, so value keeps its earlier contents on a failed parse.
  T v{};
  if (parse(word, v)) {
    value = v;
    flag = 0;
  } else {
    flag = flagbadnumber;
  }
}

// Stops at the first missing word, and flag keeps the last nonzero flag of the words read. For
// example, three values from "1 x": values[0] becomes 1, "x" gives flagbadnumber, and the third
// finds no word, which writes "Expected 3, found 2" and sets flag 100.
template <typename T, typename One>
void arraynumbers(std::string& buffer, std::span<T> values, int& flag, One one, std::string_view kind) {
  flag = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    int f = 0;
    one(buffer, values[i], f);
    if (f == flagmissing) {
      errormsg("Error - not enough numbers in the list of " + std::string(kind) + ".");
      errormsg(fortranformat("('Expected',i2,', found ',i2)", {values.size(), i}));
      flag = flagmissing;
      return;
    }
    if (f != 0) flag = f;
  }
}

void cutline(std::string& line) {
  // The CR is dropped before the cut, so a line ending in CR loses only that character.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > static_cast<size_t>(maxlinelength)) line.resize(maxlinelength);
}

bool isblankline(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// Reads one line; status 0, negative at the end of the file, positive on a
// read error.
void readline(std::istream& in, std::string& line, int& status) {
  // getline also succeeds on a last line without a newline, so that line comes back with status 0;
  // status 1 only when the stream is bad.
  if (std::getline(in, line)) {
    status = 0;
  } else {
    line.clear();
    status = in.bad() ? 1 : -1;
  }
}

}  // namespace

// An optional sign and digits, nothing else; false also on overflow.
bool parseint(std::string_view word, int& value) {
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (!alldigits(word)) return false;
  // Read as long long so that "-2147483648" (2147483648, negated) still fits; more digits than a
  // long long holds make from_chars fail.
  long long v = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || ptr != word.data() + word.size()) return false;
  if (negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

// Fortran's real syntax: sign, digits with an optional point (at least one
// digit in all), an optional exponent E or D with an optionally signed
// integer. Checked here first, because from_chars would also take "inf",
// "nan" and hexadecimal forms.
bool parsereal(std::string_view word, float& value) {
  // A copy, so the exponent letter can be rewritten.
  std::string text(word);
  size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  size_t mantissastart = p;
  int ndigits = 0;
  bool point = false;
  // Takes digits and at most one point: "." alone fails on the digit count, and "1.2.3" stops at
  // the second point, which is no exponent letter, so it fails.
  for (; p < text.size(); ++p) {
    if (std::isdigit(static_cast<unsigned char>(text[p])))
      ++ndigits;
    else if (text[p] == '.' && !point)
      point = true;
    else
      break;
  }
  if (ndigits == 0) return false;
  if (p < text.size()) {
    char e = static_cast<char>(std::tolower(static_cast<unsigned char>(text[p])));
    if (e != 'e' && e != 'd') return false;
    // from_chars knows only 'e', so "1.5D3" is read as "1.5e3".
    text[p] = 'e';
    size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    if (!alldigits(std::string_view(text).substr(q))) return false;
  }
  // from_chars takes no '+' sign
  bool negative = text[0] == '-';
  // The mantissa is passed without its sign, which is applied at the end.
  const char* first = text.data() + mantissastart;
  const char* last = text.data() + text.size();
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ptr != last) return false;
  // "1e-400" underflows a double and reads as 0, while "1e400" fails; "1e39" fits a double but
  // fails the float range check below.
  if (ec == std::errc::result_out_of_range) {
    // too small for a double reads as zero, as in a Fortran read; too large fails
    size_t epos = text.find('e');
    if (epos == std::string::npos || text[epos + 1] != '-') return false;
    v = 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(negative ? -v : v);
  return true;
}

std::string_view trimright(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Quoted words keep their blanks: from `"a b" 5` the word is "a b" and, with remove set, the
// buffer becomes "5". The word is cut to 132 characters, but the whole word is taken off.
std::string firstword(std::string& buffer, int remove) {
  std::string word;
  size_t p = buffer.find_first_not_of(" \t");
  if (p == std::string::npos) {
    buffer.clear();
    return word;
  }
  bool quoted = buffer[p] == '"';
  if (quoted) ++p;
  size_t k = quoted ? buffer.find('"', p) : p;
  if (!quoted)
    while (k < buffer.size() && !isseparator(buffer[k])) ++k;
  // An unclosed quote makes k npos, so the word stays empty and the buffer is not erased even with
  // remove set, only left-adjusted.
  if (k != std::string::npos && (k < buffer.size() || !quoted)) {
    word = buffer.substr(p, k - p).substr(0, maxwordlength);
    if (remove != 0) buffer.erase(0, std::min(k + 1, buffer.size()));
  }
  leftadjust(buffer);
  return word;
}

void oneint(std::string& buffer, int& value, int& flag) { onenumber(buffer, value, flag, parseint); }

void onereal(std::string& buffer, float& value, int& flag) { onenumber(buffer, value, flag, parsereal); }

void arrayint(std::string& buffer, std::span<int> values, int& flag) {
  arraynumbers(buffer, values, flag, oneint, "integers");
}

void arrayreal(std::string& buffer, std::span<float> values, int& flag) {
  arraynumbers(buffer, values, flag, onereal, "reals");
}

// Compared as it stands, so "Yes" or "YES" set flag 100.
void yesno(std::string& buffer, int& value, int& flag) {
  flag = 0;
  std::string word = firstword(buffer, 0);
  if (word == "yes")
    value = 1;
  else if (word == "no")
    value = 0;
  else
    flag = flagmissing;
}

std::string tolow(std::string_view text) {
  std::string low(text);
  for (char& c : low)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return low;
}

void delcomments(std::string& line) {
  size_t p = line.find_first_of("#!");
  if (p != std::string::npos) line.resize(p);
}

// The order matters: tabs are blanked and comments cut before the blank test, so lines of blanks,
// TABs or comments alone are skipped.
void nextline(std::istream& in, std::string& line, int& status) {
  do {
    readline(in, line, status);
    if (status != 0) return;
    cutline(line);
    for (char& c : line)
      if (c == '\t') c = ' ';
    delcomments(line);
  } while (isblankline(line));
}

void nextlineextern(std::string& line, int& status, std::istream& channel) {
  do {
    readline(channel, line, status);
    if (status != 0) return;
    cutline(line);
  } while (isblankline(line));
}

// Trailing blanks are ignored, and each allowed character sets flag 0; for example, class 5 with
// "12a" ends at 'a' with flag 100, and a class outside 1 to 6 gives 100 at once.
void checkallowedchars(std::string_view text, int charclass, int& flag) {
  static constexpr std::string_view classes[] = {
      " \tx0123456789./+-", " \t0123456789./+-", " \t0123456789.+-", " 0123456789.+-?", "0123456789", "01",
  };
  if (charclass < 1 || charclass > 6) {
    flag = flagmissing;
    return;
  }
  std::string_view allowed = classes[charclass - 1];
  for (char c : trimright(text)) {
    if (allowed.find(c) == std::string_view::npos) {
      flag = flagmissing;
      return;
    }
    flag = 0;
  }
}

}  // namespace qx
