#include "engine/curve_analysis.h"

#include <cmath>
#include <vector>

#include "engine/convergence_test.h"

namespace qx {

namespace {

using Ring = std::vector<std::array<float, 4>>;

float at(const Ring& ring, int j, int i) { return ring[ringslot(j)][static_cast<size_t>(i)]; }

struct Baseline {
  float mean = 0.0f;
  float sd = 0.0f;
};

// Mean and standard deviation (divisor n - 1) of curve i over the given
// relative cycles.
Baseline baseline(const Ring& ring, int i, const std::vector<int>& cycles) {
  double sum = 0.0;
  for (const int j : cycles) sum += at(ring, j, i);
  const double mean = sum / static_cast<double>(cycles.size());
  double dev = 0.0;
  for (const int j : cycles) dev += (at(ring, j, i) - mean) * (at(ring, j, i) - mean);
  const double n1 = static_cast<double>(cycles.size()) - 1.0;
  return {static_cast<float>(mean), static_cast<float>(n1 > 0.0 ? std::sqrt(dev / n1) : 0.0)};
}

std::vector<int> range(int first, int last) {
  std::vector<int> r;
  for (int j = first; j <= last; ++j) r.push_back(j);
  return r;
}

// Which side of the band of half-width lim a deviation lies on: +1 above,
// -1 below, 0 inside. A baseline without spread (a curve constant over it)
// has no band to leave, so every point lies inside; relative heights are
// never taken against a zero deviation.
int side(float dev, float lim, float sd) {
  if (!(sd > 0.0f)) return 0;
  if (dev > lim) return 1;
  if (dev < -lim) return -1;
  return 0;
}

float sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

}  // namespace

void convergencefromcurves(int cycle, ConvParSet& p, float& score, bool& converged) {
  auto& c = qx_convergence;
  converged = false;
  arraysfilling(cycle);
  const int k = cycle - c.testconvrefcycle;
  const int w = p.nmem - p.delay;
  const int t = k - p.nmem + 1;

  if (t >= 10) {
    std::vector<int> valuecycles = range(k - w + 1, k - w + p.counted);
    for (const int j : range(k - p.counted + 1, k)) valuecycles.push_back(j);
    const std::vector<int> window = range(k - w + 1, k);

    for (int i = 0; i < 4; ++i) {
      const auto iu = static_cast<size_t>(i);
      const float expsign = static_cast<float>(c.exppeaksign[iu]);
      const Baseline bv = baseline(c.cycmem, i, valuecycles);
      const Baseline bs = baseline(c.slopemem, i, window);
      const Baseline bc = baseline(c.curvmem, i, window);
      const float lv = p.cycmax * bv.sd, ls = p.slopemax * bs.sd, lc = p.curvmax * bc.sd;
      const float v = at(c.cycmem, t, i), s = at(c.slopemem, t, i), cv = at(c.curvmem, t, i);
      const float dv = v - bv.mean, ds = s - bs.mean, dc = cv - bc.mean;

      // A curve whose start is still far from its final level waits until
      // it has come back into the band on that side.
      if (t == 10) {
        p.CycWait[iu] = side(dv, lv, bv.sd) != 0;
        if (p.CycWait[iu]) p.CycWaitSign[iu] = static_cast<int>(sign(dv));
        p.SlopeWait[iu] = side(ds, ls, bs.sd) != 0;
        if (p.SlopeWait[iu]) p.SlopeWaitSign[iu] = static_cast<int>(sign(ds));
        p.CurvWait[iu] = side(dc, lc, bc.sd) != 0;
        if (p.CurvWait[iu]) p.CurvWaitSign[iu] = static_cast<int>(sign(dc));
      }

      // Value peak: points beyond the band against the expected direction
      // (R value and charge above their later level, peakiness and
      // correlation below it).
      if (p.CycWait[iu] && dv * static_cast<float>(p.CycWaitSign[iu]) < lv) p.CycWait[iu] = false;
      if (!p.CycWait[iu]) {
        if (side(-dv * expsign, lv, bv.sd) > 0) {
          ++p.CycPeakRun[iu];
          p.CycTopRel[iu] = std::max(p.CycTopRel[iu], std::abs(dv) / bv.sd);
        } else {
          if (p.CycPeakRun[iu] >= p.mincycpeakpoints)
            p.CycPeak[iu] = true;
          else if (!p.CycPeak[iu])
            p.CycTopRel[iu] = 0.0f;
          p.CycPeakRun[iu] = 0;
        }
        if (p.CycPeak[iu] && std::abs(dv) <= 0.5f * lv) p.CycStab[iu] = true;
      }
      // a point at least as high as the established top cancels the peak
      if (p.CycPeak[iu] && bv.sd > 0.0f && std::abs(dv) / bv.sd >= p.CycTopRel[iu]) {
        p.CycTopRel[iu] = std::abs(dv) / bv.sd;
        p.CycPeak[iu] = false;
        p.CycStab[iu] = false;
      }

      // Slope peak: the curve moving fast in the expected direction.
      if (p.SlopeWait[iu] && ds * static_cast<float>(p.SlopeWaitSign[iu]) < ls) p.SlopeWait[iu] = false;
      if (!p.SlopeWait[iu]) {
        if (side(ds * expsign, ls, bs.sd) > 0) {
          ++p.SlopePeakRun[iu];
          if (std::abs(ds) / bs.sd > p.SlopeTopRel[iu] && std::abs(s) > p.SlopeTopAbs[iu]) {
            p.SlopeTopRel[iu] = std::abs(ds) / bs.sd;
            p.SlopeTopAbs[iu] = std::abs(s);
            p.SlopeTopCyc[iu] = t;
          }
        } else {
          if (p.SlopePeakRun[iu] >= p.minslopepeakpoints) {
            p.SlopePeak[iu] = true;
          } else if (!p.SlopePeak[iu]) {
            p.SlopeTopRel[iu] = p.SlopeTopAbs[iu] = 0.0f;
            p.SlopeTopCyc[iu] = 0;
          }
          p.SlopePeakRun[iu] = 0;
        }
        if (p.SlopePeak[iu] && std::abs(s) <= 0.5f * ls) p.SlopeStab[iu] = true;
      }
      // the signed slope: once the top is positive a falling slope never passes it
      if (p.SlopePeak[iu] && bs.sd > 0.0f && std::abs(ds) / bs.sd >= p.SlopeTopRel[iu] &&
          s >= p.SlopeTopAbs[iu]) {
        p.SlopeTopRel[iu] = std::abs(ds) / bs.sd;
        p.SlopeTopAbs[iu] = std::abs(s);
        p.SlopeTopCyc[iu] = t;
        p.SlopePeak[iu] = p.SlopeStab[iu] = false;
      }

      // Curvature: a first lobe in the expected direction (the curve bends
      // into its step), then a second one against it (it bends out onto the
      // new level).
      if (p.CurvWait[iu] && dc * static_cast<float>(p.CurvWaitSign[iu]) < lc) p.CurvWait[iu] = false;
      const float y = dc * expsign;
      const float r = bc.sd > 0.0f ? std::abs(dc) / bc.sd : 0.0f;
      const int lobe = side(y, lc, bc.sd);
      if (!p.CurvWait[iu]) {
        if (!p.CurvPeak1[iu]) {
          if (lobe > 0) {
            ++p.CurvPeak1Run[iu];
            if (r > p.CurvTop1Rel[iu] && std::abs(cv) > p.CurvTop1Abs[iu]) {
              p.CurvTop1Rel[iu] = r;
              p.CurvTop1Abs[iu] = std::abs(cv);
              p.CurvTop1Cyc[iu] = t;
            }
          } else if (lobe < 0 && p.CurvPeak1Run[iu] >= p.mincurvpeakpoints) {
            // this point opens the second lobe
            p.CurvPeak1[iu] = true;
            p.CurvPeak1Run[iu] = 0;
            p.CurvTop2Rel[iu] = r;
            p.CurvTop2Abs[iu] = std::abs(dc);
            p.CurvPeak2Run[iu] = 1;
          } else {
            if (p.CurvPeak1Run[iu] >= p.mincurvpeakpoints) {
              p.CurvPeak1[iu] = true;
            } else {
              p.CurvTop1Rel[iu] = p.CurvTop1Abs[iu] = 0.0f;
              p.CurvTop1Cyc[iu] = 0;
            }
            p.CurvPeak1Run[iu] = 0;
          }
        } else if (!p.CurvPeak2[iu]) {
          const bool stale = k - p.CurvPeak1End[iu] > p.CurvPeak1Pts[iu];
          if (lobe < 0) {
            p.CurvPeak1Run[iu] = 0;
            ++p.CurvPeak2Run[iu];
            if (r > p.CurvTop2Rel[iu] && std::abs(cv) > p.CurvTop2Abs[iu]) {
              p.CurvTop2Rel[iu] = r;
              p.CurvTop2Abs[iu] = std::abs(dc);
            }
          } else if (lobe > 0) {
            if (p.CurvPeak2Run[iu] >= p.mincurvpeakpoints) {
              p.CurvPeak2[iu] = true;
            } else if (stale) {
              // a new first lobe starts here
              p.CurvPeak1[iu] = false;
              p.CurvTop1Rel[iu] = r;
              p.CurvTop1Abs[iu] = std::abs(cv);
              p.CurvTop1Cyc[iu] = t;
              p.CurvTop2Rel[iu] = p.CurvTop2Abs[iu] = 0.0f;
            }
            ++p.CurvPeak1Run[iu];
            p.CurvPeak2Run[iu] = 0;
          } else if (p.CurvPeak2Run[iu] >= p.mincurvpeakpoints) {
            p.CurvPeak2[iu] = true;
            p.CurvPeak1Run[iu] = p.CurvPeak2Run[iu] = 0;
          } else if (stale) {
            p.CurvPeak1[iu] = false;
            p.CurvTop1Rel[iu] = p.CurvTop1Abs[iu] = p.CurvTop2Rel[iu] = p.CurvTop2Abs[iu] = 0.0f;
            p.CurvTop1Cyc[iu] = p.CurvPeak1Run[iu] = p.CurvPeak2Run[iu] = 0;
          }
        } else {
          p.CurvPeak1Run[iu] = lobe > 0 ? p.CurvPeak1Run[iu] + 1 : 0;
        }
      }
      if (p.CurvPeak2[iu] && std::abs(cv) <= 0.5f * lc) p.CurvStab[iu] = true;
      if (p.CurvPeak1[iu] && bc.sd > 0.0f && y / bc.sd >= p.CurvTop1Rel[iu] && cv >= p.CurvTop1Abs[iu]) {
        p.CurvTop1Rel[iu] = y / bc.sd;
        p.CurvTop1Abs[iu] = std::abs(cv);
        p.CurvTop2Rel[iu] = p.CurvTop2Abs[iu] = 0.0f;
        p.CurvTop1Cyc[iu] = t;
        p.CurvPeak1[iu] = p.CurvPeak2[iu] = p.CurvStab[iu] = false;
      }
    }
  }

  // Counts and cycles freeze when a peak is established: those of the call
  // before.
  for (size_t i = 0; i < 4; ++i) {
    if (!p.CycPeak[i]) {
      p.CycPeakPts[i] = p.CycPeakRun[i];
      p.CycPeakEnd[i] = k;
    }
    if (!p.SlopePeak[i]) p.SlopePeakPts[i] = p.SlopePeakRun[i];
    if (!p.CurvPeak1[i]) {
      p.CurvPeak1Pts[i] = p.CurvPeak1Run[i];
      p.CurvPeak1End[i] = k;
    }
    if (!p.CurvPeak2[i]) p.CurvPeak2Pts[i] = p.CurvPeak2Run[i];
  }

  // Peaks far behind the mean cycle of all established peaks belong to an
  // earlier event; they are dropped.
  double sum = 0.0;
  int n = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (p.CycPeak[i]) sum += p.CycPeakEnd[i] - p.nmem + 1, ++n;
    if (p.SlopePeak[i]) sum += p.SlopeTopCyc[i], ++n;
    if (p.CurvPeak2[i]) sum += p.CurvTop1Cyc[i], ++n;
  }
  if (n > 0) {
    const long meancyc = std::lround(sum / n);
    for (size_t i = 0; i < 4; ++i) {
      if (p.CycPeak[i] && meancyc - (p.CycPeakEnd[i] - p.nmem + 1) > p.oldpeakcrit) {
        p.CycPeak[i] = p.CycStab[i] = false;
        p.CycTopRel[i] = 0.0f;
        p.CycPeakPts[i] = 0;
        p.CycPeakEnd[i] = k;
      }
      if (p.SlopePeak[i] && meancyc - p.SlopeTopCyc[i] > p.oldpeakcrit) {
        p.SlopePeak[i] = p.SlopeStab[i] = false;
        p.SlopeTopRel[i] = p.SlopeTopAbs[i] = 0.0f;
        p.SlopeTopCyc[i] = p.SlopePeakPts[i] = 0;
      }
      if (p.CurvPeak2[i] && meancyc - p.CurvTop1Cyc[i] > p.oldpeakcrit) {
        p.CurvPeak1[i] = p.CurvPeak2[i] = p.CurvStab[i] = false;
        p.CurvPeak1Pts[i] = p.CurvPeak2Pts[i] = p.CurvPeak1Run[i] = p.CurvPeak2Run[i] = 0;
        p.CurvTop1Cyc[i] = 0;
        p.CurvTop1Rel[i] = p.CurvTop1Abs[i] = p.CurvTop2Rel[i] = p.CurvTop2Abs[i] = 0.0f;
        p.CurvPeak1End[i] = k;
      }
    }
  }

