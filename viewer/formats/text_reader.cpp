/*
 * Reads a text file line by line or byte by byte, and pulls numbers and words out of a line with a
 * small scanf-like matcher. ReadLine and get share one stream and set the end flag on the first
 * failed read. ReadLine counts lines and drops a trailing CR, so CRLF files read like LF ones.
 * ScanLine stops at the first field that does not convert and returns how many did, which callers
 * compare with the count they need.
 */
#include "formats/text_reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace dvz {

TextReader::TextReader(const std::filesystem::path& path) {
  // A folder opens as a stream here but reads as an empty file: it stays closed.
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) in_.open(path, std::ios::binary);
}

std::string TextReader::ReadLine() {
  std::string line;
  // A reader that never opened reports the end at once.
  if (!in_.is_open() || !std::getline(in_, line)) {
    atend_ = true;
    return {};
  }
  ++lineno_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int TextReader::get() {
  const int c = in_.is_open() ? in_.get() : EOF;
  if (c == EOF) atend_ = true;
  return c;
}

namespace {

// Tests the six ASCII blanks itself: it accepts any char value, bytes above 127 included, and does
// not depend on the locale.
bool isspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void skipspace(const std::string& line, std::size_t& pos) {
  while (pos < line.size() && isspace(line[pos])) ++pos;
}

bool scanfloat(const std::string& line, std::size_t& pos, float& value) {
  skipspace(line, pos);
  if (pos >= line.size()) return false;
  const char* start = line.c_str() + pos;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(start, &end);
  // Infinities and NaN are refused, whether written out or produced by overflow. The value is
  // written only on success, so a failed field keeps its target's old value.
  if (end == start || !std::isfinite(v)) return false;
  value = v;
  pos += static_cast<std::size_t>(end - start);
  return true;
}

bool scanint(const std::string& line, std::size_t& pos, int& value) {
  skipspace(line, pos);
  if (pos >= line.size()) return false;
  const char* start = line.c_str() + pos;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(start, &end, 10);
  // Values outside int are refused, whether strtol reports ERANGE or long is wider than int.
  if (end == start || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  pos += static_cast<std::size_t>(end - start);
  return true;
}

bool scanword(const std::string& line, std::size_t& pos, std::string& word) {
  skipspace(line, pos);
  const std::size_t start = pos;
  while (pos < line.size() && !isspace(line[pos])) ++pos;
  if (pos == start) return false;
  word = line.substr(start, pos - start);
  return true;
}

}  // namespace

int ScanLine(const std::string& line, const std::string& pattern, std::initializer_list<ScanTarget> targets) {
  std::size_t pos = 0;
  int converted = 0;
  auto target = targets.begin();
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    const char c = pattern[p];
    // A blank in the pattern skips any run of blanks, and %d, %f and %s skip them too, so "%f%f"
    // reads "1 2". A letter that does not match the target's type counts as a failed conversion.
    // Example: "1.5 x" with "%f%f" returns 1.
    if (c == ' ' || c == '\t') {
      skipspace(line, pos);
    } else if (c == '%' && p + 1 < pattern.size()) {
      if (target == targets.end()) return converted;
      const char kind = pattern[++p];
      bool ok = false;
      if (kind == 'd' && std::holds_alternative<int*>(*target))
        ok = scanint(line, pos, *std::get<int*>(*target));
      else if (kind == 'f' && std::holds_alternative<float*>(*target))
        ok = scanfloat(line, pos, *std::get<float*>(*target));
      else if (kind == 's' && std::holds_alternative<std::string*>(*target))
        ok = scanword(line, pos, *std::get<std::string*>(*target));
      if (!ok) return converted;
      ++converted;
      ++target;
    } else {
      // Any other pattern character must appear literally at this point of the line.
      if (pos >= line.size() || line[pos] != c) return converted;
      ++pos;
    }
  }
  return converted;
}

float LeadingFloat(const std::string& line) {
  float value = 0;
  // Gives 0 when the line does not begin with a number.
  ScanLine(line, "%f", {&value});
  return value;
}

int LeadingInt(const std::string& line) {
  int value = 0;
  ScanLine(line, "%d", {&value});
  return value;
}

std::optional<float> ReadNumberToken(TextReader& reader) {
  int c = reader.get();
  while (c == ' ' || c == '\r' || c == '\n') c = reader.get();
  // Only space, CR and LF separate tokens, and the separator after a token is consumed with it.
  if (c == EOF) return std::nullopt;
  std::string token;
  while (c != EOF && c != ' ' && c != '\r' && c != '\n') {
    token += static_cast<char>(c);
    c = reader.get();
  }
  // Converted from its start as "%f" does: "1.5\t2" gives 1.5 and hides the 2.
  float value = 0;
  // A token that does not begin with a number gives nullopt, but it has already been consumed.
  if (ScanLine(token, "%f", {&value}) != 1) return std::nullopt;
  return value;
}

}  // namespace dvz
