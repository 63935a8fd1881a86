#include "symmetry/sg_fingerprint.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "symmetry/kept_state.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

constexpr float tol = 0.00001f;
constexpr std::string_view base64 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{}";

// 0, or -1 when a character that is no base-64 digit was read as one, -2
// when a value outside 0..63 was written as one.
struct FingerprintError {
  int sgfp_errorcode = 0;
};

int& errorcode() { return keptstate<FingerprintError>().sgfp_errorcode; }

// The axis order n-1, ..., 1, 0 of an odometer whose last axis runs fastest.
IVector lastfastestorder(int n) {
  IVector order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[i] = n - 1 - i;
  return order;
}

float sumsq(const RVector& v) {
  float s = 0;
  for (const float x : v) s += x * x;
  return s;
}

int countzero(const RVector& v) {
  int c = 0;
  for (const float x : v) c += std::fabs(x) < tol ? 1 : 0;
  return c;
}

// Rules shared by both translation comparisons: more zero components, then
// the shorter vector, then (when countpositive) more positive components,
// then the larger leading component.
bool tvecrules(const RVector& a, const RVector& b, bool countpositive) {
  const int za = countzero(a), zb = countzero(b);
  if (za != zb) return za > zb;
  const float sa = sumsq(a), sb = sumsq(b);
  if (sa > sb + tol) return false;
  if (sa < sb - tol) return true;
  if (countpositive) {
    int pa = 0, pb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      pa += a[i] > tol ? 1 : 0;
      pb += b[i] > tol ? 1 : 0;
    }
    if (pa != pb) return pa > pb;
  }
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i] - b[i]) > tol) return a[i] > b[i];
  return false;
}

// The comparison of whole translations t + s in standardintrvec: unlike the
// preferred translation, a negative component is no bar.
bool firstshiftbetter(const RVector& a, const RVector& b) { return tvecrules(a, b, false); }

bool isminusi(const SymOp& op) {
  const int n = op.n();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (op.at(i, j) != (i == j ? -1 : 0)) return false;
  return true;
}

// The smallest d >= 1 for which every d*x lies within limit of an integer
// (d*x in single precision).
int denominator(const RVector& values, float limit) {
  for (int d = 1;; ++d) {
    bool whole = true;
    for (const float x : values) {
      const float dx = static_cast<float>(d) * x;
      if (!(std::fabs(std::fabs(dx) - std::fabs(std::round(dx))) < limit)) {
        whole = false;
        break;
      }
    }
    if (whole) return d;
    // Beyond 2^24 every single-precision fraction has become whole: only a
    // value that is not finite gets here.
    if (d > (1 << 25)) stopprogram("Error in sgfp: a translation or centering vector is not finite.");
  }
}

void sortcenteringvectors(RMatrix& centers) {
  for (int p = centers.cols - 1; p >= 1; --p)
    for (int j = 1; j <= p; ++j)
      if (firstvecbigger(centers.column(j - 1), centers.column(j)))
        for (int i = 0; i < centers.rows; ++i) std::swap(centers(i, j - 1), centers(i, j));
}

// Number of vectors generated from the chosen ones by sums modulo 1, each
// chosen entry counted, repetitions included.
int generatecenterfromgen(const RMatrix& centers, const IVector& chosen) {
  std::vector<RVector> list;
  for (const int c : chosen) list.push_back(centers.column(c));
  std::vector<std::vector<bool>> done;
  // A group of m vectors generated from k entries holds at most k + m.
  const size_t limit = chosen.size() + static_cast<size_t>(centers.cols);
  bool added = true;
  while (added && list.size() <= limit) {
    added = false;
    const size_t c0 = list.size();
    done.resize(c0);
    for (auto& row : done) row.resize(c0, false);
    for (size_t i2 = 0; i2 < c0; ++i2)
      for (size_t i1 = 0; i1 <= i2; ++i1) {
        if (done[i1][i2]) continue;
        done[i1][i2] = true;
        RVector v(list[i1].size());
        for (size_t i = 0; i < v.size(); ++i) v[i] = list[i1][i] + list[i2][i];
        v = from0to1vec(v);
        bool known = false;
        for (const RVector& l : list) {
          bool same = true;
          for (size_t i = 0; i < v.size() && same; ++i) same = std::fabs(v[i] - l[i]) < tol;
          if (same) {
            known = true;
            break;
          }
        }
        if (!known) {
          list.push_back(std::move(v));
          added = true;
        }
      }
  }
  return static_cast<int>(list.size());
}

