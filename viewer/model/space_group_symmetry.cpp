/*
 * Turns a space-group symbol into the operator list of SpaceGroupSymmetry. The constructor looks
 * up the setting's Hall symbol, and a GroupBuilder parses it, closes the group, and both prints
 * each operator to the listing and stores it. Operators are integer Seitz pairs with translations
 * in twelfths, so products and comparisons are exact. The builder keeps centring translations, and
 * an inversion at the origin or at a centring point, out of its list and records them in centring_
 * and centrosymmetry_ instead. list then expands the list once per centring vector, and once more
 * with every operator negated when flagged; interpret must run before finish, and finish before
 * list.
 */
#include "model/space_group_symmetry.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "model/notify.h"
#include "model/space_group_table.h"

namespace dvz {

namespace {

// Translations are exact integers in twelfths of the cell edges.
constexpr int STBF = 12;
// Cap on the operations built before centring and inversion are expanded; addoperation fails the
// construction once the list holds this many.
constexpr int MAXOPS = 192;

// Residue in 0 ... 11 for either sign: mod12(-3) is 9, where plain % would give -3.
int mod12(int x) { return ((x % STBF) + STBF) % STBF; }

using IntMat = std::array<int, 9>;  // row-major
using IntVec = std::array<int, 3>;

constexpr IntMat IDENTITY = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr IntMat INVERSION = {-1, 0, 0, 0, -1, 0, 0, 0, -1};

// Seitz pair (R, t) mapping fractional x to R x + t/12.
struct SeitzOp {
  IntMat r;
  IntVec t;  // 0 ... 11
};

IntMat matmul(const IntMat& a, const IntMat& b) {
  IntMat c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return c;
}

IntVec matvec(const IntMat& a, const IntVec& v) {
  IntVec w{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) w[i] += a[3 * i + k] * v[k];
  return w;
}

// (Ra, ta) (Rb, tb) = (Ra Rb, Ra tb + ta)
SeitzOp product(const SeitzOp& a, const SeitzOp& b) {
  SeitzOp p{matmul(a.r, b.r), matvec(a.r, b.t)};
  // Ra tb can be negative or exceed 11, so the sum is reduced only after adding ta.
  for (int i = 0; i < 3; ++i) p.t[i] = mod12(p.t[i] + a.t[i]);
  return p;
}

int determinant(const IntMat& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Order of the rotation part (1, 2, 3, 4, 6; for an improper rotation that
// of its proper part), or 0 for a matrix that is no crystallographic rotation.
int rotationorder(const IntMat& m) {
  const int det = determinant(m);
  if (det != 1 && det != -1) return 0;
  // A proper rotation of order n has trace 3, -1, 0, 1, 2 for n = 1, 2, 3, 4, 6; multiplying by
  // the determinant applies this to the proper part of an improper matrix. The inversion has det
  // -1 and trace -3, giving 3 and order 1.
  switch (det * (m[0] + m[4] + m[8])) {
    case 3: return 1;
    case -1: return 2;
    case 0: return 3;
    case 1: return 4;
    case 2: return 6;
    default: return 0;
  }
}

// A lattice centring: its letter and count translations in twelfths, the first of each record
// being zero.
struct CentringRecord {
  char letter;
  int count;
  IntVec vectors[4];
};

// The order of the vectors is the order of the listing's blocks.
constexpr CentringRecord CENTRINGS[] = {
    {'P', 1, {{0, 0, 0}}},
    {'A', 2, {{0, 0, 0}, {0, 6, 6}}},
    {'B', 2, {{0, 0, 0}, {6, 0, 6}}},
    {'C', 2, {{0, 0, 0}, {6, 6, 0}}},
    {'I', 2, {{0, 0, 0}, {6, 6, 6}}},
    {'R', 3, {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}}},
    {'S', 3, {{0, 0, 0}, {4, 4, 8}, {8, 8, 4}}},
    {'T', 3, {{0, 0, 0}, {4, 8, 4}, {8, 4, 8}}},
    {'F', 4, {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}}},
};

// Linear search by exact letter; nullptr for any other character, which makes interpret fail.
const CentringRecord* centring(char letter) {
  for (const CentringRecord& c : CENTRINGS)
    if (c.letter == letter) return &c;
  return nullptr;
}

// A rotation in standard position, found by order and axis code; interpret moves it onto x or y by
// conjugation.
struct BaseRotation {
  int order;
  IntVec axis;
  char code;  // '.' identity, '=' principal, '"' '\'' '|' '\\' in the a-b plane, '*' body diagonal
  IntMat matrix;
};

// Hall symbols take the first row with the wanted order and code.
constexpr BaseRotation BaseRotationTable[12] = {
    {1, {0, 0, 0}, '.', {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {2, {0, 0, 1}, '=', {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    {2, {1, 0, 0}, '=', {1, -1, 0, 0, -1, 0, 0, 0, -1}},
    {2, {0, 1, 0}, '=', {-1, 0, 0, -1, 1, 0, 0, 0, -1}},
    {2, {1, 1, 0}, '"', {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {2, {1, -1, 0}, '\'', {0, -1, 0, -1, 0, 0, 0, 0, -1}},
    {2, {2, 1, 0}, '|', {1, 0, 0, 1, -1, 0, 0, 0, -1}},
    {2, {1, 2, 0}, '\\', {-1, 1, 0, 0, 1, 0, 0, 0, -1}},
    {3, {0, 0, 1}, '=', {0, -1, 0, 1, -1, 0, 0, 0, 1}},
    {3, {1, 1, 1}, '*', {0, 0, 1, 1, 0, 0, 0, 1, 0}},
    {4, {0, 0, 1}, '=', {0, -1, 0, 1, 0, 0, 0, 0, 1}},
    {6, {0, 0, 1}, '=', {1, -1, 0, 1, 0, 0, 0, 0, 1}},
};

struct HallTranslation {
  char letter;
  IntVec t;
};

// interpret adds up every letter that follows a matrix symbol, so "ab" gives (6, 6, 0).
constexpr HallTranslation HallTranslationSymbols[8] = {
    {'n', {6, 6, 6}}, {'a', {6, 0, 0}}, {'b', {0, 6, 0}}, {'c', {0, 0, 6}},
    {'d', {3, 3, 3}}, {'u', {3, 0, 0}}, {'v', {0, 3, 0}}, {'w', {0, 0, 3}}};

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Works one construction: the operations without centring translations and,
// when the inversion lies at the origin or a centring point, without the
// improper operations it generates.
class GroupBuilder {
 public:
  bool interpret(std::string_view hall);
  void finish();
  void list(std::ostream& out, SpaceGroupSymmetry& group) const;

 private:
  enum class Kind { general, centringidentity, centringinversion, translation, inversionoffset };

  bool incentring(const IntVec& t, const CentringRecord& rec) const;
  bool equalmodcentring(const IntVec& a, const IntVec& b) const;
  int find(const SeitzOp& p, std::size_t from) const;
  Kind classify(const SeitzOp& p);
  bool treat(const SeitzOp& p);
  bool addoperation(const SeitzOp& p);
  bool addgenerator(SeitzOp p);
  void orderbypowers();
  void removecentringduplicates();
  void picktranslations();

  // Starts as P; interpret sets it from the lattice letter, and classify may widen it when a pure
  // translation turns out to be a centring vector.
  const CentringRecord* centring_ = &CENTRINGS[0];
  int pending_ = 0;          // -1: centring translations still to add
  int centrosymmetry_ = 0;   // 0 none, -1 inversion at origin/centring point, 1 see below
  bool inversionoffset_ = false;  // an inversion off the origin is in the list
  // Read from "(x y z)" with each digit taken directly as twelfths; finish applies it to every
  // listed operation.
  IntVec originshift_{};
  // Index 0 is the identity once addgenerator has run; centring translations and an inversion at a
  // centring point are never stored here.
  std::vector<SeitzOp> ops_;
};

// True when t equals one of rec's vectors modulo 12 in every component; the zero vector of each
// record makes t = 0 match for every letter.
bool GroupBuilder::incentring(const IntVec& t, const CentringRecord& rec) const {
  for (int k = 0; k < rec.count; ++k)
    if (mod12(t[0] - rec.vectors[k][0]) == 0 && mod12(t[1] - rec.vectors[k][1]) == 0 &&
        mod12(t[2] - rec.vectors[k][2]) == 0)
      return true;
  return false;
}

bool GroupBuilder::equalmodcentring(const IntVec& a, const IntVec& b) const {
  return incentring({a[0] - b[0], a[1] - b[1], a[2] - b[2]}, *centring_);
}

// First index at or after from whose rotation equals p's and whose translation differs by a
// centring vector, or -1; orderbypowers passes from to search only the unsorted tail.
int GroupBuilder::find(const SeitzOp& p, std::size_t from) const {
  for (std::size_t i = from; i < ops_.size(); ++i)
    if (ops_[i].r == p.r && equalmodcentring(ops_[i].t, p.t)) return static_cast<int>(i);
  return -1;
}

// Only the identity and the inversion are special: their translation decides whether they are a
// centring, an inversion at a centring point, or something new. This call can change centring_.
GroupBuilder::Kind GroupBuilder::classify(const SeitzOp& p) {
  const bool identity = p.r == IDENTITY;
  const bool inversion = p.r == INVERSION;
  if (!identity && !inversion) return Kind::general;
  if (incentring(p.t, *centring_))
    return identity ? Kind::centringidentity : Kind::centringinversion;
  // Widening is tried for pure translations, and for inversions once an inversion at a centring
  // point is known, since two such inversions differ by a pure translation. From P any of ABCIRSTF
  // is tried, from A, B or C only F. Example: in P, t = (6, 6, 0) matches C first, so centring_
  // becomes C.
  if (identity || centrosymmetry_ != 0) {
    // A pure translation may reveal a wider centring than the symbol gave.
    std::string wider;
    if (centring_->letter == 'P') wider = "ABCIRSTF";
    else if (std::string("ABC").find(centring_->letter) != std::string::npos) wider = "F";
    for (char letter : wider) {
      const CentringRecord* rec = centring(letter);
      if (incentring(p.t, *rec)) {
        centring_ = rec;
        pending_ = -1;
        return identity ? Kind::centringidentity : Kind::centringinversion;
      }
    }
  }
  return identity ? Kind::translation : Kind::inversionoffset;
}

// Returns false to abort the construction: a translation that is no centring, or an offset
// inversion when one at a centring point is known. Centrings and centring-point inversions return
// true without being stored, so the closure never forms their products.
bool GroupBuilder::treat(const SeitzOp& p) {
  switch (classify(p)) {
    case Kind::translation: return false;
    case Kind::centringidentity: return true;
    // An inversion arriving after an offset one was listed sets 1; finish later turns this into 0
    // or -1 depending on whether an inversion is listed.
    case Kind::centringinversion:
      if (inversionoffset_) {
        centrosymmetry_ = 1;
        inversionoffset_ = false;
      } else if (centrosymmetry_ == 0) {
        centrosymmetry_ = -1;
      }
      return true;
    case Kind::inversionoffset:
      if (centrosymmetry_ != 0) return false;
      inversionoffset_ = true;
      return addoperation(p);
    case Kind::general: return addoperation(p);
  }
  return false;
}

bool GroupBuilder::addoperation(const SeitzOp& p) {
  // A duplicate modulo centring is accepted without storing, which is what lets the closure loop
  // end.
  if (find(p, 0) >= 0) return true;
  // A matrix that is no crystallographic rotation, or a full list, fails the whole construction.
  if (rotationorder(p.r) == 0 || ops_.size() >= MAXOPS) return false;
  ops_.push_back(p);
  return true;
}

bool GroupBuilder::addgenerator(SeitzOp p) {
  // Identity goes first so the closure can skip index 0, whose products add nothing.
  if (ops_.empty()) ops_.push_back({IDENTITY, {0, 0, 0}});
  for (int& x : p.t) x = mod12(x);
  // start marks where this generator's new operations begin; if treat stores nothing, the closure
  // loop has no work.
  const std::size_t start = ops_.size();
  if (!treat(p)) return false;
  // Closure: every new operation is multiplied by those before it; products
  // that are new lengthen the list and are multiplied in their turn.
  for (std::size_t i = start; i < ops_.size(); ++i)
    for (std::size_t k = 1; k <= i; ++k)
      if (!treat(product(ops_[k], ops_[i]))) return false;
  return true;
}

// Parses leading '-' signs and the lattice letter, then blank-separated matrix symbols, then an
// optional origin shift in parentheses that ends parsing. Returns false on any unreadable
// character; generators added before that stay in ops_.
bool GroupBuilder::interpret(std::string_view hall) {
  // at yields '\0' past the end, which blank accepts, so lookahead never reads out of range.
  auto at = [&](std::size_t pos) { return pos < hall.size() ? hall[pos] : '\0'; };
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '.' || c == '_' || c == '\0'; };
  std::size_t pos = 0;

  // Up to the lattice letter.
  for (;; ++pos) {
    // A symbol that is empty or all blank has no lattice letter and fails.
    if (pos >= hall.size()) return false;
    const char c = at(pos);
    if (blank(c)) continue;
    if (c == '-') {
      // With centring_ still P, classify finds this origin inversion at a centring point, so it
      // only sets centrosymmetry_.
      if (!addgenerator({INVERSION, {0, 0, 0}})) return false;
      continue;
    }
    const CentringRecord* rec = centring(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (!rec) return false;
    centring_ = rec;
    pending_ = -1;
    ++pos;
    break;
  }

  // The matrix symbols.
  int previousorder = 0;
  char previousaxis = 0;
  for (int nsymbol = 0;; ++nsymbol) {
    while (pos < hall.size() && blank(at(pos))) ++pos;
    if (pos >= hall.size()) return true;
    // Up to three signed digits 0 ... 6; a ')' before three leaves the rest zero. The return ends
    // parsing, so nothing after ')' is read.
    if (at(pos) == '(') {
      ++pos;
      for (int k = 0; k < 3; ++k) {
        while (pos < hall.size() && blank(at(pos))) ++pos;
        if (at(pos) == ')') break;
        int sign = 1;
        if (at(pos) == '-' || at(pos) == '+') sign = at(pos++) == '-' ? -1 : 1;
        const char d = at(pos);
        if (d < '0' || d > '6') return false;
        originshift_[k] = sign * (d - '0');
        ++pos;
      }
      while (pos < hall.size() && blank(at(pos))) ++pos;
      return at(pos) == ')';
    }

    const bool improper = at(pos) == '-';
    if (improper) ++pos;
    const char o = at(pos);
    if (o != '1' && o != '2' && o != '3' && o != '4' && o != '6') return false;
    const int order = o - '0';
    ++pos;
    int screw = 0;
    // A screw digit must be below the order: 61 is accepted, 66 fails.
    if (at(pos) >= '0' && at(pos) <= '9') {
      screw = at(pos) - '0';
      if (screw >= order) return false;
      ++pos;
    }
    char axis = 0;
    if (const char a = lower(at(pos)); a == 'x' || a == 'y' || a == 'z') {
      axis = a;
      ++pos;
    }
    char type = 0;
    // '+' is read as the '"' code and 'q' as the apostrophe code.
    switch (at(pos)) {
      case '"': case '+': type = '"'; ++pos; break;
      case '\'': case 'q': type = '\''; ++pos; break;
      case '*': type = '*'; ++pos; break;
      default: break;
    }
    IntVec t{};
    for (;; ++pos) {
      const char c = lower(at(pos));
      const HallTranslation* found = nullptr;
      for (const HallTranslation& ht : HallTranslationSymbols)
        if (ht.letter == c) found = &ht;
      if (!found) break;
      for (int i = 0; i < 3; ++i) t[i] += found->t[i];
    }
    // A symbol must end at a blank, the end, or an origin shift; any other character fails.
    if (!blank(at(pos)) && at(pos) != '(') return false;

    // Defaults: a 2 after a 2 or 4 lies along x; a 2 after a 3 or 6 keeps the previous axis with
    // the apostrophe code; otherwise z, and a later 3 without a code becomes the body-diagonal 3*.
    // Example: "P 4 2" gives a fourfold about z and a twofold about x.
    if (!axis) {
      if (nsymbol > 0 && order == 2 && (previousorder == 2 || previousorder == 4)) {
        axis = 'x';
      } else if (nsymbol > 0 && order == 2 && (previousorder == 3 || previousorder == 6)) {
        axis = previousaxis;
        if (!type) type = '\'';
      } else {
        axis = 'z';
        if (nsymbol > 0 && order == 3 && !type) type = '*';
      }
    }

    // The first table row with this order and code is used; combinations it lacks, such as order 4
    // with '"', fail.
    const char code = type ? type : (order == 1 ? '.' : '=');
    const BaseRotation* base = nullptr;
    for (const BaseRotation& row : BaseRotationTable)
      if (row.order == order && row.code == code) {
        base = &row;
        break;
      }
    if (!base) return false;
    IntMat r = base->matrix;
    if (type != '*') {
      // About x or y: conjugate with the threefold rotation about [1 1 1].
      const IntMat a = BaseRotationTable[9].matrix;
      const IntMat ainv = {0, 1, 0, 0, 0, 1, 1, 0, 0};
      // A maps (x, y, z) to (z, x, y), carrying the z axis onto x, so one conjugation A r A^-1
      // moves a rotation about z onto x and two move it onto y. Example: the twofold diag(-1, -1,
      // 1) becomes diag(1, -1, -1).
      for (int n = axis == 'x' ? 1 : axis == 'y' ? 2 : 0; n > 0; --n) r = matmul(a, matmul(r, ainv));
    }
    // An improper symbol such as -4 is the proper matrix times the inversion.
    if (improper)
      for (int& x : r) x = -x;
    if (screw) {
      if (type) return false;
      // Screw part along the axis in twelfths: 61 adds 12*1/6 = 2, 41 adds 3, 21 adds 6;
      // addgenerator reduces the sum mod 12.
      t[axis - 'x'] += STBF * screw / order;
    }
    if (!addgenerator({r, t})) return false;
    previousorder = order;
    previousaxis = axis;
  }
}

// Each operation is followed by those of its powers p^2 ... p^(m-1) that are found, each moved up
// by a rotate that keeps the rest in order; the scan resumes past them. Example: a fourfold at
// index 1 pulls its square and cube to indices 2 and 3.
void GroupBuilder::orderbypowers() {
  for (std::size_t pos = 0; pos < ops_.size();) {
    const SeitzOp p = ops_[pos];
    std::size_t taken = pos + 1;
    int m = rotationorder(p.r);
    // An improper odd-order operation has twice the order of its proper part: -3 repeats after 6
    // steps, -1 after 2.
    if (determinant(p.r) < 0 && m % 2 == 1) m *= 2;
    SeitzOp power = p;
    for (int k = 2; k < m; ++k) {
      power = product(p, power);
      const int j = find(power, taken);
      if (j >= 0) {
        std::rotate(ops_.begin() + static_cast<std::ptrdiff_t>(taken), ops_.begin() + j,
                    ops_.begin() + j + 1);
        ++taken;
      }
    }
    pos = taken;
  }
}

// centring_ may have widened after earlier operations were stored, so entries distinct under the
// old centring can now coincide. The later one is overwritten by the last entry, which changes the
// order; finish reorders by powers afterwards.
void GroupBuilder::removecentringduplicates() {
  for (std::size_t i = 0; i < ops_.size(); ++i)
    for (std::size_t j = i + 1; j < ops_.size();) {
      if (ops_[j].r == ops_[i].r && equalmodcentring(ops_[j].t, ops_[i].t)) {
        ops_[j] = ops_.back();
        ops_.pop_back();
      } else {
        ++j;
      }
    }
}

// Among the translations equal modulo centring, the one with most zero
// components, then the smallest sum, then the smallest x, then y.
void GroupBuilder::picktranslations() {
  // Example: (0, 0, 6) beats (6, 6, 0) on zeros; between (0, 6, 6) and (6, 0, 6) the sums tie and
  // the smaller x wins.
  auto better = [](const IntVec& a, const IntVec& b) {
    auto zeros = [](const IntVec& v) { return std::count(v.begin(), v.end(), 0); };
    if (zeros(a) != zeros(b)) return zeros(a) > zeros(b);
    const int sa = a[0] + a[1] + a[2], sb = b[0] + b[1] + b[2];
    if (sa != sb) return sa < sb;
    if (a[0] != b[0]) return a[0] < b[0];
    return a[1] < b[1];
  };
  for (SeitzOp& op : ops_) {
    IntVec best = op.t;
    // Candidates are t plus each centring vector, the zero one included. Example in C: (6, 6, 3)
    // plus (6, 6, 0) gives (0, 0, 3), which wins on zeros.
    for (int k = 0; k < centring_->count; ++k) {
      IntVec c;
      for (int i = 0; i < 3; ++i) c[i] = mod12(op.t[i] + centring_->vectors[k][i]);
      if (better(c, best)) best = c;
    }
    op.t = best;
  }
}

void GroupBuilder::finish() {
  // Keeps at least the identity when interpret stored nothing.
  if (ops_.empty()) ops_.push_back({IDENTITY, {0, 0, 0}});
  pending_ = 0;
  // Origin shift s of the change of basis: t becomes t + s - R s.
  for (SeitzOp& op : ops_) {
    // Example: the inversion with s = (0, 0, 3) has R s = (0, 0, -3), so t gains (0, 0, 6).
    const IntVec rs = matvec(op.r, originshift_);
    for (int i = 0; i < 3; ++i) op.t[i] = mod12(op.t[i] + originshift_[i] - rs[i]);
  }
  if (ops_.size() > 1) orderbypowers();
  if (centring_->letter != 'P') removecentringduplicates();
  // A listed inversion means list prints a single pass; otherwise any recorded centrosymmetry
  // becomes -1, the value that makes list add the negated pass.
  const bool inversionlisted =
      std::any_of(ops_.begin(), ops_.end(), [](const SeitzOp& op) { return op.r == INVERSION; });
  if (inversionlisted) {
    centrosymmetry_ = 0;
    inversionoffset_ = true;
  } else if (centrosymmetry_ != 0) {
    centrosymmetry_ = -1;
  }
  picktranslations();
  // Run again because removecentringduplicates reorders entries.
  if (ops_.size() > 1) orderbypowers();
}

// n/12 reduced, sign on the numerator: "0", "1", "-1/3", "1/2".
std::string fraction(int numerator, int denominator) {
  // std::gcd is non-negative and gcd(0, 12) is 12, so zero prints as "0".
  const int g = std::gcd(numerator, denominator);
  numerator /= g;
  denominator /= g;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  if (denominator == 1) return std::to_string(numerator);
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

// Blocks run with the centring vector outer and the inversion flag inner, so entry (v * nflags +
// flag) * ops_.size() + i holds operation i; a '#' header appears only when there is more than one
// block.
void GroupBuilder::list(std::ostream& out, SpaceGroupSymmetry& group) const {
  const int nflags = centrosymmetry_ == -1 ? 2 : 1;
  const int nvectors = centring_->count;
  int number = 0;
  for (int v = 0; v < nvectors; ++v) {
    const IntVec& c = centring_->vectors[v];
    for (int flag = 0; flag < nflags; ++flag) {
      if (nflags == 2 || nvectors > 1) {
        out << '#';
        if (nvectors > 1)
          out << " +(" << fraction(c[0], STBF) << ' ' << fraction(c[1], STBF) << ' '
              << fraction(c[2], STBF) << ')';
        if (nflags == 2) out << " Inversion-Flag = " << flag;
        out << '\n';
      }
      // Flag 1 multiplies by the inversion, giving (-R, -t), before the block's centring vector is
      // added.
      const int e = flag == 0 ? 1 : -1;
      for (const SeitzOp& op : ops_) {
        SymOperator& dest = group.operators[static_cast<std::size_t>(group.count)];
        out << 'm' << ++number << " := matrix(4,4, [";
        for (int row = 0; row < 3; ++row) {
          out << ' ';
          for (int col = 0; col < 3; ++col) {
            const int value = e * op.r[3 * row + col];
            out << value << ',';
            dest[row][col] = static_cast<float>(value);
          }
          // Translation folded into -5 ... 6 twelfths: 9 becomes -3, printed "-1/4" and stored as
          // -0.25; 6 stays "1/2".
          int t = mod12(e * op.t[row] + c[row]);
          if (t > STBF / 2) t -= STBF;
          out << fraction(t, STBF) << ',';
          dest[row][3] = static_cast<float>(t) / static_cast<float>(STBF);
        }
        out << " 0,0,0,1]);\n";
        ++group.count;
      }
    }
  }
  out << '\n';
}

}  // namespace

SpaceGroupSymmetry::SpaceGroupSymmetry(std::string_view symbol, std::ostream& listing) {
  while (!symbol.empty() && (symbol.front() == ' ' || symbol.front() == '\t')) symbol.remove_prefix(1);
  const HallSettingRow* row = LookupSetting(symbol);
  if (!row) {
    // An unknown symbol falls back to the first table row after the notification.
    notify("Unknown space group symbol \"" + std::string(symbol) + "\"; P1 is used.");
    row = &HallSettingTable[0];
  }
  GroupBuilder builder;
  listing << "Space Group  \n";
  builder.interpret(row->hall);
  builder.finish();
  builder.list(listing, *this);
}

int SpaceGroupSymmetry::CopySymmetryOperations(SymOperatorArray& dest) const {
  // Only the first count entries are written; the rest of dest is left as it was.
  std::copy_n(operators.begin(), count, dest.begin());
  return count;
}

}  // namespace dvz
