/*
 * Building blocks for symmetry operations, each a flat integer rotation r of n*n entries and a
 * real translation t, with the centering vectors given as the columns of a matrix. The file covers
 * list allocation, products in both orders, equality modulo lattice and the projection onto a
 * rotation's fixed space. On these rest the choice of a preferred translation per operation
 * (maptominimalpositivet ranking candidates with firsttvecbetter), the closure of a generator set,
 * origin shifts and their equivalence, fixed points and site orders. The tolerances differ by use:
 * ttol for preferred translations and centering tests, 0.05 in equalop, and 0.001 for origin and
 * site tests.
 */
#include "symmetry/symmetry_tools.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "driver/base/messages.h"
#include "symmetry/least_squares.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

constexpr float ttol = 0.00001f;  // zero and equality of translation components
constexpr double maxcenteringshifts = 1.0e7;  // shifts a search over centering steps may try

// For example, 9 elements give 3.
int dimof(const IVector& r) { return static_cast<int>(std::lround(std::sqrt(static_cast<double>(r.size())))); }

bool allbelow(const RVector& v, float limit) {
  return std::all_of(v.begin(), v.end(), [limit](float x) { return x < limit; });
}

bool allsmall(const RVector& v, float limit) {
  return std::all_of(v.begin(), v.end(), [limit](float x) { return std::fabs(x) < limit; });
}

// (R - I) v for an integer rotation R.
RVector rminusiv(const IVector& r, const RVector& v) {
  RVector d = mult_imrv(IMatrix(dimof(r), dimof(r), r), v);
  for (size_t i = 0; i < d.size(); ++i) d[i] -= v[i];
  return d;
}

}  // namespace

// With no columns the list holds one zero vector of length n, so loops over centering vectors
// still run once.
std::vector<RVector> centeringvectors(const RMatrix& centers, int n) {
  std::vector<RVector> list;
  for (int j = 0; j < centers.cols; ++j) list.push_back(centers.column(j));
  if (list.empty()) list.emplace_back(static_cast<size_t>(n), 0.0f);
  return list;
}

// Each operation gets an all-zero rotation, not the identity; a negative count gives an empty
// list.
void allocatesg(SymOpList& list, int n, int nops) {
  SymOp blank;
  blank.t.assign(static_cast<size_t>(n), 0.0f);
  blank.r.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  list.assign(static_cast<size_t>(std::max(nops, 0)), blank);
}

void deallocatesg(SymOpList& list) { SymOpList().swap(list); }

// oldsize only picks the branch: shrinking drops the tail, and growing keeps the existing
// operations and appends all-zero ones.
void reallocatesg(SymOpList& list, int n, int oldsize, int newsize) {
  if (newsize <= 0) {
    deallocatesg(list);
    return;
  }
  if (oldsize <= 0) {
    allocatesg(list, n, newsize);
    return;
  }
  SymOp blank;
  blank.t.assign(static_cast<size_t>(n), 0.0f);
  blank.r.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  list.resize(static_cast<size_t>(newsize), blank);
}

void copysg(const SymOpList& a, SymOpList& b) {
  const size_t count = std::min(a.size(), b.size());
  for (size_t i = 0; i < count; ++i) copysymop(a[i], b[i]);
}

void copysymop(const SymOp& source, SymOp& target) {
  target.t = source.t;
  target.r = source.r;
}

void allocatesymprops(SymOpProps& props, int n) {
  props.axis.assign(static_cast<size_t>(n), 0);
  props.w.assign(static_cast<size_t>(n), 0.0f);
}

void deallocatesymprops(SymOpProps& props) {
  props.axis.clear();
  props.w.clear();
}

IMatrix rotation(const SymOp& op) { return IMatrix(op.n(), op.n(), op.r); }

// c = a b: the rotation is Ra Rb and the translation Ra tb + ta, so b acts first; the translation
// is reduced with from0to1vec.
void multsymop(const SymOp& a, const SymOp& b, SymOp& c) {
  const IMatrix ra = rotation(a);
  IMatrix r = mult_imim(ra, rotation(b));
  RVector t = mult_imrv(ra, b.t);
  for (size_t i = 0; i < t.size(); ++i) t[i] += a.t[i];
  c.t = from0to1vec(t);
  c.r = std::move(r.a);
}

