/*
 * Derives a Hermann-Mauguin-style symbol from a list of operations. tentativehmsymbol computes
 * each operation's properties with fillsymprops, takes the lattice letter from findcenteringsymbol
 * and picks the crystal system from counts of orders and the directions present. For each position
 * of that system's symbol, axoperators scans every operation along one direction and returns its
 * chosen rotation and reflection text. The parts are joined and stripped of blanks, get a
 * superspace part in four dimensions, and end in standardizesgsymbol, which respells a few whole
 * symbols.
 */
#include "symmetry/hm_symbol.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "symmetry/numeric.h"
#include "symmetry/symop_props.h"

namespace qx {

namespace {

// Symmetry directions [100], [010], [001], [110], [210], [111] by their axis
// codes.
constexpr std::array<int, 6> spdir = {1, 10, 100, 11, 12, 111};

// An all-blank string has no non-blank position, so npos + 1 wraps to 0 and the result is empty.
std::string trimright(std::string s) {
  s.resize(s.find_last_not_of(' ') + 1);
  return s;
}

// The rotation and the reflection symbol along direction k (0-based) of
// spdir, either possibly empty. The highest order wins; a fourfold or
// sixfold once found stays, left-handed screws are passed over, and among
// lower orders and among reflections the last found wins.
std::pair<std::string, std::string> axoperators(int k, const SymOpList& ops,
                                                const std::vector<SymOpProps>& props) {
  std::string rot, refl;
  int maxorder = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    const SymOpProps& p = props[i];
    if (p.axiscode != spdir[k]) continue;
    // Operations with det 1 and rank 2, or of any order above 2, are taken as rotations; of the
    // rest only rank 1 counts as a reflection, and other ranks are ignored.
    if ((p.det == 1 && p.rank == 2) || p.order > 2) {
      if (p.order < maxorder) continue;
      maxorder = p.order;
      // Equal order does not skip, so a later operation can replace the held symbol unless
      // characters 1 and 2 of it read " 4" or " 6"; the size check keeps substr inside the string.
      const bool heldfourorsix = rot.size() >= 3 && (rot.substr(1, 2) == " 4" || rot.substr(1, 2) == " 6");
      if (!heldfourorsix && p.sense != -1) rot = trimright(symopsymbol(ops[i], p, 3, 1));
    } else if (p.rank == 1) {
      refl = trimright(symopsymbol(ops[i], p, 3, 1));
    }
  }
  return {rot, refl};
}

bool near(float a, float b) { return std::fabs(a - b) < 0.001f; }

}  // namespace

char findcenteringsymbol(const RMatrix& centers) {
  const int m = centers.cols;
  // A fourth row of the centering vectors with any component above 0.001 in size gives X before
  // the sums are read.
  for (int k = 0; k < m && centers.rows > 3; ++k)
    if (std::fabs(centers(3, k)) > 0.001f) return 'X';
  float total = 0.0f;
  // Weights 1, 10, 100 per axis, zero vector included: C's (1/2,1/2,0) gives 0.5 + 5 = 5.5, B's
  // (1/2,0,1/2) 50.5, A's (0,1/2,1/2) 55, I's (1/2,1/2,1/2) 55.5.
  for (int k = 0; k < m; ++k) total += centers(0, k) + 10.0f * centers(1, k) + 100.0f * centers(2, k);
  switch (m) {
    case 1: return 'P';
    case 2:
      if (near(total, 5.5f)) return 'C';
      if (near(total, 50.5f)) return 'B';
      if (near(total, 55.0f)) return 'A';
      if (near(total, 55.5f)) return 'I';
      return 'X';
    // R's vectors (2/3,1/3,1/3) and (1/3,2/3,2/3) sum to 1 along every axis, giving 111.
    case 3: return near(total, 111.0f) ? 'R' : 'X';
    case 4: {
      // F: the three vectors (0,1/2,1/2), (1/2,0,1/2), (1/2,1/2,0) have
      // equal component sums.
      auto sum = [&](int k) { return centers(0, k) + centers(1, k) + centers(2, k); };
      // The three non-zero F vectors each sum to 1; these sums are compared exactly, with no
      // tolerance.
      return near(total, 111.0f) && sum(1) == sum(2) && sum(2) == sum(3) ? 'F' : 'X';
    }
    default: return 'X';
  }
}

