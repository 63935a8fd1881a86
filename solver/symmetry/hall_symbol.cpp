/*
 * Turns a Hall symbol into the operations of its space group. sgfromhall normalises the text,
 * splits off the origin shift and reads the lattice letter into centering vectors. It then builds
 * one operation per generator word with hallgensmb2symop, carrying the previous order and axis
 * from word to word for default and primed axes. A leading '-' adds the inversion; the group is
 * then generated and its origin shifted. Bad rotation, translation or shift parts stop the
 * program.
 */
#include "symmetry/hall_symbol.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "driver/base/messages.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

// Only blanks are trimmed; an all-blank view gives an empty one.
std::string_view trimright(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return s.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// Rotation parts of the generator symbols by their two-character identifier:
// order digit and axis character. The upper-case axes are the primed (A, C,
// E) and double-primed (B, D, F) face diagonals after an axis along x, y, z.
struct HallRotation {
  std::string_view id;
  std::array<int, 9> rows;  // R written row by row
};

// Looked up by the first two characters of a generator word after axis defaults and primes are
// resolved; an order-1 word gets a blank inserted to match "1 ".
constexpr std::array<HallRotation, 20> hallrotations = {{
    {"1 ", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"2x", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"2y", {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {"2z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    {"3x", {1, 0, 0, 0, 0, -1, 0, 1, -1}},
    {"3y", {-1, 0, 1, 0, 1, 0, -1, 0, 0}},
    {"3z", {0, -1, 0, 1, -1, 0, 0, 0, 1}},
    {"4x", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
    {"4y", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
    {"4z", {0, -1, 0, 1, 0, 0, 0, 0, 1}},
    {"6x", {1, 0, 0, 0, 1, -1, 0, 1, 0}},
    {"6y", {0, 0, 1, 0, 1, 0, -1, 0, 1}},
    {"6z", {1, -1, 0, 1, 0, 0, 0, 0, 1}},
    {"2A", {-1, 0, 0, 0, 0, -1, 0, -1, 0}},
    {"2B", {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {"2C", {0, 0, -1, 0, -1, 0, -1, 0, 0}},
    {"2D", {0, 0, 1, 0, -1, 0, 1, 0, 0}},
    {"2E", {0, -1, 0, -1, 0, 0, 0, 0, -1}},
    {"2F", {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {"3*", {0, 0, 1, 1, 0, 0, 0, 1, 0}},
}};

// Reads the integers of an origin-shift part, separated by blanks or commas.
bool readshift(std::string_view text, RVector& shift) {
  // Values are in twelfths: "0 0 6" gives the shift (0, 0, 0.5). A leading '+' is skipped before
  // from_chars; each number must end at a blank, a comma or the end of the text, and exactly three
  // are needed.
  std::vector<int> values;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == ',') {
      ++i;
      continue;
    }
    int v = 0;
    const char* first = text.data() + i;
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), v);
    if (ec != std::errc() || (ptr != text.data() + text.size() && *ptr != ' ' && *ptr != ','))
      return false;
    values.push_back(v);
    i = static_cast<size_t>(ptr - text.data());
  }
  if (values.size() != 3) return false;
  shift.assign(3, 0.0f);
  for (int k = 0; k < 3; ++k) shift[k] = static_cast<float>(values[k]) / 12.0f;
  return true;
}

}  // namespace

void standardizehall(std::string& symbol, RVector& shift) {
  // Tabs become blanks, leading and repeated blanks are dropped, and letters go to lower case, so
  // the upper-case ids of the rotation table arise only from prime substitution.
  std::replace(symbol.begin(), symbol.end(), '\t', ' ');
  std::string s;
  for (char c : symbol) {
    if (c == ' ' && (s.empty() || s.back() == ' ')) continue;
    s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  shift.assign(3, 0.0f);
  if (const auto a = s.find('('); a != std::string::npos) {
    const auto b = s.find(')', a);
    // b < a + 6 demands at least five characters inside the parentheses, the fewest that three
    // numbers with two separators take.
    if (b == std::string::npos || b < a + 6 || !readshift(std::string_view(s).substr(a + 1, b - a - 1), shift))
      plainstop("STOP Invalid origin-shift part of the Hall Symbol");
    s.resize(a);
  }
  symbol = trimright(s);
}

// The letter after an optional '-', or a blank when there is none.
char hallcentersmb(std::string_view symbol) {
  if (symbol.empty()) return ' ';
  if (symbol[0] == '-') return symbol.size() > 1 ? symbol[1] : ' ';
  return symbol[0];
}

bool hallisinv(std::string_view symbol) { return symbol.starts_with('-'); }

// The standardised symbol has single inner blanks and none trailing, so each blank starts one
// generator word; for example, "p 2ac 2ab" gives 2.
int hallngen(std::string_view symbol) {
  return static_cast<int>(std::count(symbol.begin(), symbol.end(), ' '));
}

// Word 0 is the lattice word; the result is empty when there are fewer than k + 1 words.
std::string hallgen(std::string_view symbol, int k) {
  size_t start = 0;
  for (int word = 0; word < k; ++word) {
    start = symbol.find(' ', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  return std::string(symbol.substr(start, symbol.find(' ', start) - start));
}

// ncenter counts the zero translation too, so 'f' gives 4; an unknown letter gives 0, which
// sgfromhall treats as no group.
void hallcensmb2centers(char letter, int& ncenter, RMatrix& center) {
  constexpr float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  std::vector<std::array<float, 3>> vectors;
  switch (letter) {
    case 'p': break;
    case 'a': vectors = {{0, h, h}}; break;
    case 'b': vectors = {{h, 0, h}}; break;
    case 'c': vectors = {{h, h, 0}}; break;
    case 'i': vectors = {{h, h, h}}; break;
    case 'r': vectors = {{t2, t1, t1}, {t1, t2, t2}}; break;
    case 'h': vectors = {{t2, t1, 0}, {t1, t2, 0}}; break;
    case 'f': vectors = {{0, h, h}, {h, 0, h}, {h, h, 0}}; break;
    default:
      ncenter = 0;
      center = RMatrix(3, 0);
      return;
  }
  ncenter = static_cast<int>(vectors.size()) + 1;
  center = RMatrix(3, ncenter);
  for (int k = 1; k < ncenter; ++k)
    for (int i = 0; i < 3; ++i) center(i, k) = vectors[k - 1][i];
}

// Halves and quarters of the cell edges; any other letter gives false, so the caller can reject
// it.
bool halltranssmb2vec(char letter, RVector& v) {
  constexpr float h = 0.5f, q = 0.25f;
  switch (letter) {
    case 'a': v = {h, 0, 0}; return true;
    case 'b': v = {0, h, 0}; return true;
    case 'c': v = {0, 0, h}; return true;
    case 'n': v = {h, h, h}; return true;
    case 'u': v = {q, 0, 0}; return true;
    case 'v': v = {0, q, 0}; return true;
    case 'w': v = {0, 0, q}; return true;
    case 'd': v = {q, q, q}; return true;
    default: return false;
  }
}

void hallgensmb2symop(std::string_view gen, int k, int& prevorder, char& prevaxis, SymOp& op) {
  // A leading '-' negates the whole rotation matrix.
  const int sign = gen.starts_with('-') ? -1 : 1;
  std::string w(sign < 0 ? gen.substr(1) : gen);
  auto rotationfault = [&w] {
    plainstop("Invalid rotation-matrix identificator in the Hall symbol:" + std::string(trimright(w)));
  };
  if (w.empty() || w[0] < '0' || w[0] > '9') rotationfault();
  const int order = w[0] - '0';

  if (order == 1) {
    w.insert(1, 1, ' ');
  } else if (w.size() < 2 || std::string_view("xyz'\"*").find(w[1]) == std::string_view::npos) {
    // Hall's default axes: c for the first generator, a (after a 2- or
    // 4-fold) or a-b (after a 3- or 6-fold) for a second twofold, the body
    // diagonal for a third threefold.
    char axis = 0;
    // Defaults depend on the word position k; for example, in "p 6 2" the second word, a twofold
    // after a sixfold, takes axis E.
    if (k == 1) axis = 'z';
    else if (k == 2 && order == 2 && (prevorder == 2 || prevorder == 4)) axis = 'x';
    else if (k == 2 && order == 2 && (prevorder == 3 || prevorder == 6)) axis = 'E';
    else if (k == 3 && order == 3) axis = '*';
    if (axis) w.insert(1, 1, axis);
  }
  // Primes resolve against the previous axis; after an axis other than x, y or z the prime stays,
  // no table id matches, and the program stops.
  if (w.size() >= 2 && (w[1] == '\'' || w[1] == '"')) {
    const bool dbl = w[1] == '"';
    if (prevaxis == 'x') w[1] = dbl ? 'B' : 'A';
    else if (prevaxis == 'y') w[1] = dbl ? 'D' : 'C';
    else if (prevaxis == 'z') w[1] = dbl ? 'F' : 'E';
  }

  const std::string_view id = std::string_view(w).substr(0, 2);
  const auto it = std::find_if(hallrotations.begin(), hallrotations.end(),
                               [id](const HallRotation& h) { return h.id == id; });
  if (id.size() < 2 || it == hallrotations.end()) rotationfault();

  op.t.assign(3, 0.0f);
  op.r.assign(9, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) op.at(i, j) = sign * it->rows[3 * i + j];
  // These hold the resolved axis, so a later primed or screw part refers to this generator.
  prevorder = order;
  prevaxis = w[1];

  const std::string_view trans = trimright(std::string_view(w).substr(2));
  for (char c : trans) {
    RVector v;
    // A digit gives a screw translation digit/order along the generator's axis; for example, "61"
    // reads as 6z1 and adds 1/6 to t along z.
    if (c >= '1' && c <= '6') {
      // Screw translation d/N along the generator's own axis.
      const auto axis = std::string_view("xyz").find(prevaxis);
      if (axis == std::string_view::npos)
        plainstop("Invalid translation-part identificator in the Hall symbol:" + std::string(trimright(w)));
      op.t[axis] += static_cast<float>(c - '0') / static_cast<float>(order);
    } else if (halltranssmb2vec(c, v)) {
      for (int i = 0; i < 3; ++i) op.t[i] += v[i];
    } else {
      plainstop("Invalid translation-part identificator in the Hall symbol:" + std::string(trimright(w)));
    }
  }
}

void sgfromhall(std::string& symbol, int& ncenter, RMatrix& center, int& nops, SymOpList& ops) {
  RVector shift;
  standardizehall(symbol, shift);
  hallcensmb2centers(hallcentersmb(symbol), ncenter, center);
  nops = 0;
  // The lattice symbol is one letter, with "-" for a centrosymmetric group.
  const std::string_view lattice = std::string_view(symbol).substr(0, symbol.find(' '));
  // Without a known lattice letter, or when the lattice word is not one letter (two with '-'),
  // nops stays 0.
  if (ncenter == 0 || lattice.size() != (hallisinv(symbol) ? 2u : 1u)) return;
  const int ngen = hallngen(symbol);
  if (ngen == 0) return;

  SymOp identity{RVector(3, 0.0f), unitmat(3).a};
  SymOpList gens{identity};
  // When the first generator word is "1", no generator word is read, and only the identity and a
  // possible inversion generate.
  if (hallgen(symbol, 1) != "1") {
    int prevorder = 0;
    char prevaxis = ' ';
    for (int k = 1; k <= ngen; ++k) {
      SymOp op;
      hallgensmb2symop(hallgen(symbol, k), k, prevorder, prevaxis, op);
      gens.push_back(std::move(op));
    }
  }
  if (hallisinv(symbol)) {
    SymOp inversion = identity;
    for (int& x : inversion.r) x = -x;
    gens.push_back(std::move(inversion));
  }
  // The centering vectors join the generation; the origin shift from the parentheses is applied
  // afterwards.
  generatesgfromgen(gens, center, ops);
  nops = static_cast<int>(ops.size());
  shiftsgorigin(ops, shift, 1);
}

}  // namespace qx