  // Each kind of score is weighted by the number of curves that show it, so
  // agreement between the curves counts quadratically.
  int nv = 0, ns = 0, nc = 0;
  double sv = 0.0, ss = 0.0, sc = 0.0;
  for (size_t i = 0; i < 4; ++i) {
    if (p.CycPeak[i]) ++nv, sv += p.CycPeakPts[i] * static_cast<double>(p.CycTopRel[i]);
    if (p.SlopePeak[i]) ++ns, ss += p.SlopePeakPts[i] * static_cast<double>(p.SlopeTopRel[i]);
    if (p.CurvPeak2[i])
      ++nc, sc += (static_cast<double>(p.CurvTop1Rel[i]) + p.CurvTop2Rel[i]) *
                  (p.CurvPeak1Pts[i] + p.CurvPeak2Pts[i]);
  }
  const double total = nv * sv + ns * ss + nc * sc;

  bool settled = true;
  for (size_t i = 0; i < 4; ++i) {
    settled = settled && p.CycStab[i] == p.CycPeak[i] && p.SlopeStab[i] == p.SlopePeak[i] &&
              p.CurvStab[i] == p.CurvPeak1[i] && p.CycPeakRun[i] == 0 && p.SlopePeakRun[i] == 0 &&
              p.CurvPeak1Run[i] == 0;
  }
  converged = settled && total >= 1000.0 * c.limitfom;
  score = static_cast<float>(total / 1000.0);
}

}  // namespace qx