// This is the reverse of multsymop: r3 = R2 R1 and t3 = R2 t1 + t2, so operation 1 acts first.
void prodop(const IVector& r1, const RVector& t1, const IVector& r2, const RVector& t2,
            IVector& r3, RVector& t3) {
  const int n = static_cast<int>(t1.size());
  const IMatrix m2(n, n, r2);
  const RMatrix prod = mult_rmrm(toreal(m2), toreal(IMatrix(n, n, r1)));
  RVector t = mult_imrv(m2, t1);
  IVector r(prod.a.size());
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<int>(std::lround(prod.a[i]));
  for (int i = 0; i < n; ++i) {
    // For example, 1.25 becomes 0.25 and 0.995 becomes -0.005.
    float x = dropwholeunits(t[i] + t2[i], "prodop");
    while (x < -0.01f) x += 1.0f;
    while (x > 0.99f) x -= 1.0f;
    t[i] = x;
  }
  r3 = std::move(r);
  t3 = std::move(t);
}

// The rotations must be identical; a translation difference d fails only when |d| exceeds
// |round(d)| by more than 0.05, so d = 0.3 fails while 0.97 and 1.02 pass.
bool equalop(const IVector& r1, const RVector& t1, const IVector& r2, const RVector& t2) {
  if (r1 != r2) return false;
  for (size_t i = 0; i < t1.size(); ++i) {
    const float d = t1[i] - t2[i];
    if (std::fabs(std::fabs(d) - std::fabs(std::round(d))) > 0.05f) return false;
  }
  return true;
}

// p = (R + R^2 + ... + R^k) / k, where k is the order of R: for diag(-1,-1,1), k = 2 and p =
// diag(0,0,1).
void projectionoperator(const RMatrix& r, RMatrix& p, int& k) {
  // Crystallographic rotations have orders up to 6 in three dimensions and a
  // few dozen in superspace; a matrix still not back at I after this many
  // powers has no finite order.
  constexpr int maxorder = 1000;
  const int n = r.rows;
  RMatrix m = toreal(unitmat(n));
  p = RMatrix(n, n);
  k = 0;
  do {
    if (k == maxorder)
      stopprogram("Error in projectionoperator: the rotation part of an operation has no finite order.");
    m = mult_rmrm(m, r);
    for (size_t i = 0; i < p.a.size(); ++i) p.a[i] += m.a[i];
    ++k;
  } while (!isunitmatrixr(m));
  for (float& x : p.a) x /= static_cast<float>(k);
}

bool symopsjustshifted(const IVector& r1, const RVector& t1, const IVector& r2,
                       const RVector& t2, const RMatrix& centers) {
  if (r1 != r2) return false;
  const int n = static_cast<int>(t1.size());
  RMatrix p;
  bool havep = false;
  for (const RVector& c : centeringvectors(centers, n)) {
    RVector d(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) d[i] = t1[i] + c[i] - t2[i];
    // This accepts a direct match, where the difference reduces below 0.001 in every component.
    if (allbelow(from0to1vec(d), 0.001f)) return true;
    if (!havep) {
      int k = 0;
      projectionoperator(toreal(IMatrix(n, n, r1)), p, k);
      havep = true;
    }
    // An origin shift changes t by (I - R) v; what is left after the
    // projection onto the fixed space must be a lattice vector.
    const IVector zero(static_cast<size_t>(n), 0), one(static_cast<size_t>(n), 1);
    const IVector order = identityorder(n);
    // l runs from zero to one on each axis, trying both integer parts: for a 2-fold along z, d =
    // (0.5,0.3,0) projects to 0 and matches, while d = (0,0,0.5) projects to 0.5 or -0.5 and does
    // not.
    IVector l = zero;
    do {
      RVector dl(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) dl[i] = d[i] - static_cast<float>(l[i]);
      if (allbelow(from0to1vec(mult_rmrv(p, dl)), 0.001f)) return true;
    } while (nextcoo(n, zero, one, l, order));
  }
  return false;
}

