/*
 * Enumerates, screens, ranks and reports candidate symmetry operations. enumeratecandidates builds
 * each matrix from rows given by metricrows that keeps the metric, and screwparts adds, per
 * centering vector, the translations that repeat to it. removeshifted then keeps, within each run
 * of equal rotations, the simplest of the operations symopsjustshifted pairs. rankcandidates
 * locates each survivor's translation in a spare smop slot and scores it, sorting lowest factor
 * first, and reportcandidates prints the table. removeshifted needs equal rotations adjacent,
 * which enumeration order gives but the sort in rankcandidates does not.
 */
#include "symsearch/derive_operations.h"

#include <cmath>
#include <iostream>
#include <string>

#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"
#include "symmetry/symop_props.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/derive_centering.h"
#include "symsearch/lattice_test.h"
#include "symsearch/origin_location.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// a and b must have equal length.
float largestdeviation(const RVector& a, const RVector& b) {
  float d = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

int nonzerocount(const RVector& t) {
  int k = 0;
  for (float x : t) k += std::fabs(x) > centeringtol ? 1 : 0;
  return k;
}

float abssum(const RVector& t) {
  float s = 0.0f;
  for (float x : t) s += std::fabs(x);
  return s;
}

float signedsum(const RVector& t) {
  float s = 0.0f;
  for (float x : t) s += x;
  return s;
}

// The translations t of order k over R that repeat to centering vector c:
// k t = c modulo 1, t in the fixed space of R, each not reduced form only
// when its reduced form is not a candidate of its own.
void screwparts(const SymOp& base, const RMatrix& proj, int k, int u, SymOpList& out) {
  const auto& s = qx_symsearch;
  const int n = base.n();
  IVector low(n), high(n), a(n);
  for (int j = 0; j < n; ++j) {
    const int mj = s.guesscenmult(j, u);
    // With t_j = a_j / (k mj) this bound keeps every |t_j| below 1.
    low[j] = -k * mj + 1;
    high[j] = k * mj - 1;
  }
  a = low;
  const IVector order = identityorder(n);
  do {
    RVector t(n), kt(n);
    for (int j = 0; j < n; ++j) {
      t[j] = static_cast<float>(a[j]) / static_cast<float>(s.guesscenmult(j, u) * k);
      kt[j] = static_cast<float>(k) * t[j] - s.guesscen(j, u);
    }
    // k t - c must be integral: every reduced component below centeringtol.
    const RVector kr = from0to1vec(kt);
    bool keep = true;
    for (float x : kr) keep = keep && x < centeringtol;
    if (!keep) continue;
    // t must lie in the fixed space: proj t = t.
    if (largestdeviation(t, mult_rmrv(proj, t)) >= centeringtol) continue;
    const RVector v = from0to1vec(t);
    // An unreduced t is skipped when its reduced form v is also fixed; v lies in the range and
    // gets its own pass. For k = 2, mj = 1 and zero centering t_j runs over -1/2, 0, 1/2, and -1/2
    // is left to 1/2. A continue here still advances a through nextcoo.
    if (largestdeviation(t, v) > centeringtol && largestdeviation(v, mult_rmrv(proj, v)) < centeringtol)
      continue;
    SymOp op = base;
    op.t = t;
    out.push_back(op);
  } while (nextcoo(n, low, high, a, order));
}

}  // namespace

// For each k, every vector of {-1, 0, 1}^n with r^T gsi r equal to gsi(k, k) within 1e-5: the
// choices for row k of a candidate matrix.
std::vector<std::vector<std::vector<int>>> metricrows() {
  const auto& m = qx_module;
  const int n = m.sdim;
  std::vector<std::vector<std::vector<int>>> rows(static_cast<size_t>(n));
  const IVector low(n, -1), high(n, 1), order = identityorder(n);
  for (int k = 0; k < n; ++k) {
    IVector r = low;
    do {
      double q = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) q += static_cast<double>(r[i]) * m.gsi(i, j) * r[j];
      if (std::fabs(q - m.gsi(k, k)) < 0.00001) rows[k].push_back(r);
    } while (nextcoo(n, low, high, r, order));
  }
  return rows;
}

Candidates enumeratecandidates() {
  const auto& m = qx_module;
  const auto& s = qx_symsearch;
  const int n = m.sdim;
  const auto rows = metricrows();
  Candidates c;
  // An empty row list means no matrix can be built, so no candidates are returned.
  for (const auto& list : rows)
    if (list.empty()) return c;

  IVector low(n, 0), high(n), idx(n, 0);
  for (int k = 0; k < n; ++k) high[k] = static_cast<int>(rows[k].size()) - 1;
  const IVector order = identityorder(n);
  // idx picks one stored row per matrix row; the odometer runs through every combination.
  do {
    SymOp op;
    op.t.assign(n, 0.0f);
    op.r.assign(static_cast<size_t>(n) * n, 0);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) op.at(k, j) = rows[k][idx[k]][j];
    const RMatrix r = toreal(rotation(op));
    if (isunitmatrixr(r, 0.00001f)) continue;
    // R keeps the metric: R^T gs R gsi = I
    RMatrix rt(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) rt(i, j) = r(j, i);
    if (!isunitmatrixr(mult_rmrm(mult_rmrm(mult_rmrm(rt, m.gs), r), m.gsi), 0.00001f)) continue;
    RMatrix proj;
    int k = 0;
    projectionoperator(r, proj, k);
    // Every centering column, the zero vector at u = 0 included, adds translations sharing R, so
    // one rotation's candidates stay adjacent.
    for (int u = 0; u < s.nguesscen; ++u) screwparts(op, proj, k, u, c.ops);
  } while (nextcoo(n, low, high, idx, order));
  c.agrfac.assign(c.ops.size(), 0.0f);
  return c;
}

