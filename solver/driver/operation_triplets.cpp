/*
 * Reads symmetry operations and centering vectors in sdim dimensions. onesym renames coordinate
 * letters, splits the line into components and each component into signed terms. Each term either
 * sets a translation or sets one matrix element to ±1. onecen fills one column of a centering
 * matrix. On the first error a message is printed, flag becomes 100 and reading stops, leaving the
 * earlier values filled.
 */
#include "driver/operation_triplets.h"

#include <algorithm>
#include <cmath>

#include "driver/base/fortran_format.h"
#include "driver/base/line_words.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Character classes of checkallowedchars.
constexpr int operationchars = 1;
constexpr int centeringchars = 2;
constexpr int digitchars = 5;

// True when checkallowedchars finds only characters of the given class.
bool onlychars(std::string_view word, int charclass) {
  int flag = 0;
  checkallowedchars(word, charclass, flag);
  return flag == 0;
}

// A fraction "p/q" of two integers; a zero denominator does not read.
bool readfraction(std::string_view term, float& value) {
  size_t slash = term.find('/');
  int num = 0, den = 0;
  // Example: "1/2" gives 0.5 and "-1/3" gives -0.333.
  if (!parseint(term.substr(0, slash), num) || !parseint(term.substr(slash + 1), den) || den == 0)
    return false;
  value = static_cast<float>(num) / static_cast<float>(den);
  return true;
}

void componentsyntaxerror(std::string_view what, int number, int component) {
  errormsg(messageformat("(a,i3,a,i2)", {"Syntax error in the " + std::string(what) + " number", number,
                                          ", component number ", component}));
}

// Letters x, y, z, t, u, v become x1 .. x6 up to the dimension, unless the
// line already uses the numbered form.
std::string numberedcoordinates(std::string_view line, int n) {
  std::string s(line);
  // A line that already contains "x1" is left as it is.
  if (s.find("x1") != std::string::npos) return s;
  static const char letters[] = "xyztuv";
  for (int i = 0; i < n && i < 6; ++i) {
    std::string out;
    out.reserve(s.size() + 8);
    // Example: n 3 and "-y,x-y,z+1/2" become "-x2,x1-x2,x3+1/2".
    for (char c : s) {
      if (c == letters[i]) {
        out += 'x';
        out += static_cast<char>('1' + i);
      } else {
        out += c;
      }
    }
    s = std::move(out);
  }
  return s;
}

// One term of a component: a translation (integer, real or fraction) or a
// signed coordinate x<j>. Returns false on a syntax error.
bool oneterm(std::string_view term, SymOp& op, int i, int number, int& flag) {
  const int n = op.n();
  size_t special = 0;
  for (char c : term)
    if (c == 'x' || c == '.' || c == '/') ++special;
  // A term may hold only one of 'x', '.' or '/', so "x1/2" and "1.5/2" are rejected.
  if (special > 1) return false;
  size_t slash = term.find('/');
  // A slash at either end of the term is a syntax error.
  if (slash != std::string_view::npos && (slash == 0 || slash + 1 == term.size())) return false;
  size_t xpos = term.find('x');
  if (xpos == std::string_view::npos) {
    float t = 0.0f;
    bool ok = false;
    if (term.find('.') != std::string_view::npos) {
      ok = parsereal(term, t);
    } else if (slash != std::string_view::npos) {
      ok = readfraction(term, t);
    } else {
      int it = 0;
      ok = parseint(term, it);
      t = static_cast<float>(it);
    }
    if (!ok) return false;
    if (std::fabs(op.t[i]) > 1e-5f) {
      errormsg(messageformat("(a,i3,a,i2)", {"Error, more than one translational part in the symmetry "
                                             "operation number", number, ", component number ", i + 1}));
      flag = 100;
      // Returning true with flag set separates this error, already reported, from a syntax error.
      return true;
    }
    op.t[i] = t;
    return true;
  }
  // The x may be the first character or follow a single sign, and digits must follow it.
  if (xpos + 1 == term.size() || xpos > 1) return false;
  int sign = 1;
  if (xpos == 1) {
    if (term[0] == '-') sign = -1;
    else if (term[0] != '+') return false;
  }
  int j = 0;
  std::string_view digits = term.substr(xpos + 1);
  // Example: "-x2" gives sign -1 and j 2, which sets op.at(i,1) to -1.
  if (!onlychars(digits, digitchars) || !parseint(digits, j) || j < 1 || j > n) return false;
  // A matrix element set twice in one component is an error.
  if (op.at(i, j - 1) != 0) {
    errormsg(messageformat("(a,2i2)", {"Error, more than one definition of the matrix element", i + 1, j}));
    errormsg(messageformat("(a,i3,a)", {"in symmetry operation number", number, "."}));
    flag = 100;
    return true;
  }
  op.at(i, j - 1) = sign;
  return true;
}

}  // namespace

