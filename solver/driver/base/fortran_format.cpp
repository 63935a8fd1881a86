/*
 * Turns a Fortran edit-descriptor list and a list of values into record text in two steps:
 * FormatParser reads the list once into a tree of FormatItem, with each group holding its items in
 * children, and RecordWriter walks that tree, turning each data descriptor into the text of the
 * next value. RecordWriter keeps finished records in out_, the record in progress in current_, and
 * X blanks in pending_ until text follows them. writeinteger, writefixed, writeexponent and
 * writetext each format one field, with fit padding it or filling it with stars. fortranformat and
 * messageformat differ only in whether widened rewrites a starred i or f field in full.
 */
#include "driver/base/fortran_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace qx {

namespace {

// One item of a parsed descriptor list.
struct FormatItem {
  // Only text, integer, fixed and exponent take a value (isdata); a group is walked repeat times
  // over its children.
  enum class Kind { text, integer, fixed, exponent, blanks, newrecord, literal, group };
  Kind kind = Kind::literal;
  // For blanks the count is held in width instead, and repeat stays 1.
  int repeat = 1;
  int width = -1;   // -1: none given (a without width)
  int digits = -1;  // M of iW.M, D of fW.D and eW.D; -1: none given
  std::string literal;
  std::vector<FormatItem> children;
  bool isdata() const {
    return kind == Kind::text || kind == Kind::integer || kind == Kind::fixed || kind == Kind::exponent;
  }
};

// Every parse error and every value of the wrong kind ends here, with the whole format text and
// the reason in the message.
[[noreturn]] void badformat(std::string_view format, std::string_view why) {
  throw std::invalid_argument("format " + std::string(format) + ": " + std::string(why));
}

class FormatParser {
 public:
  explicit FormatParser(std::string_view format) : f_(format) {}

  // The text must be exactly one parenthesised list, with blanks allowed only around it, so "(i4)
  // x" is rejected.
  std::vector<FormatItem> parse() {
    skipblanks();
    if (!eat('(')) badformat(f_, "must begin with '('");
    std::vector<FormatItem> items = parselist();
    skipblanks();
    if (p_ != f_.size()) badformat(f_, "text after the closing ')'");
    return items;
  }

 private:
  std::string_view f_;
  size_t p_ = 0;

