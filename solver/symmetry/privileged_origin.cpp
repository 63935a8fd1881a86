#include "symmetry/privileged_origin.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/base/messages.h"
#include "symmetry/numeric.h"
#include "symmetry/sg_fingerprint.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

constexpr float tol = 0.00001f;
// The fixed-point passes settle within a few rounds for every group; so many
// rounds without settling mean operations that are no group.
constexpr int maxfixedpointpasses = 1000;

// One candidate position of the origin search.
struct OriginCandidate {
  int order = 0;  // order of the site-symmetry group of the position
  int rank = 0;   // rank of the summed rotation parts of that group
  int alive = 1;  // 1 while still in the running
};

int denominatorof(float x) {
  int num = 0, den = 1;
  dectofraction(x, num, den);
  return den;
}

// Runs a block with the narrow tolerance 0.00001 for from0to1vec and gives
// the kept tolerance back at its end. At a general origin the translations
// are arbitrary reals: folding those within 0.001 of a whole number would
// move the fixed points and the origin by as much.
class NarrowTolerance {
 public:
  NarrowTolerance() : kept_(kepttolerances().from0to1) { from0to1vec({}, tol); }
  ~NarrowTolerance() { from0to1vec({}, kept_); }
  NarrowTolerance(const NarrowTolerance&) = delete;
  NarrowTolerance& operator=(const NarrowTolerance&) = delete;

 private:
  float kept_;
};

RVector sum(const RVector& a, const RVector& b, float sign = 1.0f) {
  RVector s(a.size());
  for (size_t i = 0; i < a.size(); ++i) s[i] = a[i] + sign * b[i];
  return s;
}

// Sum of t + c over all operations and centering vectors, modulo 1: it
// stops changing once the origin stops moving (modulo whole units).
RVector translationsum(const SymOpList& ops, const std::vector<RVector>& cvecs) {
  RVector s(cvecs.front().size(), 0.0f);
  for (const SymOp& op : ops)
    for (const RVector& c : cvecs)
      for (size_t i = 0; i < s.size(); ++i) s[i] += op.t[i] + c[i];
  return from0to1vec(s);
}

// t - (R - I) x: the translation of op once the origin has moved by x.
RVector shiftedt(const SymOp& op, const RVector& x) {
  RVector v = mult_imrv(rotation(op), x);
  for (size_t i = 0; i < v.size(); ++i) v[i] = op.t[i] - (v[i] - x[i]);
  return v;
}

// Moves the origin onto the fixed points of the generators, the last
// generator first, pass after pass until the sum of the translations stops
// changing modulo 1 (the first sum without centering vectors);
// restandardise standardises the translations after each move. False when
// the passes do not settle.
bool fixedpoints(SymOpList& w1, const std::vector<int>& gens, const RMatrix& centers,
                 const std::vector<RVector>& cvecs, bool restandardise, RVector& origin) {
  const int n = static_cast<int>(origin.size());
  RVector s(static_cast<size_t>(n), 0.0f);
  for (const SymOp& op : w1) s = sum(s, op.t);
  s = from0to1vec(s);
  for (int pass = 0; pass < maxfixedpointpasses; ++pass) {
    for (auto g = gens.rbegin(); g != gens.rend(); ++g) {
      RVector x;
      stationarypoint(w1[*g], x);
      RVector minusx(x.size());
      for (size_t i = 0; i < x.size(); ++i) minusx[i] = -x[i];
      shiftsgorigin(w1, minusx, 1);
      if (restandardise) standardintrvec(w1, centers);
      origin = sum(origin, x, -1.0f);
    }
    const RVector s1 = translationsum(w1, cvecs);
    bool same = true;
    for (int i = 0; i < n && same; ++i) same = std::fabs(s1[i] - s[i]) < tol;
    if (same) return true;
    s = s1;
  }
  return false;
}

// The largest denominator of every component of t + c over the operations
// 2 .. N and all centering vectors.
IVector translationdenominators(const SymOpList& ops, const std::vector<RVector>& cvecs) {
  const int n = static_cast<int>(cvecs.front().size());
  IVector tden(static_cast<size_t>(n), 1);
  for (size_t k = 1; k < ops.size(); ++k)
    for (const RVector& c : cvecs) {
      const RVector v = from0to1vec(sum(ops[k].t, c));
      for (int i = 0; i < n; ++i) tden[i] = std::max(tden[i], denominatorof(v[i]));
    }
  return tden;
}

