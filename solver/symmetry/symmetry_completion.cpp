/*
 * Turns the job's operations into the full centered list and checks it. A zero centering column is
 * moved to the front and the centering components are brought into [0,1). Every operation is then
 * combined with every centering vector in blocks of nsymprim, and the identity is moved to the
 * start of each block. The checks run in a fixed order: the duplicate checks stop at their first
 * hit, and each later stage reports all of its failures before stopping. Only a list that passes
 * gets its generators, its centro and sgprops flags and its survivetwin flags, all written into
 * qx_module.
 */
#include "symmetry/symmetry_completion.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>
#include <utility>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "symmetry/generators.h"
#include "symmetry/matrices.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

namespace {

// After dropwholeunits, the loops keep the value in [0,1): -0.25 becomes 0.75 and 1.0 becomes 0.
float into01(float x) {
  x = dropwholeunits(x, "completesymmetry");
  while (x < 0.0f) x += 1.0f;
  while (x >= 1.0f) x -= 1.0f;
  return x;
}

// n x whole within 0.001.
bool onvoxel(float nx) { return std::fabs(nx - std::nearbyint(nx)) <= 0.001f; }

// The first column that is zero within 1e-5 goes to column 0, so block 0 of the expansion holds
// the typed operations themselves; with no such column nothing moves.
void zerocenterfirst() {
  auto& c = qx_module.center;
  for (int k = 0; k < c.cols; ++k) {
    bool zero = true;
    for (int i = 0; i < c.rows; ++i) zero = zero && std::fabs(c(i, k)) <= 1e-5f;
    if (!zero) continue;
    if (k > 0)
      for (int i = 0; i < c.rows; ++i) std::swap(c(i, 0), c(i, k));
    return;
  }
}

// Every operation combined with every centering vector, in blocks:
// position k * nsymprim + i is operation i with vector k.
void expandbycentering() {
  auto& m = qx_module;
  // The typed operations become the primitive part; for example, 4 operations and 2 vectors give
  // nsym 8.
  m.nsymprim = m.nsym;
  m.nsym = m.nsymprim * m.ncenter;
  const int room = static_cast<int>(m.smop.size());
  if (room < m.nsym) reallocatesg(m.smop, m.sdim, room, m.nsym);
  // With fewer than two vectors the typed translations are kept as given, not reduced.
  if (m.ncenter < 2) return;
  for (int p = m.nsymprim; p < m.nsym; ++p) m.smop[p].r = m.smop[p % m.nsymprim].r;
  for (int i = 0; i < m.nsymprim; ++i) {
    // A copy is needed because block 0 (k = 0) writes into smop[i].t itself.
    const RVector t = m.smop[i].t;
    for (int k = 0; k < m.ncenter; ++k) {
      auto& target = m.smop[k * m.nsymprim + i].t;
      // With nsymprim 4, operation 2 (0-based) with vector 1 lands at position 6.
      for (int l = 0; l < m.sdim; ++l) target[l] = into01(t[l] + m.center(l, k));
    }
  }
}

// The identity goes to the front of every centering block, so that the
// block layout holds whichever typed operation it was.
void identityfirst() {
  auto& m = qx_module;
  for (int p = 0; p < m.nsym; ++p) {
    const SymOp& op = m.smop[p];
    int trace = 0;
    float tsum = 0.0f;
    for (int l = 0; l < m.sdim; ++l) {
      trace += op.at(l, l);
      tsum += std::fabs(op.t[l]);
    }
    // The first operation whose diagonal sums to sdim and whose translation sums to below 1e-5 is
    // taken as the identity.
    if (trace != m.sdim || tsum >= 1e-5f) continue;
    // Swapping primitive index i with index 0 inside every block keeps all blocks in the same
    // operation order.
    const int i = p % m.nsymprim;
    if (i > 0)
      for (int k = 0; k < m.ncenter; ++k)
        std::swap(m.smop[k * m.nsymprim], m.smop[k * m.nsymprim + i]);
    return;
  }
}

// Centering vectors are compared as pure translations, using the rotation at position 0 as both
// rotations, and only the first equal pair is reported.
bool duplicatecenters(int& err) {
  const auto& m = qx_module;
  const IVector& r1 = m.smop[0].r;
  for (int k = 0; k < m.ncenter; ++k)
    for (int l = k + 1; l < m.ncenter; ++l)
      if (equalop(r1, centervector(k), r1, centervector(l))) {
        errormsg(messageformat("(a,i3,a,i3,a)", {"Error, the centering vectors", k + 1, " and", l + 1,
                                                 " are equivalent."}));
        err = 100;
        return true;
      }
  return false;
}

bool duplicateoperations(int& err) {
  const auto& m = qx_module;
  for (int i = 0; i < m.nsymprim; ++i)
    for (int j = i + 1; j < m.nsym; ++j) {
      if (!equalop(m.smop[i].r, m.smop[i].t, m.smop[j].r, m.smop[j].t)) continue;
      if (j < m.nsymprim) {
        errormsg(messageformat("(a,i3,a,i3,a)", {"Error, the symmetry operations", i + 1, " and", j + 1,
                                                 " are identical!"}));
      } else {
        // Position j splits back into its operation and its vector, both 1-based: with nsymprim 4,
        // j = 9 is operation 2 plus vector 3.
        const int op = j % m.nsymprim + 1, k = j / m.nsymprim + 1;
        errormsg(messageformat("(a,i3,a,i3,a)", {"Error, the symmetry operations", i + 1, " and", op,
                                                 " are translationally equivalent."}));
        errormsg(messageformat("(a,i3,a,i3,a,i3,a)", {"SymOp", i + 1, " = SymOp", op, " + Center", k, "."}));
      }
      err = 100;
      return true;
    }
  return false;
}

// A rotation keeps the metric, R^T G R = G, tested as R^T = G R^-1 G^-1.
void metrictest(int& err) {
  const auto& m = qx_module;
  for (int i = 0; i < m.nsymprim; ++i) {
    const IMatrix r = rotation(m.smop[i]);
    const RMatrix rinv = iinvert(r);
    // A first element above 1e29 is read as iinvert's sign of a singular matrix; that operation
    // skips the metric test, and the others are still tested.
    if (rinv(0, 0) > 1e29f) {
      errormsg(messageformat("(a,i3,a)", {"Error, the rotation part of the symmetry operation number", i + 1,
                                          " is a singular matrix!"}));
      err = 100;
      continue;
    }
    // gs and gsi are used as G and G^-1; element (a, b) of G R^-1 G^-1 is compared with element
    // (b, a) of R, within 1e-5.
    const RMatrix mm = mult_rmrm(mult_rmrm(m.gs, rinv), m.gsi);
    float worst = 0.0f;
    for (int a = 0; a < m.sdim; ++a)
      for (int b = 0; b < m.sdim; ++b)
        worst = std::max(worst, std::fabs(static_cast<float>(r(b, a)) - mm(a, b)));
    if (worst > 1e-5f) {
      errormsg(messageformat("(a,i3,a)", {"Error, the rotation part of the symmetry operation number", i + 1,
                                          " is not properly defined or is incompatible with the cell "
                                          "parameters.(Error indicator: R^T*G/=G*R^-1)"}));
      err = 100;
    }
  }
}

// Every operation and centering vector must map grid points onto grid
// points: n_k R(k,j) / n_j whole for every element (also across the axes
// of superspace) and n_k t(k) whole.
void voxeltest(int& err) {
  const auto& m = qx_module;
  const auto& n = m.nvox;
  for (int i = 0; i < m.nsymprim; ++i) {
    const SymOp& op = m.smop[i];
    bool rotok = true, transok = true;
    for (int k = 0; k < m.sdim; ++k) {
      // With nvox (60, 60, 90), an element 1 at row 0, column 2 gives 60/90, which is not whole,
      // so the rotation fails.
      for (int j = 0; j < m.sdim; ++j)
        rotok = rotok && onvoxel(static_cast<float>(n[k]) * static_cast<float>(op.at(k, j)) /
                                 static_cast<float>(n[j]));
      // A translation of 1/3 passes on 60 voxels (giving 20) and fails on 64 (giving 21.33).
      transok = transok && onvoxel(static_cast<float>(n[k]) * op.t[k]);
    }
    if (!rotok) {
      errormsg(messageformat("(a,i3,a)", {"Error, the rotational part of the symmetry operation number", i + 1,
                                          " is not consistent with the voxel division."}));
      err = 100;
    }
    if (!transok) {
      errormsg(messageformat("(a,i3,a)", {"Error, the translational part of the symmetry operation number",
                                          i + 1, " is not consistent with the voxel division."}));
      err = 100;
    }
  }
  for (int k = 0; k < m.ncenter; ++k) {
    bool ok = true;
    for (int l = 0; l < m.sdim; ++l) ok = ok && onvoxel(static_cast<float>(n[l]) * m.center(l, k));
    if (!ok) {
      errormsg(messageformat("(a,i3,a)", {"Error, the centering vector number", k + 1,
                                          " is not consistent with the voxel division."}));
      err = 100;
    }
  }
}

void centerclosure(int& err) {
  const auto& m = qx_module;
  const IVector& r1 = m.smop[0].r;
  IVector r;
  RVector s;
  for (int k = 0; k < m.ncenter; ++k)
    for (int l = 0; l < m.ncenter; ++l) {
      // With the identity as both rotations, prodop gives the sum of vectors k and l, brought into
      // [-0.01, 0.99]; every ordered pair is tried.
      prodop(r1, centervector(k), r1, centervector(l), r, s);
      bool found = false;
      for (int c = 0; c < m.ncenter && !found; ++c) found = equalop(r, s, r, centervector(c));
      if (!found) {
        errormsg(messageformat("(a,i3,a,i3,a)", {"Error, the list of centering vectors is incomplete! Sum of vectors",
                                                 k + 1, " and", l + 1, " was not found in the list."}));
        err = 100;
      }
    }
}

void operationclosure(int& err) {
  const auto& m = qx_module;
  // Only operations with the product's rotation can equal it: look there.
  std::map<IVector, std::vector<int>> byrotation;
  for (int p = 0; p < m.nsym; ++p) byrotation[m.smop[p].r].push_back(p);
  IVector r;
  RVector t;
  // Every ordered pair of all nsym positions, centered ones included, is tested; prodop applies
  // operation i first, then j.
  for (int i = 0; i < m.nsym; ++i)
    for (int j = 0; j < m.nsym; ++j) {
      prodop(m.smop[i].r, m.smop[i].t, m.smop[j].r, m.smop[j].t, r, t);
      bool found = false;
      if (const auto same = byrotation.find(r); same != byrotation.end())
        for (int p : same->second) found = found || equalop(r, t, m.smop[p].r, m.smop[p].t);
      if (!found) {
        errormsg(messageformat("(a,i3,a,i3,a)", {"Error, the list of operations is incomplete! Product of operations",
                                                 i + 1, " and", j + 1, " was not found in the list."}));
        err = 100;
      }
    }
}

// An operation survives a twin law when it commutes with every twin matrix.
void twinsurvival() {
  auto& m = qx_module;
  try {
    m.survivetwin.assign(static_cast<size_t>(m.nsymprim), 1);
  } catch (const std::bad_alloc&) {
    stopprogram("Error allocating array SurviveTwin! Too little memory?");
  }
  const RVector zero(static_cast<size_t>(m.sdim), 0.0f);
  for (int i = 0; i < m.nsymprim; ++i) {
    const IMatrix r = rotation(m.smop[i]);
    for (int j = 0; j < m.ntwin; ++j) {
      const IMatrix t = rotation(m.twinop[j]);
      // With zero translations, equalop compares only the products R T and T R.
      if (!equalop(mult_imim(r, t).a, zero, mult_imim(t, r).a, zero)) {
        m.survivetwin[i] = 0;
        break;
      }
    }
  }
}

}  // namespace