void onesym(std::string_view line, SymOp& op, int number, int& flag) {
  const int n = qx_module.sdim;
  op.t.assign(static_cast<size_t>(n), 0.0f);
  op.r.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);

  std::string s = numberedcoordinates(line, n);
  // When commas are present, every blank is dropped and the commas become the only separators, so
  // "x1 + 1/2, x2" reads as two components.
  if (s.find(',') != std::string::npos) {
    std::string packed;
    for (char c : s) {
      if (c == ' ' || c == '\t') continue;
      packed += (c == ',') ? ' ' : c;
    }
    s = std::move(packed);
  }

  std::string_view rest = s;
  for (int i = 0; i < n; ++i) {
    std::string_view word = nextword(rest);
    if (word.empty()) {
      errormsg(messageformat("(a,i3)", {"Error, not enough components of the symmetry operation number", number}));
      flag = 100;
      return;
    }
    // A component of a single character is rejected before its terms are looked at.
    if (word.size() == 1 || !onlychars(word, operationchars)) {
      errormsg(messageformat("(a,i3)", {"Syntax error in the symmetry operation number", number}));
      flag = 100;
      return;
    }
    // Terms end before every sign that is not the first character.
    size_t start = 0;
    while (start < word.size()) {
      // The search starts past the first character, so a leading sign stays with the first term.
      // Example: "x1-x2+1/2" gives "x1", "-x2" and "+1/2".
      size_t end = word.find_first_of("+-", start + 1);
      if (end == std::string_view::npos) end = word.size();
      int termflag = 0;
      if (!oneterm(word.substr(start, end - start), op, i, number, termflag)) {
        componentsyntaxerror("symmetry operation", number, i + 1);
        flag = 100;
        return;
      }
      // The message has already been printed by oneterm.
      if (termflag != 0) {
        flag = termflag;
        return;
      }
      start = end;
    }
  }
}

void onecen(std::string_view line, RMatrix& center, int column, int& flag) {
  const int n = qx_module.sdim;
  // Messages count the vectors from 1.
  const int number = column + 1;
  std::string_view rest = line;
  for (int i = 0; i < n; ++i) {
    std::string_view word = nextword(rest);
    if (word.empty()) {
      errormsg(messageformat("(a,i3)", {"Error, not enough components of the centering vector number", number}));
      flag = 100;
      return;
    }
    if (!onlychars(word, centeringchars)) {
      errormsg(messageformat("(a,i3)", {"Syntax error in the centering vector number", number}));
      flag = 100;
      return;
    }
    float v = 0.0f;
    size_t slashes = std::count(word.begin(), word.end(), '/');
    // No slash reads as a real and one slash as a fraction; more slashes are an error. Example:
    // "1/2" gives 0.5.
    bool ok = slashes == 0 ? parsereal(word, v) : slashes == 1 && readfraction(word, v);
    if (!ok) {
      componentsyntaxerror("centering vector", number, i + 1);
      flag = 100;
      return;
    }
    center(i, column) = v;
  }
}

bool iszerocenter(std::string_view line) {
  std::string_view rest = line;
  for (std::string_view word = nextword(rest); !word.empty(); word = nextword(rest)) {
    float v = 0.0f;
    // Every word must read as a real within 1e-5 of zero; a line with no words gives true.
    if (!parsereal(word, v) || std::fabs(v) > 1e-5f) return false;
  }
  return true;
}

}  // namespace qx
