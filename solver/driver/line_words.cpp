/*
 * Splits data lines into words and reads numbers strictly. nextword works on views without
 * copying. readint and readreal check the syntax by hand before calling std::from_chars on exactly
 * the accepted span. On failure both return false and leave value unchanged.
 */
#include "driver/line_words.h"

#include <array>
#include <charconv>

namespace qx {

namespace {

bool isblank(char c) { return c == ' ' || c == '\t'; }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Only the word is taken off, so the blanks after it remain for the next call. Example: "  12 ab"
// gives "12" and leaves " ab".
std::string_view nextword(std::string_view& rest) {
  size_t p = 0;
  while (p < rest.size() && isblank(rest[p])) ++p;
  size_t k = p;
  while (k < rest.size() && !isblank(rest[k])) ++k;
  std::string_view word = rest.substr(p, k - p);
  rest.remove_prefix(k);
  return word;
}

bool readint(std::string_view word, int& value) {
  // from_chars accepts a leading '-' but not '+'
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  // After an optional '+', the word must start with a digit or with '-' and a digit. Example: "+"
  // alone fails.
  if (word.empty() || !(isdigit(word[0]) || (word[0] == '-' && word.size() > 1 && isdigit(word[1]))))
    return false;
  int v = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be consumed, so "12a" fails; an out-of-range value also fails.
  if (ec != std::errc() || ptr != word.data() + word.size()) return false;
  value = v;
  return true;
}

bool readreal(std::string_view word, float& value) {
  // Check the Fortran syntax first: from_chars would also take "inf", "nan"
  // and hexadecimal forms.
  size_t p = 0;
  const size_t n = word.size();
  if (p < n && (word[p] == '+' || word[p] == '-')) ++p;
  size_t digits = 0;
  while (p < n && isdigit(word[p])) ++p, ++digits;
  if (p < n && word[p] == '.') {
    ++p;
    while (p < n && isdigit(word[p])) ++p, ++digits;
  }
  // The mantissa needs at least one digit, so "." and "e5" fail.
  if (digits == 0) return false;
  size_t mantissaend = p;
  if (p < n && (word[p] == 'e' || word[p] == 'E' || word[p] == 'd' || word[p] == 'D')) {
    ++p;
    if (p < n && (word[p] == '+' || word[p] == '-')) ++p;
    size_t expdigits = 0;
    while (p < n && isdigit(word[p])) ++p, ++expdigits;
    if (expdigits == 0) return false;
  }
  if (p != n) return false;

  // A copy short enough for the stack, with the exponent letter made 'e'
  // and a leading '+' dropped.
  std::array<char, 64> buf{};
  // Words of 64 characters or more fail.
  if (n >= buf.size()) return false;
  size_t m = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = word[i];
    if (i == 0 && c == '+') continue;
    // mantissaend equals n when there is no exponent, so only a real exponent letter is rewritten.
    // Example: "1.5D3" becomes "1.5e3".
    if (i == mantissaend) c = 'e';
    buf[m++] = c;
  }
  float v = 0.0f;
  auto [ptr, ec] = std::from_chars(buf.data(), buf.data() + m, v);
  if (ec != std::errc() || ptr != buf.data() + m) return false;
  value = v;
  return true;
}

}  // namespace qx