// The first tuple of centering vectors, by size and in odometer order (last
// index fastest), that generates all of them; empty for a primitive group.
IVector searchcentergenerators(const RMatrix& centers) {
  const int m = centers.cols;
  if (m <= 1) return {};
  for (int k = 1; k <= m; ++k) {
    const IVector low(static_cast<size_t>(k), 0), high(static_cast<size_t>(k), m - 1);
    const IVector order = lastfastestorder(k);
    IVector idx = low;
    do {
      if (generatecenterfromgen(centers, idx) == m) return idx;
    } while (nextcoo(k, low, high, idx, order));
  }
  stopprogram("Error in sgfp: the centering vectors do not form a group.");
}

// Rank of the fixed space and order of every operation, the keys of the
// sort.
void orderandrank(const SymOp& op, int& order, int& rank) {
  RMatrix p;
  projectionoperator(toreal(rotation(op)), p, order);
  rank = getrank(p);
}

struct Header {
  std::string text;
  int mbase = 0;
  int cden = 0;
  int tden = 0;
};

Header sgfpheader(const SymOpList& w, const RMatrix& centers, const std::vector<int>& gens,
                  const IVector& cgens) {
  const int n = centers.rows;
  Header h;
  int rmax = 0;
  RVector tvals, cvals;
  for (const int g : gens) {
    for (const int x : w[g].r) rmax = std::max(rmax, std::abs(x));
    tvals.insert(tvals.end(), w[g].t.begin(), w[g].t.end());
  }
  for (const int c : cgens) {
    const RVector v = centers.column(c);
    cvals.insert(cvals.end(), v.begin(), v.end());
  }
  h.mbase = 2 * rmax + 1;
  h.tden = denominator(tvals, 0.001f);
  if (h.tden == 1) h.tden = 0;
  h.cden = denominator(cvals, 0.001f);
  if (h.cden == 1) h.cden = 0;
  for (const int v : {n, h.mbase, static_cast<int>(cgens.size()), h.cden, static_cast<int>(gens.size()), h.tden})
    h.text += nr2char(v);
  return h;
}

// The code of one centering vector with denominator d (found here, and
// handed back, when d is 0).
std::string centerfp(const RVector& c, int& d) {
  const int n = static_cast<int>(c.size());
  if (d == 0) d = denominator(c, tol);
  std::string digits;
  for (const float x : c) digits += nr2char(static_cast<int>(std::lround(static_cast<float>(d) * x)));
  return padzeroes(convertbase(digits, d, 64), codelength(d, n));
}

// The code of one operation: its matrix part, then its translation part.
std::string symopfp(const SymOp& op, int& mbase, int& tden) {
  const int n = op.n();
  if (mbase == 0) {
    int rmax = 0;
    for (const int x : op.r) rmax = std::max(rmax, std::abs(x));
    mbase = 2 * rmax + 1;
  }
  if (tden == 0) tden = denominator(op.t, tol);
  std::string rdigits, tdigits;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) rdigits += nr2char(op.at(i, j) + mbase / 2);
  for (const float x : op.t) tdigits += nr2char(static_cast<int>(std::lround(static_cast<float>(tden) * x)));
  return padzeroes(convertbase(rdigits, mbase, 64), codelength(mbase, n * n)) +
         padzeroes(convertbase(tdigits, tden, 64), codelength(tden, n));
}

}  // namespace

bool firstvecbigger(const RVector& a, const RVector& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] - b[i] > tol) return true;
    if (a[i] - b[i] < -tol) return false;
  }
  return false;
}

bool firstintrvecbetter(const RVector& a, const RVector& b) {
  bool nonpositive = true;
  for (const float x : a) nonpositive = nonpositive && x < tol;
  if (nonpositive && sumsq(a) > tol) return false;
  return tvecrules(a, b, true);
}

bool firstsymopbigger(const SymOp& a, int ordera, int ranka, const SymOp& b, int orderb, int rankb) {
  if (isminusi(b)) return true;
  if (isminusi(a)) return false;
  if (orderb != ordera) return orderb > ordera;
  if (rankb != ranka) return rankb > ranka;
  const int n = a.n();
  auto differ = [&](int i, int j, bool& result) {
    if (a.at(i, j) == b.at(i, j)) return false;
    result = a.at(i, j) < b.at(i, j);
    return true;
  };
  bool result = false;
  for (int k = 0; k < n; ++k) {
    if (differ(k, k, result)) return result;
    for (int d = k - 1; d >= 0; --d) {
      if (differ(k, d, result)) return result;
      if (differ(d, k, result)) return result;
    }
  }
  return false;
}

