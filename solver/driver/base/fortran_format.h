// Fortran-style fixed-format records: an edit-descriptor list such as
// "(3i4,2f14.7)" applied to a list of values gives the text of the records,
// as a Fortran formatted write would. Every fixed-format record of the solver
// (log tables, reports, file writers) goes through fortranformat.
//
// Descriptors: a, aW (text), iW, iW.M (integer), fW.D (fixed point), eW.D
// (0.ddddE+xx exponent form), nX (n blanks), / (new record), 'literal' and
// "literal", a repeat count before any item or parenthesised group; upper
// and lower case alike, blanks ignored. iW and fW with W = 0 take the least
// width. A value too wide for its field fills the field with '*'.
// Output stops at the first data descriptor without a value left; values
// left over at the end of the list start a new record at the last top-level
// group (or at the start), as a Fortran write does. X only moves the
// position, so blanks at the end of a record are not written.
// A malformed list or a value of the wrong kind throws std::invalid_argument
// (a fault of the calling code, not of the input).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qx {

// One value of a formatted write: an integer, a real or a text. Integers
// may also be written by f and e; reals only by f and e; texts only by a.
class FortranValue {
 public:
  enum class Kind { integer, real, text };
  FortranValue(int v) : kind_(Kind::integer), i_(v) {}
  FortranValue(long v) : kind_(Kind::integer), i_(v) {}
  FortranValue(long long v) : kind_(Kind::integer), i_(v) {}
  FortranValue(unsigned v) : kind_(Kind::integer), i_(v) {}
  FortranValue(unsigned long v) : kind_(Kind::integer), i_(static_cast<int64_t>(v)) {}
  FortranValue(float v) : kind_(Kind::real), r_(v) {}
  FortranValue(double v) : kind_(Kind::real), r_(v) {}
  FortranValue(const char* v) : kind_(Kind::text), t_(v) {}
  FortranValue(std::string_view v) : kind_(Kind::text), t_(v) {}
  FortranValue(const std::string& v) : kind_(Kind::text), t_(v) {}

  Kind kind() const { return kind_; }
  int64_t integer() const { return i_; }
  double real() const { return kind_ == Kind::integer ? static_cast<double>(i_) : r_; }
  std::string_view text() const { return t_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  double r_ = 0.0;
  std::string_view t_;
};

// The records written by the format, joined by '\n', without a final line
// end. A value list referring to temporaries is fine for the duration of the
// call.
std::string fortranformat(std::string_view format, std::span<const FortranValue> values);
std::string fortranformat(std::string_view format, std::initializer_list<FortranValue> values = {});

// The same records for the lines of a message: a number too wide for its i
// or f field is written in full, as with width 0, so that a value the user
// typed is never hidden behind asterisks. Numbers that fit are written as
// fortranformat writes them.
std::string messageformat(std::string_view format, std::span<const FortranValue> values);
std::string messageformat(std::string_view format, std::initializer_list<FortranValue> values = {});

}  // namespace qx