// a loses when it has a component below -ttol and a squared length above ttol; otherwise more zero
// components win, then the shorter vector, then the first clearly larger component. For example,
// (0,0,1/2) beats (1/2,1/2,0), and (1/2,0,0) beats (0,0,1/2).
bool firsttvecbetter(const RVector& a, const RVector& b) {
  float sa = 0, sb = 0;
  bool negative = false;
  int za = 0, zb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sa += a[i] * a[i];
    sb += b[i] * b[i];
    if (a[i] < -ttol) negative = true;
    if (std::fabs(a[i]) < ttol) ++za;
    if (std::fabs(b[i]) < ttol) ++zb;
  }
  if (negative && sa > ttol) return false;
  if (za != zb) return za > zb;
  if (sa > sb + ttol) return false;
  if (sa < sb - ttol) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i] - b[i]) > ttol) return a[i] > b[i];
  return false;
}

// For I-centering, (1/2,1/2,1/2) gives 1/2 on each axis.
RVector centeringstep(const RMatrix& centers, int n) {
  RVector step(static_cast<size_t>(n), 1.0f);
  for (int i = 0; i < n; ++i) {
    bool found = false;
    for (int j = 0; j < centers.cols; ++j) {
      const float c = centers(i, j);
      if (c > ttol && (!found || c < step[i])) {
        step[i] = c;
        found = true;
      }
    }
  }
  return step;
}

void checkcenteringbox(double boxsize) {
  // Lattice centerings have steps of 1/2, 1/3, 1/4 or 1/6 or so; a box of
  // millions of shifts means centering vectors that no lattice has.
  if (boxsize > maxcenteringshifts)
    stopprogram("Error, a centering vector has a component too small to be a lattice centering.");
}

bool iscenterext(const RVector& v, const RMatrix& centers) {
  const RVector r = from0to1vec(v);
  // With at most one column, that column is not read: only a vector that reduces to zero counts.
  if (centers.cols <= 1) return std::all_of(r.begin(), r.end(), [](float x) { return std::fabs(x) <= ttol; });
  for (const RVector& c : centeringvectors(centers, static_cast<int>(v.size()))) {
    bool match = true;
    for (size_t i = 0; i < r.size() && match; ++i) match = std::fabs(r[i] - c[i]) < ttol;
    if (match) return true;
  }
  return false;
}

void maptominimalpositivet(SymOpList& ops, const RMatrix& centers) {
  for (SymOp& op : ops) {
    const int n = op.n();
    op.t = from0to1vec(op.t);
    // Operations with nonzero t under at least two centering columns try t + c for each grid shift
    // c that iscenterext accepts.
    if (centers.cols <= 1 || allsmall(op.t, ttol)) continue;
    // The finest centering step along each axis gives the shifts to try.
    const RVector step = centeringstep(centers, n);
    IVector low(static_cast<size_t>(n)), high(static_cast<size_t>(n));
    const IVector order = identityorder(n);
    double boxsize = 1;
    for (int i = 0; i < n; ++i) {
      // A step of 1/2 gives -2..2, which is 5 shifts per axis and 125 in three dimensions.
      low[i] = static_cast<int>(-1.0f / step[i]);
      high[i] = static_cast<int>(1.0f / step[i]);
      boxsize *= high[i] - low[i] + 1;
    }
    checkcenteringbox(boxsize);
    RVector best = op.t;
    IVector s = low;
    do {
      RVector c(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) c[i] = static_cast<float>(s[i]) * step[i];
      if (iscenterext(c, centers)) {
        RVector cand(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) cand[i] = op.t[i] + c[i];
        if (firsttvecbetter(cand, best)) best = cand;
      }
      // Zero cannot be beaten: t = (1/2,1/2,1/2) under I-centering reaches 0 at the shift
      // (-1/2,-1/2,-1/2).
      if (allsmall(best, ttol)) break;
    } while (nextcoo(n, low, high, s, order));
    op.t = best;
  }
}

