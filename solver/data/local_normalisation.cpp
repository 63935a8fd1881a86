/*
 * Turns observed amplitudes into normalised amplitudes E without using a composition.
 * normalizelocal takes the d*^2 range of the non-missing entries of memrefl and splits d*^3 into
 * equal shells. It removes shells one at a time until every shell holds an independent reflection,
 * and fillshells collects the mean F^2/epsilon of each shell. The shell means are smoothed with
 * their neighbours, and fsplin interpolates the smoothed curve at each reflection's d*^3;
 * SplineCache keeps the current interval's coefficients between calls. Each amplitude is divided
 * by the square root of that value times epsilon, and the E^2 statistics per shell go to the log.
 */
#include "data/local_normalisation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/grid_reflections.h"
#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Bound on the magnitude of nresshells; a value past it of either sign stops the job.
constexpr int maxshells = 500;

// d*^3 as d*^2 times its square root: d*^2 = 0.04 gives 0.04 x 0.2 = 0.008.
float dstar3(std::span<const int> h) {
  const float d2 = dstar2(h);
  return d2 * std::sqrt(d2);
}

// Shells of equal width in d*^3 from the lowest resolution l on.
struct Shells {
  float low = 0.0f;    // l: d*^3 of the lowest-resolution reflection
  float width = 0.0f;  // delta
  // Number of shells; clear must run after n changes, because count and sum are sized from it.
  int n = 0;
  std::vector<int> count;
  std::vector<float> sum;

  // Resizes both tables to n and zeroes them, so a pass after a shell is removed sees no leftover
  // totals.
  void clear() {
    count.assign(static_cast<size_t>(n), 0);
    sum.assign(static_cast<size_t>(n), 0.0f);
  }
  // 0-based shell of d*^3; every reflection in the first shell when all
  // share one d*^3.
  int of(float d3) const {
    if (width <= 0.0f) return 0;
    // With low 0.001 and width 0.002, d3 = 0.006 gives 2.5, so shell 2. The highest reflection, at
    // low + n width, would give n and is clamped into the last shell.
    return std::clamp(static_cast<int>((d3 - low) / width), 0, n - 1);
  }
  // Turns the outer d*^3 edge of shell i into a resolution d: an edge of 0.008 gives 0.008^(-1/3)
  // = 5.
  float resolution(int i) const {
    const float edge = low + static_cast<float>(i + 1) * width;
    return edge > 0.0f ? std::pow(edge, -1.0f / 3.0f) : 0.0f;
  }
  // Centre of shell i in d*^3. The smoothed means are used as spline knots at these centres.
  float centre(int i) const { return low + (static_cast<float>(i) + 0.5f) * width; }
  float mean(int i) const {
    const auto k = static_cast<size_t>(i);
    return count[k] > 0 ? sum[k] / static_cast<float>(count[k]) : 0.0f;
  }
};

bool missing(const ReflectionEntry& r) { return r.code == ReflectionCode::missing; }

// Shell sums of F^2/epsilon over the independent working entries.
void fillshells(Shells& sh) {
  const auto& m = qx_module;
  sh.clear();
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    // Only independent positions count, so each unique reflection adds to its shell once; missing
    // entries are skipped.
    if (missing(r) || !indepsfpos(r.indices, r.position)) continue;
    const int b = sh.of(dstar3(r.indices));
    ++sh.count[static_cast<size_t>(b)];
    // Dividing by epsilon puts reflections that symmetry maps onto themselves on the scale of
    // general ones.
    sh.sum[static_cast<size_t>(b)] += r.obsamp * r.obsamp / muleps(r.indices);
  }
}

// With smoothed, the last two columns are the mean and the smoothed F^2 without decimals; without
// it, only the mean with three decimals.
void logtable(const Shells& sh, const std::string& heading, const std::string& lasttitle,
              const std::vector<float>* smoothed) {
  framedlabel(2, heading);
  logline(fortranformat("(///,A,A,/)", {"    SHELL   NO OF REFLS   RESOLUTION    MEAN DSTAR^3", lasttitle}));
  for (int i = 0; i < sh.n; ++i) {
    const auto k = static_cast<size_t>(i);
    if (smoothed != nullptr)
      logline(fortranformat("(1X,I8,6X,I8,F13.2,F16.6,F13.0,F16.0)",
                            {i + 1, sh.count[k], sh.resolution(i), sh.centre(i), sh.mean(i), (*smoothed)[k]}));
    else
      logline(fortranformat("(1X,I8,6X,I8,F13.2,F16.6,F13.3)",
                            {i + 1, sh.count[k], sh.resolution(i), sh.centre(i), sh.mean(i)}));
  }
}

}  // namespace