void standardizesgsymbol(std::string& symbol) {
  static constexpr std::pair<std::string_view, std::string_view> rewrites[] = {
      {"Fd-3g", "Fd-3m"},     {"R-3g", "R-3c"},       {"Abm2", "Aem2"},       {"Acm2", "Aem2"},
      {"Aba2", "Aea2"},       {"Aca2", "Aea2"},       {"Cmca", "Cmce"},       {"Cmcb", "Cmce"},
      {"Cmma", "Cmme"},       {"Cmmb", "Cmme"},       {"Ccca", "Ccce"},       {"Cccb", "Ccce"},
      {"Ibaa", "Ibca"},       {"I4bm", "I4cm"},       {"I41bd", "I41cd"},     {"I-4b2", "I-4c2"},
      {"I4/mbm", "I4/mcm"},   {"I41/abd", "I41/acd"}, {"P3111", "P31"},       {"P3211", "P32"},
      {"P311", "P3"},         {"P-311", "P-3"},       {"P61221", "P6122"},    {"P612121", "P6122"},
      {"P61212", "P6122"},    {"P65221", "P6522"},    {"P652121", "P6522"},   {"P65212", "P6522"},
      {"Pn-3c", "Pn-3n"},     {"Pm-3c", "Pm-3n"},
  };
  // Only an exact whole-string match is rewritten, by the first matching entry; any other symbol
  // is left as it is.
  for (const auto& [from, to] : rewrites)
    if (symbol == from) {
      symbol = to;
      return;
    }
}