// Translations of a crystallographic group at the fixed points of its
// generators are fractions whose denominators hold no prime but 2 and 3
// (rotations of order 2, 3, 4, 6).
bool crystallographic(const IVector& tden) {
  for (int d : tden) {
    while (d % 2 == 0) d /= 2;
    while (d % 3 == 0) d /= 3;
    if (d != 1) return false;
  }
  return true;
}

}  // namespace

void privilegedorigin(SymOpList& ops, const RMatrix& centers, RVector& origin, int maxcandidates) {
  if (ops.empty()) {
    origin.assign(static_cast<size_t>(centers.rows), 0.0f);
    return;
  }
  const int n = ops.front().n();
  const int nops = static_cast<int>(ops.size());
  const std::vector<RVector> cvecs = centeringvectors(centers, n);
  origin.assign(static_cast<size_t>(n), 0.0f);

  // Set-up: w1 finds the generators and their fixed points, w2 follows the
  // accepted shifts of the origin. The input may sit at any origin, where
  // translations are arbitrary reals: these steps work at the narrow
  // tolerance.
  SymOpList w2 = ops;
  {
    NarrowTolerance narrow;
    maptominimalpositivet(w2, centers);
    SymOpList w1 = ops;
    standardintrvec(w1, centers);
    sortsymopsforgen(w1, centers);
    const std::vector<int> gens = searchgenerators(w1, centers);
    const SymOpList sorted = w1;
    SymOpList moved = w2;
    bool settled = fixedpoints(w1, gens, centers, cvecs, false, origin);
    if (settled) {
      shiftsgorigin(moved, origin, 0);
      maptominimalpositivet(moved, centers);
    }
    // Passes that reduce the translations modulo 1 alone may leave a
    // generator standing for a parallel axis that misses the others' fixed
    // points (cubic groups of twelve operations): they then stop between
    // skew axes, where the translations are no crystallographic fractions,
    // or never settle. The passes are then made again from the start,
    // standardising the translations after each move.
    if (!settled || !crystallographic(translationdenominators(moved, cvecs))) {
      w1 = sorted;
      origin.assign(static_cast<size_t>(n), 0.0f);
      if (!fixedpoints(w1, gens, centers, cvecs, true, origin))
        stopprogram("Error in privilegedorigin: the fixed points of the generators do not settle.");
      moved = w2;
      shiftsgorigin(moved, origin, 0);
      maptominimalpositivet(moved, centers);
    }
    w2 = std::move(moved);
  }

  // The grid: den is the step that the rotation parts (column sums of
  // R - I) and the centering vectors require, tden the denominators of the
  // translations.
  IVector den(static_cast<size_t>(n), 1);
  for (const SymOp& op : w2)
    for (int j = 0; j < n; ++j) {
      int colsum = 0;
      for (int i = 0; i < n; ++i) colsum += std::abs(op.at(i, j) - (i == j ? 1 : 0));
      den[j] = lcm({den[j], std::max(colsum, 1)});
    }
  if (cvecs.size() >= 2) {
    // q gathers the denominators of components 1 .. j.
    int q = 1;
    for (int j = 0; j < n; ++j) {
      for (size_t c = 1; c < cvecs.size(); ++c) q = lcm({q, denominatorof(cvecs[c][j])});
      den[j] = lcm({q, den[j]});
    }
  }
  IVector tden = translationdenominators(w2, cvecs);
  IVector grid(static_cast<size_t>(n)), high(static_cast<size_t>(n));
  auto setgrid = [&] {
    for (int j = 0; j < n; ++j) {
      grid[j] = tden[j] * den[j];
      high[j] = grid[j] - 1;
    }
  };
  setgrid();

  // The search for the points at which the translations of all operations
  // have the smallest denominators.
  std::vector<RVector> cands;
  const IVector low(static_cast<size_t>(n), 0);
  const IVector order = identityorder(n);
  IVector cur = low;
  RVector x(static_cast<size_t>(n));
  IVector maxden(static_cast<size_t>(n));
  while (true) {
    for (int j = 0; j < n; ++j) x[j] = static_cast<float>(cur[j]) / static_cast<float>(grid[j]);
    std::fill(maxden.begin(), maxden.end(), 1);
    bool rejected = false;
    for (int k = 1; k < nops && !rejected; ++k) {
      const RVector v = shiftedt(w2[k], x);
      for (const RVector& c : cvecs) {
        const RVector r = from0to1vec(sum(v, c));
        for (int i = 0; i < n; ++i) maxden[i] = std::max(maxden[i], denominatorof(r[i]));
      }
      for (int i = 0; i < n; ++i) rejected = rejected || maxden[i] > tden[i];
    }
    if (!rejected) {
      bool smaller = false, divides = true;
      for (int i = 0; i < n; ++i) {
        smaller = smaller || maxden[i] < tden[i];
        divides = divides && tden[i] % maxden[i] == 0;
      }
      if (smaller && divides) {
        // A better origin: restart on the coarser grid from this point.
        tden = maxden;
        setgrid();
        shiftsgorigin(w2, x, 1);
        origin = sum(origin, x);
        cands.clear();
        cur = low;
        continue;
      }
      if (maxden == tden) {
        bool known = false;
        for (const RVector& y : cands)
          if (equivalentorigin(sum(x, y, -1.0f), w2, centers)) {
            known = true;
            break;
          }
        if (!known) {
          if (static_cast<int>(cands.size()) >= maxcandidates)
            plainstop(" This group gives a crazy number of origins! Something is wrong. "
                      "Please contact the author of the program.");
          cands.push_back(x);
        }
      }
    }
    if (!nextcoo(n, low, high, cur, order)) break;
  }

  // Evaluation: site-symmetry order and the rank of the summed rotations of
  // the operations that leave the candidate fixed.
  std::vector<OriginCandidate> props(cands.size());
  const RVector zero(static_cast<size_t>(n), 0.0f);
  for (size_t c = 0; c < cands.size(); ++c) {
    SymOpList shifted = w2;
    shiftsgorigin(shifted, cands[c], 1);
    props[c].order = sitesymmetry(zero, shifted, centers);
    IMatrix m(n, n);
    for (const SymOp& op : shifted)
      for (const RVector& cv : cvecs) {
        float abssum = 0;
        for (const float t : from0to1vec(sum(op.t, cv))) abssum += std::fabs(t);
        if (abssum < tol)
          for (size_t e = 0; e < m.a.size(); ++e) m.a[e] += op.r[e];
      }
    props[c].rank = getrank(toreal(m));
  }

  // Selection: highest site symmetry, then the smallest rank, then the
  // smallest standardised translations, operation by operation.
  int best = 0;
  for (const OriginCandidate& p : props) best = std::max(best, p.order);
  for (OriginCandidate& p : props)
    if (p.order < best) p.alive = 0;
  best = 100;
  for (const OriginCandidate& p : props)
    if (p.alive) best = std::min(best, p.rank);
  for (OriginCandidate& p : props)
    if (p.rank > best) p.alive = 0;
  auto living = [&] {
    return std::count_if(props.begin(), props.end(), [](const OriginCandidate& p) { return p.alive == 1; });
  };
  if (living() >= 2) {
    sortsymopsforgen(w2, centers);
    std::vector<SymOpList> standardised(cands.size());
    for (size_t c = 0; c < cands.size(); ++c) {
      if (!props[c].alive) continue;
      standardised[c] = w2;
      shiftsgorigin(standardised[c], cands[c], 1);
      standardintrvec(standardised[c], centers);
      maptominimalpositivet(standardised[c], centers);
    }
    for (int z = 0; z < nops && living() > 1; ++z)
      for (int i = 0; i < n && living() > 1; ++i) {
        float m = 10000000.0f;
        for (size_t c = 0; c < cands.size(); ++c)
          if (props[c].alive) m = std::min(m, standardised[c][z].t[i]);
        for (size_t c = 0; c < cands.size(); ++c)
          if (props[c].alive && standardised[c][z].t[i] > m + tol) props[c].alive = 0;
      }
  }

  size_t chosen = 0;
  while (!props[chosen].alive) ++chosen;
  {
    NarrowTolerance narrow;
    origin = from0to1vec(sum(origin, cands[chosen]));
  }
  shiftsgorigin(ops, origin, 1);
  if (equivalentorigin(origin, ops, centers)) origin = zero;
}

}  // namespace qx
