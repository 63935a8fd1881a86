#include "data/wilson_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "data/form_factors.h"
#include "data/grid_reflections.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// (sin(theta)/lambda)^2 of h.
float sthl2(std::span<const int> h) { return dstar2(h) / 4.0f; }

// sum_i count_i f_i(s)^2 over the composition of the cell.
float sumf2(float s) {
  float sum = 0.0f;
  for (const auto& [z, count] : qx_composition.compos) {
    const float f = formf(z, s);
    sum += static_cast<float>(count) * f * f;
  }
  return sum;
}

constexpr int nshells = 201;  // shells m = 0 .. 200 centred at 0.01 m in s^2

struct Plot {
  std::array<float, nshells> y{};
  int first = 2;  // S: first shell of the fit
  int last = 0;   // M: last shell holding a reflection
  float ymin = 1e6f;
  float ymax = -1e10f;
};

// Mean intensities in shells 0.05 wide in s^2, every 0.01; each reflection
// (equivalents and both Friedel mates of the plane h_1 = 0 included) counts
// in every shell it falls in.
Plot shellmeans() {
  const auto& m = qx_module;
  std::array<float, nshells> sum{};
  std::array<int, nshells> count{};
  Plot p;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    if (r.code == ReflectionCode::missing) continue;
    const float x = sthl2(r.indices);
    const int lo = std::max(0, static_cast<int>((x - 0.025f) / 0.01f));
    const int hi = std::max(0, static_cast<int>((x + 0.025f) / 0.01f) + 1);
    if (hi >= nshells) continue;
    for (int s = lo; s <= hi; ++s) {
      if (std::fabs(0.01f * static_cast<float>(s) - x) >= 0.025f) continue;
      sum[static_cast<size_t>(s)] += r.obsamp * r.obsamp;
      ++count[static_cast<size_t>(s)];
      p.last = std::max(p.last, s);
    }
  }
  auto& comp = qx_composition;
  for (int s = 2; s <= p.last; ++s) {
    const auto i = static_cast<size_t>(s);
    float mean = 0.0f;
    if (count[i] > 0) {
      mean = sum[i] / static_cast<float>(count[i]);
      comp.sumfwp = sumf2(std::sqrt(0.01f * static_cast<float>(s)));
      p.y[i] = mean;
    }
    if (count[i] > 0 && mean > 0.00001f) {
      p.y[i] = std::log(mean / comp.sumfwp);
    } else if (s > p.first) {
      p.y[i] = p.y[i - 1];  // an empty or weak shell repeats the previous point
    } else {
      ++p.first;  // leading empty shells move the start of the fit
    }
    p.ymin = std::min(p.ymin, p.y[i]);
    p.ymax = std::max(p.ymax, p.y[i]);
  }
  return p;
}

