/*
 * Builds, places and names the space group of the derived operations. closegroup grows a group
 * from the candidates modulo the centering vectors of qx_symsearch. placeorigin ranks its
 * operations and shifts the origin onto their symmetry elements, then onto the inversion centre of
 * highest site symmetry. identifyandreport looks the result up by fingerprint and writes it out,
 * and adoptgroup copies it with every centering vector into the job's operation list. The identity
 * stays at index 0 throughout: closegroup starts from it, placeorigin scores it highest and its
 * translation loops start at index 1, and identifyandreport moves it to the front of a rebuilt
 * list.
 */
#include "symsearch/derive_group.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"
#include "symmetry/generators.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/hm_symbol.h"
#include "symmetry/least_squares.h"
#include "symmetry/numeric.h"
#include "symmetry/privileged_origin.h"
#include "symmetry/sg_fingerprint.h"
#include "symmetry/sg_table.h"
#include "symmetry/symmetry_completion.h"
#include "symmetry/symmetry_tools.h"
#include "symmetry/symop_props.h"
#include "symsearch/derive_centering.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// A location component below this needs no shift, a translation within it of a multiple of 1/l
// counts as simple, and from0to1vec reduces with it.
constexpr float origintolerance = 0.001f;

// Componentwise sum sized as a; b must be at least as long.
RVector plus(const RVector& a, const RVector& b) {
  RVector v(a);
  for (size_t i = 0; i < v.size(); ++i) v[i] += b[i];
  return v;
}

// Some entry equals op modulo a centering vector.
bool inlist(const SymOpList& ops, const IVector& r, const RVector& t) {
  // Column 0 of guesscen is the zero vector, so exact duplicates are caught as well as operations
  // differing by a centering vector.
  for (const auto& d : ops)
    for (int c = 0; c < qx_symsearch.nguesscen; ++c)
      if (equalop(d.r, d.t, r, plus(t, qx_symsearch.guesscen.column(c)))) return true;
  return false;
}

// True when t plus some centering column lies near an integer vector, measured as the summed
// distance of all components to their nearest integers; 0.05 is far looser than centeringtol.
bool iscentering(const RVector& t) {
  for (int c = 0; c < qx_symsearch.nguesscen; ++c) {
    const RVector v = plus(t, qx_symsearch.guesscen.column(c));
    float d = 0.0f;
    for (float x : v) d += std::fabs(x - std::nearbyint(x));
    if (d < 0.05f) return true;
  }
  return false;
}

// Properties are taken over the rdim real-space block only.
std::vector<SymOpProps> properties(const SymOpList& ops) {
  std::vector<SymOpProps> props(ops.size());
  for (size_t e = 0; e < ops.size(); ++e) fillsymprops(ops[e], props[e], qx_module.rdim);
  return props;
}

// The intrinsic translations over all sdim coordinates: the properties
// describe the real-space block only, while an operation is located in
// superspace along the modulation coordinates too.
std::vector<RVector> intrinsicparts(const SymOpList& ops) {
  std::vector<RVector> w;
  for (const auto& op : ops) w.push_back(intrinsictranslation(op));
  return w;
}

// t - s + R s, each component without its nearest integer.
RVector movedtranslation(const SymOp& op, const RVector& s) {
  // After the nearbyint step each component lies in [-0.5, 0.5].
  const RVector rs = mult_imrv(rotation(op), s);
  RVector t(op.t);
  for (size_t i = 0; i < t.size(); ++i) {
    t[i] = t[i] - s[i] + rs[i];
    t[i] -= std::nearbyint(t[i]);
  }
  return t;
}

// A component near 0 or near a simple fraction 1/l (l <= w) becomes it.
float snapped(float x, int w, float tol) {
  // Fractions are tried from l = 2 upward, positive before negative, and the first within tol
  // wins: x = 0.3335 with w = 3 and tol = 0.001 becomes 1/3, while with w = 2 it is returned
  // unchanged.
  if (std::fabs(x) < tol) return 0.0f;
  for (int l = 2; l <= w; ++l)
    for (float f : {1.0f / l, -1.0f / l})
      if (std::fabs(x - f) < tol) return f;
  return x;
}

