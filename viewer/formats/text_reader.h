// Line-oriented text input of the viewer's readers: a line ends at LF (a CR
// before it is dropped) and a read past the end of the file gives an empty
// line; fields are taken from a line by a small scanf-like pattern, and
// free-format grids by whitespace-separated number tokens.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>

namespace dvz {

class TextReader {
 public:
  explicit TextReader(const std::filesystem::path& path);
  // False also for a folder.
  bool is_open() const { return in_.is_open(); }
  // The next line without its end; empty once the file is used up.
  std::string ReadLine();
  // True once a read found the end of the file.
  bool atend() const { return atend_; }
  // One byte, or -1 at the end of the file.
  int get();
  // Number of lines read so far (the line just read is this one, 1-based).
  long lineno() const { return lineno_; }

 private:
  std::ifstream in_;
  bool atend_ = false;
  long lineno_ = 0;
};

// One conversion target of ScanLine: %d, %f or %s.
using ScanTarget = std::variant<int*, float*, std::string*>;

// Matches `line` from its start against `pattern`: %d an integer, %f a finite
// real, %s a word (each after optional white space); a blank or TAB in the
// pattern matches any run of white space, also none; another character must
// match itself. Stops at the first field that does not fit, leaving it and the
// later targets unset; returns the number of fields converted.
int ScanLine(const std::string& line, const std::string& pattern, std::initializer_list<ScanTarget> targets);

// The number at the start of a line after white space, or 0 when there is none.
float LeadingFloat(const std::string& line);
int LeadingInt(const std::string& line);

// The next number of a free-format grid: blanks, CR and LF before it are
// skipped (a TAB is part of a token), the token runs to the next blank, CR or
// LF, and is converted from its start. Empty at the end of the file or when
// the token does not start with a finite number.
std::optional<float> ReadNumberToken(TextReader& reader);

}  // namespace dvz