  void skipblanks() {
    while (p_ < f_.size() && (f_[p_] == ' ' || f_[p_] == '\t')) ++p_;
  }
  // Skips blanks first, so blanks may sit between any two tokens, even inside a descriptor such as
  // "f 8 . 3".
  bool eat(char c) {
    skipblanks();
    if (p_ < f_.size() && f_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // A number at the current position, -1 when there is none.
  int number() {
    skipblanks();
    if (p_ >= f_.size() || !std::isdigit(static_cast<unsigned char>(f_[p_]))) return -1;
    long v = 0;
    while (p_ < f_.size() && std::isdigit(static_cast<unsigned char>(f_[p_]))) {
      v = v * 10 + (f_[p_++] - '0');
      // The cap keeps v * 10 far from overflowing; any count or width above it is an error.
      if (v > 1000000) badformat(f_, "number too large");
    }
    return static_cast<int>(v);
  }

  // Items up to and including the ')' that closes the current list.
  std::vector<FormatItem> parselist() {
    // Commas are optional separators: "(i4i4)" and "(i4,,i4)" parse the same as "(i4,i4)".
    std::vector<FormatItem> items;
    for (;;) {
      skipblanks();
      if (p_ >= f_.size()) badformat(f_, "missing ')'");
      if (eat(')')) return items;
      if (eat(',')) continue;
      items.push_back(parseitem());
    }
  }

  FormatItem parseitem() {
    FormatItem item;
    // The leading number is a repeat count, or for X the number of blanks; -1 when absent.
    int count = number();
    skipblanks();
    if (p_ >= f_.size()) badformat(f_, "missing ')'");
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f_[p_])));
    ++p_;
    // Checked only after the descriptor character is taken, so "0x" is rejected as well rather
    // than meaning no blanks.
    if (count == 0) badformat(f_, "repeat count 0");
    if (c == 'x') {
      item.kind = FormatItem::Kind::blanks;
      // A bare x means one blank: "3x" gives width 3, "x" width 1.
      item.width = count < 0 ? 1 : count;
      return item;
    }
    if (count > 0) item.repeat = count;
    switch (c) {
      case '(':
        item.kind = FormatItem::Kind::group;
        // The nested list is parsed by recursion and consumes its own ')'; "2(i3,f6.2)" gives one
        // group with repeat 2 and two children.
        item.children = parselist();
        return item;
      case '/':
        item.kind = FormatItem::Kind::newrecord;
        return item;
      case '\'':
      case '"':
        item.kind = FormatItem::Kind::literal;
        for (;;) {
          if (p_ >= f_.size()) badformat(f_, "unclosed text literal");
          if (f_[p_] == c) {
            // So 'it''s' gives the literal it's.
            if (p_ + 1 < f_.size() && f_[p_ + 1] == c) {  // doubled quote stands for one
              item.literal += c;
              p_ += 2;
              continue;
            }
            ++p_;
            return item;
          }
          item.literal += f_[p_++];
        }
      case 'a':
        item.kind = FormatItem::Kind::text;
        // Without a width, a keeps -1 and writetext then writes the whole text.
        item.width = number();
        if (item.width == 0) badformat(f_, "a0");
        return item;
      case 'i':
      case 'f':
      case 'e':
        item.kind = c == 'i' ? FormatItem::Kind::integer
                  : c == 'f' ? FormatItem::Kind::fixed
                             : FormatItem::Kind::exponent;
        item.width = number();
        // i, f and e need a width written out, though for i and f it may be 0.
        if (item.width < 0) badformat(f_, "descriptor without width");
        if (eat('.')) {
          item.digits = number();
          if (item.digits < 0) badformat(f_, "missing digits after '.'");
        } else if (c != 'i') {
          badformat(f_, "f and e need the number of decimals");
        }
        // D >= 1 keeps the precision decimals - 1 passed to snprintf in writeexponent
        // non-negative, and e has no least-width form for W = 0.
        if (c == 'e' && (item.width == 0 || item.digits < 1)) badformat(f_, "e needs a width and at least one decimal");
        return item;
      default:
        badformat(f_, std::string("unknown descriptor '") + c + "'");
    }
  }
};

std::string stars(int width) { return std::string(static_cast<size_t>(width), '*'); }