int countabove(const RVector& v) {
  int k = 0;
  for (float x : v) k += std::fabs(x) > centeringtol ? 1 : 0;
  return k;
}

// Replace t_d by the centering equivalent V when its intrinsic part wv is
// simpler than w.
bool preferred(const RVector& v, const RVector& t, const RVector& wv, const RVector& w) {
  RVector diff(w.size());
  for (size_t i = 0; i < w.size(); ++i) diff[i] = wv[i] - w[i];
  // If wv and w agree modulo 1, fewer nonzero translation components decide; otherwise fewer
  // nonzero intrinsic components, then the smaller absolute sum, then the smaller signed sum.
  bool same = true;
  for (float x : from0to1vec(diff)) same = same && x < centeringtol;
  if (same) return countabove(v) < countabove(t);
  const int nw = countabove(wv), nd = countabove(w);
  if (nw != nd) return nw < nd;
  float aw = 0, ad = 0, sw = 0, sd = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    aw += std::fabs(wv[i]);
    ad += std::fabs(w[i]);
    sw += wv[i];
    sd += w[i];
  }
  if (ad != aw) return ad > aw;
  if (sd != sw) return sd > sw;
  for (size_t i = 0; i < w.size(); ++i) {
    const bool a = std::fabs(wv[i]) > centeringtol, b = std::fabs(w[i]) > centeringtol;
    // At the first coordinate where exactly one is nonzero, wv wins if it is the nonzero one; a
    // full tie keeps t.
    if (a != b) return a;
  }
  return false;
}

}  // namespace

SymOpList closegroup(const Candidates& c) {
  const auto& m = qx_module;
  const int n = m.sdim;
  // Index 0 is the identity with zero translation, so the product loop starting at a = 1 skips it.
  SymOpList ops(1);
  ops[0].r = unitmat(n).a;
  ops[0].t.assign(n, 0.0f);
  for (size_t i = 0; i < c.ops.size(); ++i) {
    if (c.agrfac[i] > m.limitagrfac) continue;
    // A candidate already produced, up to a centering vector, by earlier products adds nothing.
    if (inlist(ops, c.ops[i].r, c.ops[i].t)) continue;
    // first marks where this candidate's additions begin, so a refusal cuts them all off with
    // resize.
    const size_t first = ops.size();
    ops.push_back(c.ops[i]);
    bool refused = false;
    // Each element from first on is multiplied with every element from index 1 on, including
    // products appended during the loop; the outer condition ends the sweep once refused.
    for (size_t a = 1; a < ops.size() && !refused; ++a)
      for (size_t b = first; b < ops.size(); ++b) {
        SymOp p;
        prodop(ops[b].r, ops[b].t, ops[a].r, ops[a].t, p.r, p.t);
        // A product with unit rotation is allowed only if its translation is a centering vector;
        // otherwise the candidate and everything it brought in are dropped, so an earlier
        // candidate in c wins such a conflict.
        if (isunitmatrixi(IMatrix(n, n, p.r)) && !iscentering(p.t)) {
          refused = true;
          break;
        }
        if (!inlist(ops, p.r, p.t)) ops.push_back(p);
      }
    if (refused) ops.resize(first);
  }
  return ops;
}