// The first four steps set up the block layout and the identity at position 0, which the checks
// and fillsgprops read.
void completesymmetry(int& err) {
  auto& m = qx_module;
  zerocenterfirst();
  // The centering vectors are reduced before the expansion adds them to the translations.
  for (float& x : m.center.a) x = into01(x);
  expandbycentering();
  identityfirst();

  if (duplicatecenters(err)) return;
  if (duplicateoperations(err)) return;
  metrictest(err);
  if (err != 0) return;
  voxeltest(err);
  if (err != 0) return;
  centerclosure(err);
  if (err != 0) return;
  operationclosure(err);
  if (err != 0) return;

  findgenerators();
  fillsgprops();
  twinsurvival();
}

void fillsgprops() {
  auto& m = qx_module;
  const int n = m.sdim;
  m.centro = 0;
  m.sgprops[0] = 0;
  // Any of the nsym positions with rotation exactly -I sets both flags, whatever its translation.
  for (int p = 0; p < m.nsym; ++p) {
    const SymOp& op = m.smop[p];
    bool minusone = true;
    for (int i = 0; i < n && minusone; ++i)
      for (int j = 0; j < n && minusone; ++j) minusone = op.at(i, j) == (i == j ? -1 : 0);
    if (minusone) {
      m.centro = 1;
      m.sgprops[0] = 1;
      break;
    }
  }

  // One of a pair of mirror-image groups: proper rotations only, and the
  // group is not carried into itself when every translation changes sign.
  m.sgprops[1] = 0;
  for (int i = 0; i < m.nsymprim; ++i)
    if (ideterminant(rotation(m.smop[i])) < 0) return;
  // Position 0, the identity, is skipped.
  for (int i = 1; i < m.nsymprim; ++i) {
    RVector minust = m.smop[i].t;
    for (float& x : minust) x = -x;
    bool found = false;
    // The copies of operation i sit at i + k * nsymprim, so the search starts at i;
    // symopsjustshifted also accepts an origin shift and any centering vector.
    for (int j = i; j < m.nsym && !found; ++j)
      found = symopsjustshifted(m.smop[i].r, minust, m.smop[j].r, m.smop[j].t, m.center);
    if (!found) {
      m.sgprops[1] = 1;
      return;
    }
  }
}

}  // namespace qx