float muleps(std::span<const int> h) {
  const auto& m = qx_module;
  const size_t n = h.size();
  float eps = 1.0f;
  std::vector<int> hr(n);
  // The transformed indices themselves are compared, so no two index
  // vectors can be taken for one.
  for (int k = 1; k < m.nsymprim; ++k) {
    rotateindices(h, m.smop[static_cast<size_t>(k)], hr);
    if (std::equal(hr.begin(), hr.end(), h.begin())) eps += 1.0f;
  }
  return eps;
}

// The 1-based interval i comes from q = (x - x0) / delta. Coefficients are rebuilt only when i
// differs from cache.interval, so a cache must serve a single y, x0 and delta.
float fsplin(float x, float x0, float delta, std::span<const float> y, SplineCache& cache) {
  const int n = static_cast<int>(y.size());
  // One point, or no width: the constant y[0].
  if (n == 1 || delta <= 0.0f) {
    cache.interval = 1;
    return y[0];
  }
  // Two points: the straight line through them, also beyond them.
  if (n == 2) {
    cache.interval = 1;
    return y[0] + (y[1] - y[0]) * (x - x0) / delta;
  }
  const float q = (x - x0) / delta;
  // x0 = 0.1, delta = 0.2, x = 0.55 gives q = 2.25 and i = 3. x below x0 gives 1, and points past
  // the last knot use interval n-1 extended.
  const int i = std::min(q < 0.0f ? 1 : static_cast<int>(q) + 1, n - 1);  // 1-based interval
  if (i != cache.interval) {
    // secant slope of interval k (1-based) and the weighted slope at knot k
    auto sigma = [&](int k) { return (y[static_cast<size_t>(k)] - y[static_cast<size_t>(k - 1)]) / delta; };
    // Weights 1/(1+s^2) favour the flatter secant. With sl = 0 and sr = 1, wl = 1 and wr = 0.5, so
    // the slope is 0.5 / 1.5 = 1/3.
    auto knot = [&](int k) {
      const float sl = sigma(k - 1), sr = sigma(k);
      const float wl = 1.0f / (1.0f + sl * sl), wr = 1.0f / (1.0f + sr * sr);
      return (sl * wl + sr * wr) / (wl + wr);
    };
    const float s = sigma(i);
    auto& a = cache.a;
    a[0] = y[static_cast<size_t>(i - 1)];
    // First interval: a quadratic that reaches y[1] with slope knot(2). Its slope at the left end
    // is 2s - r, so the mean slope over the interval is s.
    if (i == 1) {
      const float r = knot(2);
      a[1] = 2.0f * s - r;
      a[2] = (r - s) / delta;
      a[3] = 0.0f;
    } else if (i == n - 1) {
      const float c = knot(n - 1);
      a[1] = c;
      a[2] = (s - c) / delta;
      a[3] = 0.0f;
    } else {
      const float c = knot(i), r = knot(i + 1);
      a[1] = c;
      a[3] = (c + r - 2.0f * s) / (delta * delta);
      a[2] = (s - c - a[3] * delta * delta) / delta;
    }
    cache.interval = i;
  }
  // u is measured from the left knot of interval i, and the cubic is evaluated by Horner's rule.
  const float u = x - (x0 + static_cast<float>(i - 1) * delta);
  const auto& a = cache.a;
  return a[0] + u * (a[1] + u * (a[2] + u * a[3]));
}