void removeshifted(Candidates& c) {
  const auto& s = qx_symsearch;
  const int count = static_cast<int>(c.ops.size());
  for (int j = 0; j < count; ++j) {
    if (c.agrfac[j] > discardedlimit) continue;
    // keeper is the current survivor of the run; discarded entries are skipped throughout.
    int keeper = j;
    for (int q = j + 1; q < count && c.ops[q].r == c.ops[j].r; ++q) {
      if (c.agrfac[q] > discardedlimit) continue;
      const auto& tq = c.ops[q].t;
      const auto& tu = c.ops[keeper].t;
      if (!symopsjustshifted(c.ops[keeper].r, tu, c.ops[q].r, tq, s.guesscen)) continue;
      const int nq = nonzerocount(tq), nu = nonzerocount(tu);
      bool dropq;
      // Fewer nonzero components win, then the smaller absolute sum, then the larger signed sum; a
      // full tie drops q.
      if (nq != nu)
        dropq = nq > nu;
      else if (abssum(tq) != abssum(tu))
        dropq = abssum(tq) > abssum(tu);
      else
        dropq = signedsum(tu) >= signedsum(tq);
      if (dropq) {
        c.agrfac[q] = discarded;
      } else {
        c.agrfac[keeper] = discarded;
        keeper = q;
      }
    }
  }
}

void rankcandidates(Candidates& c) {
  auto& m = qx_module;
  const int n = m.sdim;
  const int count = static_cast<int>(c.ops.size());
  const int slot = m.nsym + m.ntestsym;  // the spare entry after group and test operations
  const int size = static_cast<int>(m.smop.size());
  if (size <= slot) reallocatesg(m.smop, n, size, slot + 1);
  // previous starts as the identity rotation, which was skipped in enumeration, so the first
  // candidate passes flag 1 to getdands.
  std::vector<int> previous = unitmat(n).a;
  for (int u = 0; u < count; ++u) {
    std::cout << fortranformat("(i4,a1,a1)", {static_cast<int>(std::lround(100.0 * (u + 1) / count)), "%", "\r"})
              << std::flush;
    if (c.agrfac[u] > discardedlimit) continue;
    SymOp& op = c.ops[u];
    copysymop(op, m.smop[slot]);
    // The slot holds the rotation with zero translation while getdands locates it, offset by minus
    // the candidate's translation.
    m.smop[slot].t.assign(n, 0.0f);
    RVector offset(n), pos, shift;
    for (int i = 0; i < n; ++i) offset[i] = -op.t[i];
    getdands(slot + 1, pos, shift, candidatelattice, op.r != previous ? 1 : 0, offset);
    for (float& x : pos) x = -x;
    // The negated position, reduced, becomes the candidate's translation before it is scored.
    op.t = from0to1vec(pos);
    memrefl2sf();
    copysymop(op, m.smop[slot]);
    c.agrfac[u] = coincidencers(slot + 1, RVector(n, 0.0f));
    previous = op.r;
  }
  // stable: equal factors keep the order of the enumeration
  for (int pass = 0; pass < count; ++pass) {
    bool swapped = false;
    for (int i = 0; i + 1 < count; ++i)
      if (c.agrfac[i] > c.agrfac[i + 1]) {
        std::swap(c.agrfac[i], c.agrfac[i + 1]);
        std::swap(c.ops[i], c.ops[i + 1]);
        swapped = true;
      }
    if (!swapped) break;
  }
}

std::string operationline(const SymOp& op) {
  const int rdim = qx_module.rdim;
  SymOpProps props;
  fillsymprops(op, props, rdim);
  std::string symbol(trimright(symopsymbol(op, props, rdim, 2)));
  if (symbol.size() < 16) symbol.insert(0, 16 - symbol.size(), ' ');
  return symbol + ": " + symopinttab(op, "x123");
}

int reportcandidates(const Candidates& c) {
  const auto& m = qx_module;
  const auto& s = qx_symsearch;
  if (s.nguesscen > 1) {
    reportline("Centering vectors:");
    for (int k = 0; k < s.nguesscen; ++k) reportline(coordtext(s.guesscen.column(k), "f7.3"));
    reportline("");
  }
  reportline("Symmetry operations compatible with the lattice and centering:");
  reportline("                              Symmetry operation             agreement factor");
  int counted = 0;
  for (size_t u = 0; u < c.ops.size(); ++u) {
    const float f = c.agrfac[u];
    // Rows above tablelimit are neither shown nor counted.
    if (f > tablelimit) continue;
    // shown with its intrinsic translation, the location left out; in
    // superspace that includes the shift along the modulation coordinates
    SymOp shown = c.ops[u];
    shown.t = from0to1vec(intrinsictranslation(shown));
    std::string line(trimright(operationline(shown)));
    line += fortranformat("(f9.3)", {f});
    // The bar has (100 - f) / 2 X rounded, at least one: f = 20 gives 40.
    line += "    " + std::string(static_cast<size_t>(std::max(1L, std::lround((100.0f - f) * 0.5f))), 'X');
    reportline(line);
    // Counting is strictly below limitagrfac, while closegroup takes factors not above it.
    if (f < m.limitagrfac) ++counted;
  }
  if (counted == 0)
    reportline(fortranformat("(a,f7.2,a)",
                             {"No symmetry operations with agreement factor below", m.limitagrfac, "detected!"}));
  return counted;
}

}  // namespace qx