void centeringsteps(const RMatrix& centers, int n, RVector& step, IVector& low, IVector& high) {
  step = centeringstep(centers, n);
  low.assign(static_cast<size_t>(n), 0);
  high.assign(static_cast<size_t>(n), 0);
  double boxsize = 1;
  for (int i = 0; i < n; ++i) {
    // The step is single precision, the quotient is not: one third lies
    // just above 1/3, its quotient just below 3, and the range is -2..2
    // (a single-precision quotient would round to 3).
    low[i] = static_cast<int>(-1.0 / static_cast<double>(step[i]));
    high[i] = static_cast<int>(1.0 / static_cast<double>(step[i]));
    boxsize *= high[i] - low[i] + 1;
  }
  checkcenteringbox(boxsize);
}

void standardintrvec(SymOpList& ops, const RMatrix& centers) {
  if (ops.empty()) return;
  const int n = ops.front().n();
  // The shifts of the box that are lattice or centering translations, in
  // odometer order (first component fastest, from the lowest corner).
  RVector step;
  IVector low, high;
  centeringsteps(centers, n, step, low, high);
  std::vector<RVector> shifts;
  const IVector order1 = identityorder(n);
  IVector k = low;
  RVector s(static_cast<size_t>(n));
  do {
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(k[i]) * step[i];
    if (iscenterext(s, centers)) shifts.push_back(s);
  } while (nextcoo(n, low, high, k, order1));

  RVector ts(static_cast<size_t>(n)), tb(static_cast<size_t>(n));
  for (SymOp& op : ops) {
    RMatrix p;
    int order = 0;
    projectionoperator(toreal(rotation(op)), p, order);
    // The intrinsic part P t of the translation decides; among shifts with
    // the same intrinsic part the better whole translation wins.
    RVector best = mult_rmrv(p, op.t);
    RVector bestshift(static_cast<size_t>(n), 0.0f);
    for (const RVector& shift : shifts) {
      for (int i = 0; i < n; ++i) {
        ts[i] = op.t[i] + shift[i];
        tb[i] = op.t[i] + bestshift[i];
      }
      const RVector w = mult_rmrv(p, ts);
      if (firstintrvecbetter(w, best)) {
        best = w;
        bestshift = shift;
      } else {
        bool same = true;
        for (int i = 0; i < n && same; ++i) same = std::fabs(w[i] - best[i]) < tol;
        if (same && firstshiftbetter(ts, tb)) bestshift = shift;
      }
    }
    for (int i = 0; i < n; ++i) op.t[i] += bestshift[i];
  }
}

void sortsymopsforgen(SymOpList& ops, const RMatrix&) {
  const size_t count = ops.size();
  IVector order(count), rank(count);
  for (size_t i = 0; i < count; ++i) orderandrank(ops[i], order[i], rank[i]);
  for (size_t p = count; p >= 2; --p)
    for (size_t j = 1; j < p; ++j)
      if (firstsymopbigger(ops[j - 1], order[j - 1], rank[j - 1], ops[j], order[j], rank[j])) {
        std::swap(ops[j - 1], ops[j]);
        std::swap(order[j - 1], order[j]);
        std::swap(rank[j - 1], rank[j]);
      }
}

std::vector<int> searchgenerators(const SymOpList& ops, const RMatrix&) {
  const int count = static_cast<int>(ops.size());
  if (count == 0) return {};
  // Products of the rotation parts: table[j][i] is the first l with
  // R_l = R_j R_i; translations play no part in the choice.
  std::vector<std::vector<int>> table(static_cast<size_t>(count), std::vector<int>(static_cast<size_t>(count), -1));
  for (int j = 0; j < count; ++j)
    for (int i = 0; i < count; ++i) {
      const IMatrix prod = mult_imim(rotation(ops[j]), rotation(ops[i]));
      for (int l = 0; l < count; ++l)
        if (ops[l].r == prod.a) {
          table[j][i] = l;
          break;
        }
    }
  std::vector<int> members;
  std::vector<bool> in(static_cast<size_t>(count));
  auto closes = [&](const IVector& tuple) {
    members.clear();
    in.assign(static_cast<size_t>(count), false);
    auto add = [&](int l) {
      if (l >= 0 && !in[l]) {
        in[l] = true;
        members.push_back(l);
      }
    };
    for (const int g : tuple) add(g);
    size_t done = 0;  // members[0..done) have been multiplied with each other
    while (done < members.size()) {
      const size_t end = members.size();
      for (size_t a = 0; a < end; ++a)
        for (size_t b = (a < done ? done : 0); b < end; ++b) {
          add(table[members[a]][members[b]]);
          add(table[members[b]][members[a]]);
        }
      done = end;
    }
    return static_cast<int>(members.size()) == count;
  };
  for (int k = 1; k <= count; ++k) {
    const IVector low(static_cast<size_t>(k), 0), high(static_cast<size_t>(k), count - 1);
    const IVector order = lastfastestorder(k);
    IVector idx = low;
    do {
      if (closes(idx)) return std::vector<int>(idx.begin(), idx.end());
    } while (nextcoo(k, low, high, idx, order));
  }
  stopprogram("Error in sgfp: the rotation parts of the operations do not form a group.");
}