void normalizelocal() {
  auto& m = qx_module;
  if (m.nresshells == 0) {
    // By default there is one shell per 200 reflections, rounded, within 1..100 but never 1.
    // totalf = 1000 gives 5 shells; totalf = 250 gives 1, which is raised to 2.
    m.nresshells = std::clamp((m.totalf + 100) / 200, 1, 100);
    if (m.nresshells == 1) m.nresshells = 2;
  }
  const int n0 = m.nresshells;
  // both bounds: the negative flag may be -2147483648, whose absolute value
  // is no int
  if (m.nresshells < -maxshells || m.nresshells > maxshells)
    stopprogram("Number of shells too large, decrease nresshells <=500");

  // d2min starts at 100, so any smaller d*^2 replaces it. Non-independent entries also widen the
  // range.
  float d2min = 100.0f, d2max = 0.0f;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    if (missing(r)) continue;
    const float d2 = dstar2(r.indices);
    d2min = std::min(d2min, d2);
    d2max = std::max(d2max, d2);
  }

  Shells sh;
  sh.low = d2min * std::sqrt(d2min);
  // The sign of nresshells is a logging flag and its absolute value is the shell count. With a
  // negative value, an empty shell meets the nresshells < 2 test and stops the job.
  for (;;) {
    sh.n = std::abs(m.nresshells);
    // Clamped to 0 when every reflection shares one d*^3, which puts them all in shell 0.
    sh.width = std::max(0.0f, (d2max * std::sqrt(d2max) - sh.low) / static_cast<float>(sh.n));
    fillshells(sh);
    const auto empty = std::find(sh.count.begin(), sh.count.end(), 0);
    if (empty == sh.count.end()) break;
    if (m.nresshells < 2)
      stopprogram(" The local normalization procedure failed - number of resolution shells decreased to 1. Stopping.");
    --m.nresshells;
  }

  std::vector<float> mean(static_cast<size_t>(sh.n)), smooth(static_cast<size_t>(sh.n));
  for (int i = 0; i < sh.n; ++i) mean[static_cast<size_t>(i)] = sh.mean(i);
  // Smoothing weights sum to 1: ends use 0.45 of their own mean and 0.55 of their neighbour's;
  // inner shells use 0.4 and 0.3 per neighbour. Means 10, 20, 30 give 15.5, 20, 24.5.
  smooth = mean;  // one shell: its mean itself
  if (sh.n >= 2) {
    const auto n = static_cast<size_t>(sh.n);
    smooth[0] = 0.45f * mean[0] + 0.55f * mean[1];
    smooth[n - 1] = 0.45f * mean[n - 1] + 0.55f * mean[n - 2];
    for (size_t i = 1; i + 1 < n; ++i) smooth[i] = 0.4f * mean[i] + 0.3f * (mean[i - 1] + mean[i + 1]);
  }
  if (m.nresshells != n0)
    logline(fortranformat("(A,i5,a,i5,a)",
                          {"Warning, number of resolution shells decreased from ", n0, " to", m.nresshells, "."}));
  logtable(sh, "F**2 statistics:", "     MEAN F^2    SMOOTHED F^2 ", &smooth);

  sh.clear();
  // Knots sit at the shell centres, the first at low + width/2.
  const float x0 = sh.low + sh.width / 2.0f;
  SplineCache cache;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    if (missing(r)) continue;
    const float eps = muleps(r.indices);
    const float d3 = dstar3(r.indices);
    // Expected F^2 at d3 is the interpolated mean F^2/epsilon times eps. fabs keeps the root real
    // where the curve goes negative, and a zero q gives E = 0.
    const float q = std::fabs(fsplin(d3, x0, sh.width, smooth, cache) * eps);
    const float e = q > 0.0f ? r.obsamp / std::sqrt(q) : 0.0f;
    r.obsamp = e;
    if (indepsfpos(r.indices, r.position)) {
      const int b = sh.of(d3);
      ++sh.count[static_cast<size_t>(b)];
      sh.sum[static_cast<size_t>(b)] += e * e / eps;
    }
    // A negative nresshells logs one line per reflection: up to three indices, E, the amplitude,
    // eps and d*^3.
    if (m.nresshells < 0) {
      std::vector<FortranValue> v;
      for (size_t i = 0; i < 3 && i < r.indices.size(); ++i) v.emplace_back(r.indices[i]);
      for (FortranValue x : {FortranValue(e), FortranValue(r.obsamp), FortranValue(1), FortranValue(eps),
                             FortranValue(d3)})
        v.push_back(x);
      logline(fortranformat("(3i5,f9.4,f9.2,i3,2f9.4)", v));
    }
  }
  logtable(sh, "E**2 statistics from Karle normalization:", "     MEAN E^2  ", nullptr);
  float sums = 0.0f;
  int counts = 0;
  for (int i = 0; i < sh.n; ++i) {
    sums += sh.sum[static_cast<size_t>(i)];
    counts += sh.count[static_cast<size_t>(i)];
  }
  // Pooled mean E^2/epsilon over the independent entries, or 0 when there are none.
  logline(fortranformat("(' <E**2>_pseudo = ',f9.3)", {counts > 0 ? sums / static_cast<float>(counts) : 0.0f}));
}

}  // namespace qx