SymOpList placeorigin(SymOpList ops) {
  const auto& m = qx_module;
  const auto& s = qx_symsearch;
  const int n = m.sdim;
  const int nder = static_cast<int>(ops.size());
  screenline("");
  const auto props = properties(ops);
  auto intrinsic = intrinsicparts(ops);
  int w = 0;
  // w is the largest denominator tried below: the largest centering multiplier or translation
  // order of any intrinsic part.
  for (int v : s.guesscenmult.a) w = std::max(w, v);
  for (const auto& x : intrinsic) w = std::max(w, translationorder(x));
  screenline("");
  // mean is minus the average of all translations.
  RVector mean(n, 0.0f);
  for (const auto& op : ops)
    for (int i = 0; i < n; ++i) mean[i] -= op.t[i] / static_cast<float>(nder);
  shiftsgorigin(ops, mean, 1);

  // ranking: identity, inversion, then the most telling operations
  std::vector<int> score(nder, 0);
  bool centro = false;
  score[0] = 100000;
  for (int e = 1; e < nder; ++e) {
    const auto& p = props[e];
    // Inversion is recognised only without modulation coordinates (sdim == rdim): trace -n and
    // full rank.
    if (n == m.rdim && p.trace == -n && p.rank == n) {
      score[e] = 10000;
      centro = true;
      continue;
    }
    int axis = 0;
    for (int i = 0; i < m.rdim && i < static_cast<int>(p.axis.size()); ++i) axis += std::abs(p.axis[i]);
    // Axes with fewer nonzero index components score higher, then higher order, then det -1 over
    // +1 for order up to 3 and the reverse above. In 3D a twofold along [100] scores 300 + 20 - 1
    // = 319, a mirror 321, a fourfold 341, a -4 339.
    score[e] = 100 * (m.rdim + 1 - axis) + 10 * p.order + (p.order <= 3 ? -p.det : p.det);
  }
  std::vector<int> rank(nder);
  for (int e = 0; e < nder; ++e) rank[e] = e;
  // Bubble sort to descending score; swapping only on strict less keeps equal scores in closegroup
  // order.
  for (int pass = 0; pass < nder; ++pass)
    for (int i = 0; i + 1 < nder; ++i)
      if (score[rank[i]] < score[rank[i + 1]]) std::swap(rank[i], rank[i + 1]);

  // origin on the located symmetry elements, one dimension settled at a time
  std::vector<int> fixed(n, 0);
  // fixed[p] becomes 1 once a shift along p was applied; later solutions have x[p] zeroed there.
  for (int position = 0; position < nder; ++position) {
    const int d = rank[position];
    RVector v(n);
    // With w < 1 every operation is solved for; otherwise only those with a location component on
    // a free coordinate, or a translation on a fixed coordinate that is no multiple of 1/l for l
    // up to w (l = 5 skipped below four dimensions).
    bool needs = w < 1;
    for (int p = 0; p < n; ++p) {
      v[p] = ops[d].t[p] - intrinsic[d][p];
      if (fixed[p] == 0 && std::fabs(v[p]) > origintolerance) needs = true;
      if (fixed[p] == 1) {
        bool simple = false;
        for (int l = 1; l <= w && !simple; ++l) {
          if (l == 5 && n < 4) continue;
          const float x = static_cast<float>(l) * ops[d].t[p];
          simple = std::fabs(x - std::nearbyint(x)) < origintolerance;
        }
        needs = needs || !simple;
      }
    }
    if (!needs) continue;
    // Solving (I - R) x = v gives the shift x that removes the location part v.
    RMatrix a = toreal(unitmat(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a(i, j) -= static_cast<float>(ops[d].at(i, j));
    RVector x(n, 0.0f);
    solvelinear(a, v, x);
    // A first component above 1e29 is taken as no solution.
    if (x[0] > 1e29f) continue;
    for (int p = 0; p < n; ++p) {
      if (fixed[p] == 1) x[p] = 0.0f;
      // Only shifts over 1.5 voxels settle a coordinate; smaller ones are applied but leave it
      // free.
      if (std::fabs(x[p]) > 1.5f / m.nvox[p]) fixed[p] = 1;
    }
    for (int e = 1; e < nder; ++e) {
      ops[e].t = movedtranslation(ops[e], x);
      for (int p = 0; p < n; ++p) ops[e].t[p] = snapped(ops[e].t[p], w, 1.5f / m.nvox[p]);
    }
    // The translations changed, so the intrinsic parts are recomputed.
    intrinsic = intrinsicparts(ops);
    // With a centre, the inversion's score of 10000 ranks it right after the identity, and the
    // loop stops after it.
    if (position == 1 && centro) break;
  }
  for (int e = 1; e < nder; ++e) ops[e].t = from0to1vec(ops[e].t, origintolerance);

  // the inversion centre of highest site symmetry becomes the origin
  if (centro) {
    // Candidate origins: half of each column of s.p, then per nonzero centering vector either the
    // matching point halved or half that vector appended.
    std::vector<RVector> points;
    for (int c = 0; c < s.p.cols; ++c) {
      RVector v(n);
      for (int i = 0; i < n; ++i) v[i] = 0.5f * static_cast<float>(s.p(i, c));
      points.push_back(v);
    }
    const size_t corners = points.size();
    for (int u = 1; u < s.nguesscen; ++u) {
      const RVector cu = s.guesscen.column(u);
      bool equal = false;
      for (size_t k = 0; k < corners; ++k) {
        float dev = 0.0f;
        for (int i = 0; i < n; ++i) dev = std::max(dev, std::fabs(points[k][i] - cu[i]));
        // Only the original points are compared with centering vectors.
        if (dev < centeringtol) {
          for (float& x : points[k]) x *= 0.5f;
          equal = true;
        }
      }
      if (!equal) {
        RVector half(cu);
        for (float& x : half) x *= 0.5f;
        points.push_back(half);
      }
    }
    int best = -1;
    RVector origin(n, 0.0f);
    for (const auto& pt : points) {
      const int order = sitesymmetry(pt, ops, s.guesscen);
      // Strict > keeps the first of equal site symmetry orders; with no points the origin stays
      // zero.
      if (order > best) {
        best = order;
        origin = pt;
      }
    }
    for (int e = 1; e < nder; ++e) ops[e].t = from0to1vec(movedtranslation(ops[e], origin), origintolerance);
  } else {
    // A zero shift only reduces each translation to its nearest-integer remainder.
    for (int e = 1; e < nder; ++e) ops[e].t = from0to1vec(movedtranslation(ops[e], RVector(n, 0.0f)), origintolerance);
  }
  intrinsic = intrinsicparts(ops);

  // the simplest translation among centering equivalents
  if (s.nguesscen >= 2)
    for (int d = 1; d < nder; ++d)
      for (int u = 1; u < s.nguesscen; ++u) {
        // v is t plus a centering vector, reduced; its intrinsic part wv comes from the projection
        // onto the fixed space of R.
        const RVector v = from0to1vec(plus(ops[d].t, s.guesscen.column(u)));
        RMatrix proj;
        int k = 0;
        projectionoperator(toreal(rotation(ops[d])), proj, k);
        const RVector wv = mult_rmrv(proj, v);
        if (preferred(v, ops[d].t, wv, intrinsic[d])) ops[d].t = v;
      }

  SymOpList ranked;
  // Reordered by rank: identity, inversion, then descending scores.
  for (int e : rank) ranked.push_back(ops[e]);
  return ranked;
}

void identifyandreport(SymOpList ops) {
  auto& m = qx_module;
  auto& s = qx_symsearch;
  framedlabel(2, "Space group derived from the symmetry operations:");
  const std::string stars(49, '*');
  screenline(stars);
  screenline("Space group derived from the symmetry operations:");
  screenline(stars);

  std::string fingerprint;
  bool searched = false, found = false;
  auto takefingerprint = [&] {
    RVector origin;
    privilegedorigin(ops, s.guesscen, origin);
    RMatrix centers = s.guesscen;
    sgfp(ops, centers, origin, fingerprint);
  };
  // Only fully three-dimensional groups are looked up; other dimensions below five get a
  // fingerprint for the report only, five and more none.
  if (m.sdim == 3 && m.rdim == 3) {
    takefingerprint();
    searched = true;
    const size_t paren = fingerprint.find('(');
    // The code stops two characters before '(', dropping the space assumed there: "abc (x)" gives
    // "abc". No '(' or one at index 0 means no lookup.
    std::string code = paren == std::string::npos || paren == 0 ? "" : fingerprint.substr(0, paren - 1);
    const int row = code.empty() ? -1 : sglistbyfp(code);
    if (row >= 0) {
      found = true;
      const auto& r = sglist[static_cast<size_t>(row)];
      reportline("    HM symbol:     " + std::string(r.hmsymbol));
      reportline("    Hall symbol:   " + std::string(r.hallsymbol));
      reportline("    Fingerprint:   " + std::string(sgfingerprint[static_cast<size_t>(row)]) + " " + std::string(r.origin));
      m.sgsymbol = std::string(r.hmsymbol);
      std::string hall(r.hallsymbol);
      int nops = 0;
      SymOpList rebuilt;
      // The table's Hall symbol rebuilds the operations, replacing the derived ones; only nops
      // entries are kept.
      sgfromhall(hall, s.nguesscen, s.guesscen, nops, rebuilt);
      rebuilt.resize(static_cast<size_t>(nops));
      ops = rebuilt;
      // the identity leads the adopted list
      for (size_t e = 1; e < ops.size(); ++e)
        if (isunitmatrixi(rotation(ops[e]))) {
          // The identity moves to the front; the rest keep their order.
          const SymOp identity = ops[e];
          ops.erase(ops.begin() + static_cast<long>(e));
          ops.insert(ops.begin(), identity);
          break;
        }
    }
  } else if (m.sdim < 5) {
    takefingerprint();
  }
  if (!found) {
    m.sgsymbol = tentativehmsymbol(ops, s.guesscen, m.qvec, m.rdim);
    // This line appears only when a lookup was attempted.
    if (searched) logline("The space group was not found in the database.");
    std::string symbol(trimright(m.sgsymbol));
    if (!symbol.empty()) {
      logline("    Tentative HM symbol: " + symbol);
      // the screen shows the symbol in its full field of 48 characters
      symbol.resize(std::max<size_t>(symbol.size(), 48), ' ');
      screenline("    Tentative HM symbol: " + symbol);
    }
    fingerprint.resize(trimright(fingerprint).size());
    if (!fingerprint.empty()) reportline("    Fingerprint:         " + fingerprint);
  }

  // dersg takes the symbol whether it came from the table or was tentative.
  m.currhoprops.dersg = trimright(m.sgsymbol);
  if (s.nguesscen >= 2) {
    reportline("    Centering vectors:");
    for (int k = 0; k < s.nguesscen; ++k) reportline("    " + coordtext(s.guesscen.column(k), "f7.3"));
  }
  reportline("    Symmetry operations:");
  for (const auto& op : ops) reportline(operationline(op));
  reportline("");

  if (m.derivesym == derivesym::use) adoptgroup(ops);
}

void adoptgroup(const SymOpList& ops) {
  auto& m = qx_module;
  const auto& s = qx_symsearch;
  const int n = m.sdim;
  const int nder = static_cast<int>(ops.size());
  // the test operations of the input stay after the group
  SymOpList tests;
  // Tests are copied out first because they sit after the old m.nsym entries, and m.nsym changes
  // below.
  for (int k = 0; k < m.ntestsym && m.nsym + k < static_cast<int>(m.smop.size()); ++k)
    tests.push_back(m.smop[m.nsym + k]);

  m.nsymprim = nder;
  m.ncenter = s.nguesscen;
  // Blocks per centering vector: entry cc*nder + k is ops[k] plus centering cc, so nder = 4 with
  // two vectors gives nsym = 8, the centered copies at 4 to 7.
  m.nsym = nder * s.nguesscen;
  // One entry beyond group and tests is allocated, the spare slot rankcandidates uses at nsym +
  // ntestsym.
  allocatesg(m.smop, n, m.nsym + m.ntestsym + 1);
  m.center = s.guesscen;
  for (int cc = 0; cc < m.ncenter; ++cc)
    for (int k = 0; k < nder; ++k) {
      SymOp& e = m.smop[cc * nder + k];
      e.r = ops[k].r;
      e.t.resize(n);
      for (int i = 0; i < n; ++i) e.t[i] = from0to1_old(ops[k].t[i] + s.guesscen(i, cc), 0.00001f);
    }
  for (size_t k = 0; k < tests.size(); ++k) copysymop(tests[k], m.smop[m.nsym + k]);
  // Generators and group properties are derived from the filled smop, so they come last.
  findgenerators();
  fillsgprops();
}

}  // namespace qx