// Right-aligns text in a field; too wide a text gives asterisks. Width 0 is
// the least width.
std::string fit(const std::string& text, int width) {
  // For example fit("42", 4) gives "  42" and fit("12345", 4) gives "****".
  if (width == 0) return text;
  if (static_cast<int>(text.size()) > width) return stars(width);
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// A number written in a field of the width, or in full (width 0) where the
// field would hold only asterisks and the record belongs to a message.
template <typename Write>
std::string widened(bool widen, int width, Write write) {
  std::string text = write(width);
  // Only a field that came out all stars is rewritten: 12345 in i3 gives "***", and with widen set
  // "12345".
  if (widen && width > 0 && text == stars(width)) text = write(0);
  return text;
}

std::string writeinteger(int64_t v, int width, int mindigits) {
  // |v| as digits; iW.0 writes a zero as blanks only.
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // For example 0 in i4.0 gives four blanks.
  std::string digits = (mag == 0 && mindigits == 0) ? std::string() : std::to_string(mag);
  // Zeros are added before the sign is, so -7 in i5.3 gives " -007".
  if (mindigits > 0 && static_cast<int>(digits.size()) < mindigits)
    digits.insert(0, static_cast<size_t>(mindigits) - digits.size(), '0');
  if (v < 0) digits.insert(0, 1, '-');
  // A zero under i0.0 still takes one position rather than vanishing.
  if (width == 0 && digits.empty()) return " ";
  return fit(digits, width);
}

// Infinity and NaN as a Fortran runtime writes them.
std::string writenonfinite(double v, int width) {
  // Nonfinite values get stars only when even "NaN" or "Inf" cannot fit: +Infinity in f6.2 gives "
  // Inf", -Infinity in f9.2 gives "-Infinity".
  if (std::isnan(v)) return fit("NaN", width);
  std::string sign = v < 0 ? "-" : "";
  if (width == 0 || width >= static_cast<int>(sign.size()) + 8) return fit(sign + "Infinity", width);
  return fit(sign + "Inf", width);
}

std::string writefixed(double v, int width, int decimals) {
  if (!std::isfinite(v)) return writenonfinite(v, width);
  // printf rounds the exact binary value to nearest, ties to even, as the
  // Fortran runtime does.
  std::vector<char> buf(static_cast<size_t>(decimals) + 320);
  // The # flag keeps the decimal point with 0 decimals, so 3.0 in f4.0 gives "  3."; the buffer
  // has room for the integer digits of the largest double.
  std::snprintf(buf.data(), buf.size(), "%#.*f", decimals, std::fabs(v));
  std::string text = buf.data();
  // signbit also marks -0.0, which is written with its minus sign; a field too narrow then loses
  // the leading 0, so -0.5 in f4.2 gives "-.50".
  std::string sign = std::signbit(v) ? "-" : "";
  // The zero before the decimal point is optional when the field is narrow.
  if (width > 0 && decimals > 0 && text[0] == '0' && static_cast<int>(sign.size() + text.size()) > width)
    text.erase(0, 1);
  return fit(sign + text, width);
}

std::string writeexponent(double v, int width, int decimals) {
  if (!std::isfinite(v)) return writenonfinite(v, width);
  std::string mantissa;
  int exponent = 0;
  // A zero gets decimals zeros and exponent 0: 0.0 in e10.3 gives " 0.000E+00".
  if (v == 0.0) {
    mantissa.assign(static_cast<size_t>(decimals), '0');
  } else {
    // d.ddd e+xx with decimals digits in all, then shifted to 0.dddd.
    std::vector<char> buf(static_cast<size_t>(decimals) + 32);
    // For example 123.456 with D = 4 prints "1.235e+02"; its digits without the point give
    // mantissa 1235, and the exponent rises by one for the shift to give 0.1235E+03.
    std::snprintf(buf.data(), buf.size(), "%.*e", decimals - 1, std::fabs(v));
    std::string text = buf.data();
    size_t epos = text.find('e');
    for (size_t k = 0; k < epos; ++k)
      if (text[k] != '.') mantissa += text[k];
    exponent = std::atoi(text.c_str() + epos + 1) + 1;
  }
  int aexp = std::abs(exponent);
  // An exponent of more than three digits has no written form and fills the whole field with
  // stars.
  if (aexp > 999) return stars(width);
  char expbuf[8];
  // With up to two exponent digits the letter E is kept; three digits take its place, as in
  // 0.1235+123.
  if (aexp <= 99)
    std::snprintf(expbuf, sizeof expbuf, "E%c%02d", exponent < 0 ? '-' : '+', aexp);
  else
    std::snprintf(expbuf, sizeof expbuf, "%c%03d", exponent < 0 ? '-' : '+', aexp);
  std::string sign = std::signbit(v) ? "-" : "";
  std::string text = sign + "0." + mantissa + expbuf;
  // In a narrow field the 0 before the point is dropped first; fit still stars whatever stays too
  // wide.
  if (static_cast<int>(text.size()) > width) text = sign + "." + mantissa + expbuf;
  return fit(text, width);
}

std::string writetext(std::string_view t, int width) {
  // Text never gets stars: a longer one is cut to its first width characters, a shorter one gets
  // leading blanks.
  if (width < 0) return std::string(t);
  if (static_cast<int>(t.size()) >= width) return std::string(t.substr(0, static_cast<size_t>(width)));
  return std::string(static_cast<size_t>(width) - t.size(), ' ') + std::string(t);
}

class RecordWriter {
 public:
  RecordWriter(std::string_view format, std::span<const FortranValue> values, bool widen)
      : format_(format), values_(values), widen_(widen) {}

  std::string run(const std::vector<FormatItem>& items) {
    // The list is taken again from the last top-level group while values remain.
    size_t restart = 0;
    bool hasdata = false;
    // restart ends as the index of the last top-level group, or 0 when there is none; "(i2,(2i3))"
    // with the values 1 to 5 writes " 1  2  3" and then "  4  5" from the group.
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].kind == FormatItem::Kind::group) restart = k;
      hasdata = hasdata || containsdata(items[k]);
    }
    // Without this check, leftover values would never be used up and the loop below would not end.
    if (!values_.empty() && !hasdata) badformat(format_, "values given but no data descriptor");
    // write returns false only when the values have run out, so the loop stops as soon as one pass
    // runs short, and literals after that point are not written.
    bool more = write(items, 0);
    while (more && next_ < values_.size()) {
      endrecord();
      more = write(items, restart);
    }
    // The last record gets no line end.
    out_ += current_;
    return out_;
  }

 private:
  std::string_view format_;
  std::span<const FortranValue> values_;
  bool widen_;  // numbers too wide for their fields are written in full
  size_t next_ = 0;
  std::string out_;      // finished records
  std::string current_;  // the record being written
  int pending_ = 0;      // blanks of X not yet followed by output

  // Searches groups by recursion, so "(2(i3))" counts as having data.
  static bool containsdata(const FormatItem& item) {
    if (item.isdata()) return true;
    for (const FormatItem& c : item.children)
      if (containsdata(c)) return true;
    return false;
  }

  void put(const std::string& text) {
    // Pending X blanks are written only in front of further text, which is why blanks at the end
    // of a record are dropped.
    current_.append(static_cast<size_t>(pending_), ' ');
    pending_ = 0;
    current_ += text;
  }
  // Also drops the pending blanks, so X at the end of a record never carries into the next one.
  void endrecord() {
    out_ += current_;
    out_ += '\n';
    current_.clear();
    pending_ = 0;
  }

  // False when output stopped at a data descriptor without a value.
  bool write(const std::vector<FormatItem>& items, size_t from) {
    for (size_t k = from; k < items.size(); ++k) {
      const FormatItem& item = items[k];
      // Each repeat of a group walks its children again, and a false return from inside a group
      // stops the whole list.
      for (int r = 0; r < item.repeat; ++r) {
        switch (item.kind) {
          case FormatItem::Kind::group:
            if (!write(item.children, 0)) return false;
            break;
          case FormatItem::Kind::blanks:
            pending_ += item.width;
            break;
          case FormatItem::Kind::newrecord:
            endrecord();
            break;
          case FormatItem::Kind::literal:
            put(item.literal);
            break;
          default:
            // Output stops at the first data descriptor without a value, even partway through a
            // repeat.
            if (next_ >= values_.size()) return false;
            put(writevalue(item, values_[next_++]));
        }
      }
    }
    return true;
  }

  std::string writevalue(const FormatItem& item, const FortranValue& v) {
    using K = FortranValue::Kind;
    switch (item.kind) {
      case FormatItem::Kind::text:
        if (v.kind() != K::text) badformat(format_, "a needs a text value");
        return writetext(v.text(), item.width);
      case FormatItem::Kind::integer:
        // i takes integers only, while f and e also take integers through FortranValue::real().
        if (v.kind() != K::integer) badformat(format_, "i needs an integer value");
        // Plain iW means at least one digit, so 0 in i3 gives "  0".
        return widened(widen_, item.width, [&](int width) {
          return writeinteger(v.integer(), width, item.digits < 0 ? 1 : item.digits);
        });
      case FormatItem::Kind::fixed:
        if (v.kind() == K::text) badformat(format_, "f needs a number");
        return widened(widen_, item.width, [&](int width) { return writefixed(v.real(), width, item.digits); });
      default:
        if (v.kind() == K::text) badformat(format_, "e needs a number");
        // The e field does not go through widened, so a message shows its stars as well.
        return writeexponent(v.real(), item.width, item.digits);
    }
  }
};

}  // namespace

// The format is parsed on every call, and a malformed one throws before any text is built.
std::string fortranformat(std::string_view format, std::span<const FortranValue> values) {
  std::vector<FormatItem> items = FormatParser(format).parse();
  return RecordWriter(format, values, false).run(items);
}

std::string fortranformat(std::string_view format, std::initializer_list<FortranValue> values) {
  return fortranformat(format, std::span<const FortranValue>(values.begin(), values.size()));
}

// The same parse and walk with widen set, so only i and f fields that would be all stars come out
// differently.
std::string messageformat(std::string_view format, std::span<const FortranValue> values) {
  std::vector<FormatItem> items = FormatParser(format).parse();
  return RecordWriter(format, values, true).run(items);
}

std::string messageformat(std::string_view format, std::initializer_list<FortranValue> values) {
  return messageformat(format, std::span<const FortranValue>(values.begin(), values.size()));
}

}  // namespace qx