// Unweighted straight line y = lnkwp + m2bisowp x through the points S .. M;
// false when they are fewer than two.
bool fitline(const Plot& p) {
  double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (int s = p.first; s <= p.last; ++s) {
    const double x = 0.01 * s;
    const double y = p.y[static_cast<size_t>(s)];
    n += 1.0;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double d = n * sxx - sx * sx;
  if (n < 2.0 || d <= 0.0) return false;
  auto& comp = qx_composition;
  comp.m2bisowp = static_cast<float>((n * sxy - sx * sy) / d);
  comp.lnkwp = static_cast<float>((sxx * sy - sx * sxy) / d);
  return true;
}

void putat(std::string& line, int column, const std::string& text) {
  line.replace(static_cast<size_t>(column - 1), text.size(), text);
}

// The plot in characters: 21 rows of the data (o) and the fit (.) over the
// shells, the s^2 axis with its ticks and labels.
void drawplot(const Plot& p) {
  const auto& comp = qx_composition;
  const int w = p.last < 50 ? 2 : 1;
  const float ymin = p.ymin;
  // A flat plot is drawn with a unit range above its value.
  const float range = p.ymax - p.ymin > 1e-6f ? p.ymax - p.ymin : 1.0f;
  for (int j = 20; j >= 0; --j) {
    std::string line(220, ' ');
    const float v = ymin + range * static_cast<float>(j) / 20.0f;
    if (j % 5 == 0)
      putat(line, 1, fortranformat("(f10.5,'-|')", {std::exp(v)}));
    else
      putat(line, 1, j == 18 ? "  Scale^2 -|" : "          -|");
    for (int s = p.first; s <= p.last; ++s)
      if (std::fabs(v - (0.01f * static_cast<float>(s) * comp.m2bisowp + comp.lnkwp)) < range * 0.5f / 20.0f)
        line[static_cast<size_t>(11 + w * s)] = '.';
    for (int s = p.first; s <= p.last; ++s)
      if (std::lround((p.y[static_cast<size_t>(s)] - ymin) * 20.0f / range) == j)
        line[static_cast<size_t>(11 + w * s)] = 'o';
    logline(trimright(line));
  }
  std::string axis(220, ' ');
  std::string ticks(220, ' ');
  for (int c = 12; c <= 12 + w * p.last; ++c) axis[static_cast<size_t>(c - 1)] = '-';
  for (int s = 0; s <= p.last; s += 10) {
    axis[static_cast<size_t>(11 + w * s)] = 'I';
    putat(ticks, 10 + w * s, fortranformat("(f5.2)", {0.01f * static_cast<float>(s)}));
  }
  logline(trimright(axis));
  logline(trimright(ticks));
  std::string title(220, ' ');
  putat(title, (w * p.last) / 2 + 1, "[sin(theta)/lambda]^2");
  logline(trimright(title));
}

}  // namespace

float bfactor(std::span<const int> h, float b) { return std::exp(b * sthl2(h)); }

float normalize(std::span<const int> h, float f, float b) {
  if (qx_composition.elnr == 0) stopprogram("Error, attempting to normalize with zero elements.");
  const float sum = sumf2(sthlofindices(h));
  return sum > 0.0f ? f * bfactor(h, b) / std::sqrt(sum) : 0.0f;
}

void wilsonplot() {
  auto& m = qx_module;
  auto& comp = qx_composition;
  const Plot p = shellmeans();
  const bool fitted = fitline(p);
  if (!fitted) {
    // Nothing to fit: the given B stands, on the scale of the input.
    comp.m2bisowp = -2.0f * m.biso;
    comp.lnkwp = 0.0f;
  }
  comp.bisowp = -0.5f * comp.m2bisowp;
  if (fitted && m.normalizerefl == Normalization::wilson && m.bisofix == 0) m.biso = comp.bisowp;
  comp.scalewp = std::sqrt(std::exp(comp.lnkwp));

  framedlabel(2, "Wilson Plot:");
  logline("");
  if (fitted) {
    logline("circles: <I>/SUM(f^2)");
    logline(fortranformat("(a,f9.4,a,f8.3,a)", {"dots   : linear fit y =", comp.lnkwp, " + ", comp.m2bisowp,
                                                 " * [sin(theta)/lambda]^2"}));
    logline("");
    drawplot(p);
  } else {
    logline("Warning, too few resolution shells for a Wilson plot: the scale is set to 1");
    logline("and the given Biso is kept.");
  }
  logline("");
  logline(fortranformat("(a,f10.3)", {"Scale (F_obs = K * F_abs):", comp.scalewp}));
  logline(fortranformat("(a,f10.3)", {"Biso:                     ", comp.bisowp}));
  logline("");
}

float wilsonbound(std::span<const int> h) {
  const auto& comp = qx_composition;
  if (qx_module.normalizerefl != Normalization::none) return 1.0f;
  return std::sqrt(std::exp(comp.m2bisowp * sthl2(h) + comp.lnkwp) * comp.sumfwp);
}

}  // namespace qx