int char2nr(char c) {
  const size_t pos = base64.find(c);
  if (c == '\0' || pos == std::string_view::npos) {
    errorcode() = -1;
    return 0;
  }
  return static_cast<int>(pos);
}

char nr2char(int v) {
  if (v < 0 || v > 63) {
    errorcode() = -2;
    return '!';
  }
  return base64[static_cast<size_t>(v)];
}

int sgfp_errorcode() { return errorcode(); }

int string2nr(std::string_view s, int b) {
  int64_t value = 0, place = 1;
  for (size_t i = s.size(); i-- > 0;) {
    value += place * char2nr(s[i]);
    place = static_cast<int32_t>(place * b);  // a 32-bit place value
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value & 0xffffffff));
}

std::string nr2string(int v, int b) {
  std::string s;
  if (b < 2) return s;
  while (v != 0) {
    s.insert(s.begin(), nr2char(v % b));
    v /= b;
  }
  return s;
}

std::string convertbase(std::string_view s, int b1, int b2) {
  if (errorcode() != 0) return {};
  const int v = string2nr(s, b1);
  if (errorcode() != 0) return {};
  return nr2string(v, b2);
}

std::string padzeroes(std::string_view s, int length) {
  s = trimright(s);
  if (static_cast<int>(s.size()) >= length) return std::string(s);
  return std::string(static_cast<size_t>(length) - s.size(), '0') + std::string(s);
}

int codelength(int d, int n) {
  // In single precision: d^n = 64^q gives q digits, not q + 1.
  float power = 1.0f;
  for (int i = 0; i < n; ++i) power *= static_cast<float>(d);
  return static_cast<int>(std::log(power) / 4.158883f - 0.00001f) + 1;
}

std::string vectortostring(const RVector& v) {
  std::string text = "(";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i > 0) text += ",";
    if (std::fabs(v[i]) <= tol) {
      text += "0";
      continue;
    }
    int num = 0, den = 1;
    dectofraction(v[i], num, den);
    text += den >= 100 ? fortranformat("(f9.5)", {v[i]}) : fortranformat("(i3,a,i2)", {num, "/", den});
  }
  text += ")";
  removespaces(text);
  return text;
}

void sgfp(const SymOpList& ops, RMatrix& centers, const RVector& origin, std::string& text) {
  // A group that cannot be coded must not keep the next one from being
  // coded: the error code holds for one call only.
  errorcode() = 0;
  sortcenteringvectors(centers);
  const IVector cgens = searchcentergenerators(centers);
  SymOpList w = ops;
  standardintrvec(w, centers);
  maptominimalpositivet(w, centers);
  sortsymopsforgen(w, centers);
  const std::vector<int> gens = searchgenerators(w, centers);
  Header h = sgfpheader(w, centers, gens, cgens);
  if (errorcode() != 0) return;

  std::string out = h.text;
  auto append = [&](const std::string& code) {
    if (errorcode() != 0) return false;
    out += code;
    return true;
  };
  bool complete = true;
  for (const int c : cgens)
    if (!(complete = append(centerfp(centers.column(c), h.cden)))) break;
  if (complete)
    for (const int g : gens)
      if (!(complete = append(symopfp(w[g], h.mbase, h.tden)))) break;
  if (complete) out += " " + vectortostring(origin);
  text = std::move(out);
}

int sglistbyfp(std::string_view code) {
  code = code.substr(0, code.find(' '));
  int first = -1;
  for (int i = 0; i < nsglist; ++i) {
    if (sgfingerprint[i] != code) continue;
    if (sglist[i].flag.starts_with('S')) return i;
    if (first < 0) first = i;
  }
  return first;
}

}  // namespace qx
