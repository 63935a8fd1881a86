#include "symsearch/origin_location.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/working_scale.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"
#include "driver/state/qx_symsearch.h"
#include "symmetry/least_squares.h"
#include "symmetry/numeric.h"
#include "symmetry/symop_props.h"
#include "symsearch/correlation_maps.h"
#include "symsearch/lattice_test.h"
#include "symsearch/origin_shift.h"
#include "symsearch/search_report.h"
#include "symsearch/subvoxel_peak.h"

namespace qx {

namespace {

constexpr float origintol = 0.0005f;       // reduction of the origin shift modulo 1
constexpr float acceptableresidual = 0.7f;  // voxels per generator
constexpr float equalresidual = 0.00001f;

// Largest deviation, in voxels, of (I - R) x from v for the least-squares
// origin x of v.
float origindeviation(const RVector& v, RVector& x) {
  const auto& m = qx_module;
  const auto& s = qx_symsearch;
  solvelinear(s.rir, v, x);
  const RVector fit = mult_rmrv(s.rir, x);
  float worst = 0.0f;
  for (int i = 0; i < m.sdim; ++i) worst = std::max(worst, std::abs(fit[i] - v[i]) * m.nvox[i]);
  return worst;
}

// Every lattice translation t = k stepd that (I - R) of a cell corner can
// reach from u, in odometer order, for the lattice of centmode: visit(v, t,
// deviation) with v = u + t and the deviation of its origin solution;
// stops when visit returns true.
template <class Visit>
void latticetranslations(const RVector& u, int centmode, Visit visit) {
  const auto& s = qx_symsearch;
  const int n = static_cast<int>(u.size());
  IVector klo(n), khi(n);
  for (int i = 0; i < n; ++i) {
    klo[i] = static_cast<int>((s.mind[i] - u[i]) / s.stepd[i]);
    khi[i] = static_cast<int>((s.maxd[i] - u[i]) / s.stepd[i]);
  }
  const IVector order = identityorder(n);
  IVector k = klo;
  RVector t(n), v(n), x(n);
  do {
    for (int i = 0; i < n; ++i) t[i] = k[i] * s.stepd[i];
    if (!checklatttrans(t, centmode)) continue;
    for (int i = 0; i < n; ++i) v[i] = u[i] + t[i];
    if (visit(v, t, origindeviation(v, x))) return;
  } while (nextcoo(n, klo, khi, k, order));
}

// I - R of operation op and what follows from it for the cell corners.
void setoperation(const SymOp& op) {
  auto& s = qx_symsearch;
  const int n = op.n();
  s.ir = IMatrix(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s.ir(i, j) = (i == j ? 1 : 0) - op.at(i, j);
  s.rir = toreal(s.ir);
  s.hp = mult_imim(s.ir, s.p);
  s.mind.assign(n, 0);
  s.maxd.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    s.mind[i] = s.maxd[i] = s.hp(i, 0);
    for (int c = 1; c < s.hp.cols; ++c) {
      s.mind[i] = std::min(s.mind[i], s.hp(i, c));
      s.maxd[i] = std::max(s.maxd[i], s.hp(i, c));
    }
  }
}

// The correlation map of the density with its image under op, scaled to a
// maximum of 100; sf is left holding the structure factors.
void imagecorrelationmap(int op) {
  auto& m = qx_module;
  memrefl2sf();
  genpatterson(op);
  memrefl2sf();
  float top = -3.4028235e38f;
  for (int64_t v = 0; v < m.nvoxtot; ++v) top = std::max(top, m.rho[v]);
  if (!(top > 0.0f)) return;  // nothing to scale by
  const float scale = 100.0f / top;
  for (int64_t v = 0; v < m.nvoxtot; ++v) m.rho[v] *= scale;
}

// The work space of one search, and its release at the end.
void allocatesearchspace() {
  auto& m = qx_module;
  auto& s = qx_symsearch;
  const int n = m.sdim;
  try {
    s.hp = IMatrix(n, 1 << n);
    s.ir = IMatrix(n, n);
    s.rir = RMatrix(n, n);
    m.srho.assign(peakboxsize(n), 0.0f);
  } catch (const std::bad_alloc&) {
    stopprogram("Error allocating temporary arrays for the symmetry search. Too little memory?");
  }
  prepareforsym(knownlattice);
}

void releasesearchspace() {
  auto& s = qx_symsearch;
  s.p = {};
  s.hp = {};
  s.ir = {};
  s.rir = {};
  s.mind.clear();
  s.maxd.clear();
  s.stepd.clear();
  qx_module.srho.clear();
}

void refreshreflections() {
  memrefl2sf();
  sf2memrefl();
  sf2refl();
}

void negateb() {
  auto& m = qx_module;
  for (int j = m.mstartf; j <= m.mendf; ++j) m.memrefl[j].currb = -m.memrefl[j].currb;
}

// Whether the density must stay in register with a reference or with the
// sum of earlier densities: then the origin closest to a lattice vector is
// preferred among equally good ones.
bool keepsalignment() {
  const auto& m = qx_module;
  return m.refrhotype != rhotype::none || (m.wantsumrho != SumMode::none && m.nsummed > 0);
}

// The origin shift that explains the candidate translations of all
// generators together: one candidate per generator, every combination, by
// least squares on the stacked I - R.
struct OriginFit {
  RVector shift;
  float residual = 1000000.0f;
  bool acceptable = false;
};

OriginFit combinecandidates(const std::vector<std::vector<RVector>>& candidates) {
  const auto& m = qx_module;
  const int n = m.sdim;
  const int ngen = static_cast<int>(candidates.size());
  RMatrix a(n * ngen, n);
  for (int g = 0; g < ngen; ++g) {
    const SymOp& op = m.smop[m.generators[g]];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a(g * n + i, j) = static_cast<float>((i == j ? 1 : 0) - op.at(i, j));
  }

  OriginFit best;
  best.shift.assign(n, 0.0f);
  float bestintegrality = 10000000.0f;
  const bool aligned = keepsalignment();
  const bool earlystop = trimright(m.refrhofile) == "none";

  IVector low(ngen, 0), high(ngen), pick(ngen, 0);
  for (int g = 0; g < ngen; ++g) high[g] = static_cast<int>(candidates[g].size()) - 1;
  const IVector order = identityorder(ngen);
  RVector b(n * ngen), x(n);
  do {
    for (int g = 0; g < ngen; ++g)
      for (int i = 0; i < n; ++i) b[g * n + i] = candidates[g][pick[g]][i];
    solvelinear(a, b, x);
    const RVector fit = mult_rmrv(a, x);
    double sum = 0.0;
    for (int r = 0; r < n * ngen; ++r) {
      const double d = (fit[r] - b[r]) * m.nvox[r % n];
      sum += d * d;
    }
    const float residual = static_cast<float>(std::sqrt(sum) / ngen);
    if (residual < best.residual + equalresidual) {
      if (aligned) {
        float q = 0.0f;
        for (int i = 0; i < n; ++i) q += (x[i] - std::nearbyint(x[i])) * (x[i] - std::nearbyint(x[i]));
        if (q < bestintegrality) {
          best.shift.assign(x.begin(), x.begin() + n);
          best.residual = residual;
          bestintegrality = q;
          // judged on the combination adopted, so a large residual shows
          best.acceptable = residual <= acceptableresidual;
        }
      } else {
        best.shift.assign(x.begin(), x.begin() + n);
        best.residual = residual;
        if (residual <= acceptableresidual) best.acceptable = true;
      }
    }
    if (best.acceptable && earlystop) break;
  } while (nextcoo(ngen, low, high, pick, order));
  return best;
}

// The candidate translations of the generator just located (pos from
// getdands): every lattice translation that an origin shift explains
// within one voxel; the peak itself when none does.
std::vector<RVector> generatorcandidates(const RVector& pos) {
  std::vector<RVector> list;
  latticetranslations(pos, knownlattice, [&](const RVector& v, const RVector&, float deviation) {
    if (deviation <= 1.0f) list.push_back(v);
    return false;
  });
  if (list.empty()) list.push_back(pos);
  return list;
}

// One table line of a test operation: its number among the test
// operations, its agreement and its best shift.
void testline(int number, float agreement, const RVector& shift) {
  std::vector<FortranValue> values{number, agreement};
  values.insert(values.end(), shift.begin(), shift.end());
  reportline(fortranformat("(i4,4x,f8.4,4x," + std::to_string(shift.size()) + "f8.4)", values));
}

// The report of one pass of the origin search.
void passreport(int report, float agreement, const RVector& shift, const OriginFit& fit) {
  auto& m = qx_module;
  if (report == oneline) {
    reportline(fortranformat("(a,f7.2)", {"Performing symmetry matching: Overall agreement", agreement}));
    return;
  }
  if (report < fullreport) return;
  if (m.searchsym != 0) {
    const std::string origin = coordtext(shift, "f8.4");
    logline("");
    logline("Position of the origin in the CF map: ");
    logline(origin);
    m.currhoprops.oshift = coordtext(RVector(shift.begin(), shift.begin() + std::min<size_t>(shift.size(), 7)), "f8.4");
    if (m.refrhotype != rhotype::none) {
      screenline("Position of the origin in the CF map: ");
      screenline(origin);
    }
  }
  reportline("Agreement factors of individual generators:");
  reportline("Number smb agreement");
  for (int g = 0; g < m.ngen; ++g) {
    const int op = m.generators[g] + 1;
    const SymOp& o = m.smop[op - 1];
    SymOpProps props;
    fillsymprops(o, props, m.rdim);
    std::string symbol = symopsymbol(o, props, m.rdim, 1);
    symbol.erase(0, std::min(symbol.find_first_not_of(' '), symbol.size()));
    symbol.resize(5, ' ');
    reportline(fortranformat("(i4,3x,a5,f8.2)", {op, symbol, coincidencers(op, shift)}));
  }
  if (!fit.acceptable) {
    reportline("");
    reportline(fortranformat("(a,f6.2,a)", {"Warning, a discrepancy in the least-squares solution is ",
                                            fit.residual, ", normal values are below 0.5."}));
    reportline("The solution might be unreliable (no convergence or wrong symmetry...?)");
    reportline("");
  }
  reportline("");
  reportline(fortranformat("(a,f7.2)", {"Overall agreement factor:", agreement}));
  reportline("");
}

}  // namespace

void getdands(int op, RVector& pos, RVector& shift, int centmode, int mapflag, const RVector& offset) {
  auto& m = qx_module;
  const int n = m.sdim;
  const RVector x0 = offset.empty() ? RVector(n, 0.0f) : offset;
  setoperation(m.smop[op - 1]);
  const auto& s = qx_symsearch;
  if (mapflag != 0) imagecorrelationmap(op);

  // A coordinate that the operation leaves alone is searched only at its
  // offset.
  IVector low(n, 0), high(n);
  for (int i = 0; i < n; ++i) {
    bool fixed = true;
    for (int j = 0; j < n; ++j) fixed = fixed && s.ir(i, j) == 0;
    high[i] = m.nvox[i] - 1;
    if (fixed) low[i] = high[i] = static_cast<int>(std::nearbyint(m.nvox[i] * x0[i]));
  }

  // The highest grid point whose translation an origin shift explains
  // within a voxel. Should no point pass, the highest point of the range
  // (its first, in a map without a number) stands in with no lattice
  // translation.
  float best = -1e30f, top = -3.4028235e38f;
  IVector bestc, topc = low, c = low;
  RVector w(n, 0.0f), u(n);
  const IVector order = identityorder(n);
  do {
    const float value = m.rho[arraylocation(c)];
    if (value > top) {
      top = value;
      topc = c;
    }
    if (!(value > best)) continue;
    for (int i = 0; i < n; ++i) u[i] = static_cast<float>(c[i]) / m.nvox[i] - x0[i];
    latticetranslations(u, centmode, [&](const RVector&, const RVector& t, float deviation) {
      if (deviation >= 1.0f) return false;
      best = value;
      bestc = c;
      w = t;
      return true;
    });
  } while (nextcoo(n, low, high, c, order));
  if (bestc.empty()) bestc = topc;

  RVector fpos;
  float height = 0.0f;
  getpeak(bestc, fpos, height);
  if (height < -1e29f) fpos.assign(bestc.begin(), bestc.end());

  // The peak brought onto what an origin shift can produce.
  pos.assign(n, 0.0f);
  RVector v(n), x(n);
  for (int i = 0; i < n; ++i) v[i] = fpos[i] / m.nvox[i] - x0[i] + w[i];
  solvelinear(s.rir, v, x);
  x.resize(n);
  const RVector fit = mult_rmrv(s.rir, x);
  for (int i = 0; i < n; ++i) pos[i] = fit[i] - w[i] + x0[i];
  shift = x;
}

void locatesymmetrypatt(int mode, int average, int report) {
  auto& m = qx_module;
  const int n = m.sdim;
  if (m.nsymprim == 1 && mode == groupgenerators) {
    if (report >= fullreport) errormsg("Only trivial symmery is present, no symmetry search can be performed.");
    return;
  }
  const WorkingScale scale;
  allocatesearchspace();

  const bool search = m.searchsym != 0 || average == shiftonly || average == agreementonly;
  int enant = 1;
  OriginFit fit;
  float agreement = 0.0f;

  // One pass on the density as it stands (enant 1) or on its inverse image
  // (enant -1): fit and agreement of the located origin.
  auto pass = [&] {
    fit = OriginFit{RVector(n, 0.0f), 0.0f, true};
    if (search) {
      if (report >= fullreport && enant == -1) {
        reportline("Enantiomorphic space group - trying the inverse image:");
        reportline("");
      }
      if (mode == groupgenerators && m.expandedlog != 0 && report >= fullreport)
        logline("Positions of the peaks in the autocorrelation function:");
      if (mode == testoperations) reportline("Number   agreement         coordinates");

      std::vector<std::vector<RVector>> candidates;
      RVector pos, shift;
      const int first = mode == groupgenerators ? 0 : m.nsym;
      const int count = mode == groupgenerators ? m.ngen : m.ntestsym;
      for (int g = 0; g < count; ++g) {
        const int op = (mode == groupgenerators ? m.generators[g] : first + g) + 1;
        getdands(op, pos, shift, knownlattice, 1);
        memrefl2sf();
        if (mode == testoperations) {
          testline(op - m.nsym, coincidencers(op, shift), shift);
          continue;
        }
        if (m.expandedlog != 0 && report >= fullreport)
          logline(fortranformat("(a,i3,a)", {"Symop Nr.", op, " has peak at "}) + coordtext(pos, "f8.4"));
        candidates.push_back(generatorcandidates(pos));
      }
      if (mode == testoperations) {
        screenline("");
        return;
      }
      fit = combinecandidates(candidates);
    }
    memrefl2sf();
    agreement = coincidencers(allprimitive, fit.shift);
    fit.shift = from0to1vec(fit.shift, origintol);
    passreport(report, agreement, fit.shift, fit);
  };

  pass();
  if (mode == testoperations) {
    refreshreflections();
    releasesearchspace();
    return;
  }

  // An enantiomorphic group fits the inverse image of the structure as
  // well; the better agreement decides which of the two the job keeps.
  if (enant == 1 && m.derivesym != derivesym::use && m.sgprops[1] == 1 && search) {
    const float agreement1 = agreement;
    const OriginFit fit1 = fit;
    const std::string oshift1 = m.currhoprops.oshift;
    enant = -1;
    negateb();
    pass();
    if (agreement > agreement1) {
      fit = fit1;
      m.currhoprops.oshift = oshift1;
      agreement = agreement1;
      negateb();
      memrefl2sf();
    } else if (average == agreementonly) {
      negateb();
      memrefl2sf();
    }
  }

  m.currhoprops.symm = agreement;
  if (average != agreementonly) shiftoraverage(fit.shift, average);
  refreshreflections();
  releasesearchspace();
}

}  // namespace qx