std::string tentativehmsymbol(const SymOpList& ops, const RMatrix& centers, const RMatrix& qvec,
                              int rdim) {
  if (ops.empty()) return {};
  const int sdim = ops.front().n();
  // Only rdim 3 with sdim 3 or 4 passes; anything else yields the empty string.
  if (rdim != 3 || sdim < 3 || sdim - rdim >= 2) return {};

  std::vector<SymOpProps> props(ops.size());
  for (size_t i = 0; i < ops.size(); ++i) fillsymprops(ops[i], props[i], rdim);
  const char lattice = findcenteringsymbol(centers);

  const int n = static_cast<int>(ops.size());
  // Index 0 stays unused; an order outside 1..6 is not counted.
  std::array<int, 7> norder{};  // operations of order 1..6
  std::array<bool, 3> alongaxis{};
  bool hasinversion = false;
  for (const SymOpProps& p : props) {
    if (p.order >= 1 && p.order <= 6) ++norder[p.order];
    for (int k = 0; k < 3; ++k) alongaxis[k] = alongaxis[k] || p.axiscode == spdir[k];
    // An operation of rank 3 counts as an inversion for the triclinic test.
    hasinversion = hasinversion || p.rank == 3;
  }

  enum class System { triclinic, monoclinic, orthorhombic, tetragonal, hexagonal, cubic };
  // The tests run in order, and monoclinic remains when none holds, e.g. when one of [100], [010],
  // [001] carries no operation.
  System system = System::monoclinic;
  // -3 and -6 count with order 6, -4 with order 4.
  if (n == 1 || (n == 2 && hasinversion)) system = System::triclinic;
  else if (norder[3] >= 4) system = System::cubic;
  else if (norder[6] > 0 || norder[3] > 0) system = System::hexagonal;
  else if (norder[4] > 0) system = System::tetragonal;
  else if (alongaxis[0] && alongaxis[1] && alongaxis[2]) system = System::orthorhombic;

  auto ax = [&](int k) { return axoperators(k, ops, props); };
  // Rotation and reflection of one direction in a position of the symbol:
  // the reflection alone when both are there, else whichever is.
  auto bothorone = [](const std::pair<std::string, std::string>& ab) {
    // A rotation a with a reflection b gives b, a alone gives a, neither gives an empty string.
    return !ab.first.empty() && !ab.second.empty() ? ab.second : ab.first + ab.second;
  };
  std::string body;
  switch (system) {
    case System::triclinic: body = n == 2 ? "-1" : "1"; break;
    case System::monoclinic:
      for (int k = 0; k < 3; ++k) {
        const auto [a, b] = ax(k);
        // Monoclinic keeps all three positions, each as rotation/reflection, the one present, or
        // 1.
        if (!a.empty() && !b.empty()) body += a + "/" + b;
        else if (!a.empty() || !b.empty()) body += a + b;
        else body += "1";
      }
      break;
    case System::orthorhombic:
      for (int k = 0; k < 3; ++k) body += bothorone(ax(k));
      break;
    case System::tetragonal: {
      const auto [a, b] = ax(2);
      // Main axis along [001], then the [100] and [110] positions.
      body = b.empty() ? a : a + "/" + b;
      body += bothorone(ax(0)) + bothorone(ax(3));
      break;
    }
    case System::hexagonal: {
      const auto [a, b] = ax(2);
      // A rotation symbol containing '-' gets no reflection appended.
      body = b.empty() || a.find('-') != std::string::npos ? a : a + "/" + b;
      // Secondary positions along [100] and [210], spdir entries 0 and 4.
      for (int k : {0, 4}) {
        const auto ab = ax(k);
        if (!ab.first.empty() || !ab.second.empty()) {
          body += bothorone(ab);
        } else {
          // Trigonal P groups keep "1" in an empty position (P321, P312).
          const std::string_view s = std::string_view(body).substr(std::min(body.find_first_not_of(' '), body.size()));
          if (lattice != 'R' && (s.starts_with("3") || s.starts_with("-3"))) body += "1";
        }
      }
      break;
    }
    case System::cubic:
      // Cubic: the [001] position, then -3 when order-6 operations exist, else 3, then [110].
      body = bothorone(ax(2)) + (norder[6] > 0 ? "-3" : "3") + bothorone(ax(3));
      break;
  }
  std::string symbol = std::string(1, lattice) + body;
  std::erase(symbol, ' ');

  if (sdim == 4) {
    // Superspace part: the letters after "|" in order, and the rational and
    // irrational components of the modulation vector.
    std::string letters, plain;
    for (size_t i = 0; i < symbol.size(); ++i) {
      // Each '|' moves the character after it to the letter list; a '|' at the very end is
      // dropped.
      if (symbol[i] == '|' && i + 1 < symbol.size()) letters += symbol[++i];
      else if (symbol[i] != '|') plain += symbol[i];
    }
    RVector u(3, 0.0f);
    // u sums op(3,3) times R q over all operations, R the 3 x 3 block and q the first modulation
    // vector; divided by n below, it is their mean.
    for (const SymOp& op : ops)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i] += static_cast<float>(op.at(3, 3) * op.at(i, j)) * qvec(j, 0);
    std::string parts;
    for (int i = 0; i < 3; ++i) {
      u[i] /= static_cast<float>(n);
      const float v = qvec(i, 0) - u[i];
      // A non-zero mean component is written as a, b or g; otherwise the remainder q - u, if
      // non-zero, as a fraction from dectofraction, else 0.
      if (std::fabs(u[i]) > 0.001f) {
        parts += "abg"[i];
      } else if (std::fabs(v) > 0.001f) {
        int num = 0, den = 1;
        dectofraction(std::fabs(v), num, den);
        parts += std::to_string(num) + "/" + std::to_string(den);
      } else {
        parts += "0";
      }
    }
    symbol = plain + "(" + parts + ")" + letters;
  }
  standardizesgsymbol(symbol);
  return symbol;
}

}  // namespace qx