// The point x solves (I - R) x = t, so R x + t = x.
void stationarypoint(const SymOp& op, RVector& x) {
  const int n = op.n();
  RMatrix a(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a(i, j) = (i == j ? 1.0f : 0.0f) - static_cast<float>(op.at(i, j));
  solvelinear(a, op.t, x);
}

// The count adds one for each centering vector c and operation k >= 1 with R x + t + c - x
// reducing below 0.001; the starting 1 stands for ops[0], which is skipped.
int sitesymmetry(const RVector& x, const SymOpList& ops, const RMatrix& centers) {
  int order = 1;
  for (const RVector& c : centeringvectors(centers, static_cast<int>(x.size())))
    for (size_t k = 1; k < ops.size(); ++k) {
      RVector d = mult_imrv(rotation(ops[k]), x);
      for (size_t i = 0; i < d.size(); ++i) d[i] += ops[k].t[i] + c[i] - x[i];
      if (allsmall(from0to1vec(d, 0.001f), 0.001f)) ++order;
    }
  return order;
}

void generatesgfromgen(const SymOpList& gens, const RMatrix& centers, SymOpList& ops) {
  const int n = gens.empty() ? centers.rows : gens.front().n();
  ops.clear();
  ops.reserve(allocatednsym);
  ops.assign(gens.begin(), gens.end());
  if (gens.size() == 1 && isunitmatrixi(rotation(gens.front()))) return;

  const std::vector<RVector> cvecs = centeringvectors(centers, n);
  // Operations can be equal only when their rotations are: list positions
  // by rotation part.
  std::map<IVector, std::vector<size_t>> byrotation;
  for (size_t i = 0; i < ops.size(); ++i) byrotation[ops[i].r].push_back(i);
  // p is new unless it equals a listed operation modulo lattice and centering.
  auto addifnew = [&](const SymOp& p) {
    std::vector<size_t>& same = byrotation[p.r];
    RVector tc(p.t.size());
    for (const size_t k : same)
      for (const RVector& c : cvecs) {
        // Each listed operation with the same rotation is compared with p's translation shifted by
        // every centering vector.
        for (size_t i = 0; i < tc.size(); ++i) tc[i] = p.t[i] + c[i];
        if (equalop(p.r, tc, ops[k].r, ops[k].t)) return false;
      }
    if (static_cast<int>(ops.size()) >= maxclosureops)
      stopprogram("Error, the symmetry operations generate more than " + std::to_string(maxclosureops) +
                  " operations: they do not form a finite group.");
    same.push_back(ops.size());
    ops.push_back(p);
    return true;
  };

  // Sweeps over ordered pairs of list positions (C, G), each pair once: a
  // sweep takes the pairs not both below the previous sweep's size, and
  // (C, G) together with (G, C), both products, when G >= C.
  SymOp p;
  size_t mprev = 0;
  bool added = true;
  while (added) {
    added = false;
    const size_t m = ops.size();
    for (size_t c = 0; c < m; ++c)
      for (size_t g = std::max(c, c < mprev ? mprev : 0); g < m; ++g) {
        multsymop(ops[g], ops[c], p);
        added |= addifnew(p);
        multsymop(ops[c], ops[g], p);
        added |= addifnew(p);
      }
    // Operations added during a sweep are paired in the next one, and a sweep that adds nothing
    // ends the loop.
    mprev = m;
  }
}

// For the inversion with t = 0 and v = (1/4,1/4,1/4), (R - I) v = (-1/2,-1/2,-1/2), so t becomes
// (1/2,1/2,1/2).
void shiftsgorigin(SymOpList& ops, const RVector& v, int reduce) {
  for (SymOp& op : ops) {
    const RVector d = rminusiv(op.r, v);
    for (size_t i = 0; i < d.size(); ++i) op.t[i] -= d[i];
    if (reduce != 0) op.t = from0to1vec(op.t);
  }
}

// The result is true when (R - I) v passes iscenterext for every operation, so the shift changes
// each translation only by such a vector; an empty list gives true.
bool equivalentorigin(const RVector& v, const SymOpList& ops, const RMatrix& centers) {
  for (const SymOp& op : ops)
    if (!iscenterext(rminusiv(op.r, v), centers)) return false;
  return true;
}

}  // namespace qx
