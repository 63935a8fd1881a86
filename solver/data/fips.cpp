#include "data/fips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "data/fft_plans.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Bounds of the automatic search: the boost factors of the coarse scan and
// the number of runs of the refinement.
constexpr int maxcoarsealpha = 50;
constexpr int maxrefineruns = 100;

float weight(const ReflectionEntry& r) { return r.indices[0] == 0 ? 0.5f : 1.0f; }

GroupIntensity& groupof(const ReflectionEntry& r) { return qx_module.groupint[static_cast<size_t>(r.group - 1)]; }

// The input reflection whose expansion filled working entry e, or nullptr
// for F(000) and missing entries.
const ReflectionEntry* reflof(int e) {
  const auto& m = qx_module;
  if (static_cast<size_t>(e) >= m.memrefl2refl.size()) return nullptr;
  const int j = m.memrefl2refl[static_cast<size_t>(e)];
  return j >= 0 ? &m.refl[static_cast<size_t>(j)] : nullptr;
}

float& sfreal(int position) { return qx_module.sf[static_cast<size_t>(std::abs(position))]; }

// Scales the current amplitudes of every group to the group's observed
// intensity; mode 2 sums must be fresh.
float groupscale(const ReflectionEntry& r) {
  const GroupIntensity& g = groupof(r);
  return g.calcsum > 0.00001f ? std::sqrt(g.obssum / g.calcsum) : 0.0f;
}

bool tablemode() { return qx_module.fips == fips::table; }
bool showrecord() { return qx_module.expandedlog != 0 || tablemode(); }

// 100 sum (A_in - A)^2 / sum A_in^2 over the overlapped input reflections,
// A_in their input amplitude (current A) and A the one sf holds.
float rvalue() {
  const auto& m = qx_module;
  double num = 0.0, den = 0.0;
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& r = m.refl[static_cast<size_t>(j)];
    if (r.group == 0) continue;
    const double d = r.curra - sfreal(r.position);
    num += d * d;
    den += static_cast<double>(r.curra) * r.curra;
  }
  return den > 0.0 ? static_cast<float>(100.0 * num / den) : 0.0f;
}

// Pairs of neighbours in the input list: separated reflections with the
// previous separated one, overlapped ones with the previous member of their
// own group (a new group starts a new chain at its first member).
struct Contrast {
  int ns = 0, no = 0;
  double ss = 0.0, so = 0.0;
};

Contrast contrast() {
  const auto& m = qx_module;
  Contrast c;
  float prevsep = 0.0f, prevover = 0.0f;
  bool havesep = false;
  int prevgroup = 0;
  for (int j = m.startf + 1; j <= m.endf; ++j) {
    const auto& r = m.refl[static_cast<size_t>(j)];
    const float a = sfreal(r.position);
    if (r.group == 0) {
      if (havesep) {
        ++c.ns;
        if (prevsep > 0.00001f) c.ss += std::fabs(a - prevsep) / prevsep;
      }
      prevsep = a;
      havesep = true;
    } else {
      if (r.group == prevgroup) {
        ++c.no;
        if (prevover > 0.00001f) c.so += std::fabs(a - prevover) / prevover;
      }
      prevover = a;
      prevgroup = r.group;
    }
  }
  return c;
}

// DeltaY; 0 where it is undefined (no pairs, or no contrast among the
// separated reflections).
float deltay() {
  const Contrast c = contrast();
  if (c.ns == 0 || c.no == 0) return 0.0f;
  const double sep = c.ss / c.ns;
  if (sep <= 0.0) return 0.0f;
  const double d = (sep - c.so / c.no) / sep;
  return static_cast<float>(d * d);
}

// Boost of one member: its weight grows exponentially in the relative
// excess of its calculated over its equipartitioned amplitude f0.
float boost(float alpha, float fc, float f0) {
  if (f0 <= 0.00001f) return 0.0f;
  const float x = alpha * (fc - f0) / f0;
  if (x >= 20.0f) return 3269017.5f;  // sqrt(e^30)
  return std::sqrt(std::exp(std::max(x, -20.0f)));
}

void fipscycle(float alpha) {
  auto& m = qx_module;
  // The Patterson function of the current amplitudes, squared and brought
  // back to its own height, transformed back to structure factors.
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int e = m.mstartf; e <= m.mendf; ++e) {
    const auto& r = m.memrefl[static_cast<size_t>(e)];
    m.sf[static_cast<size_t>(r.position)] = r.obsamp * r.obsamp;
  }
  fft(m.sf2rho);
  const auto n = static_cast<size_t>(m.nvoxtot);
  const float m1 = std::max(0.0f, *std::max_element(m.rho.begin(), m.rho.begin() + static_cast<long>(n)));
  float m2 = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    m.rho[i] *= m.rho[i];
    m2 = std::max(m2, m.rho[i]);
  }
  if (m2 > 0.0f) {
    const float scale = m1 / m2;
    for (size_t i = 0; i < n; ++i) m.rho[i] *= scale;
  }
  fft(m.rho2sf);

  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    const ReflectionEntry* in = reflof(e);
    if (m.sf[static_cast<size_t>(r.position)] >= 0.0f && r.code != ReflectionCode::missing && in != nullptr)
      r.curramp = std::sqrt(std::max(0.0f, sfreal(in->position)));
    else
      r.curramp = r.obsamp;
  }
  calculategroups(2);
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group != 0) r.curramp *= groupscale(r);
  }
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group == 0) continue;
    const ReflectionEntry* in = reflof(e);
    r.curramp = boost(alpha, r.curramp, in != nullptr ? in->obsamp : 0.0f);
  }
  calculategroups(2);
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group != 0) {
      r.obsamp = r.curramp * groupscale(r);
    } else if (r.code != ReflectionCode::missing) {
      const ReflectionEntry* in = reflof(e);
      r.obsamp = r.curramp = in != nullptr ? in->obsamp : 0.0f;
    }
    m.sf[static_cast<size_t>(r.position)] = r.obsamp;
  }
}

// The log (and screen) lines that open the repartition.
void logmode() {
  const auto& m = qx_module;
  std::vector<std::string> lines;
  if (m.fips == fips::table) {
    lines = {"  A table of FIPS results will be produced."};
  } else if (m.fips == fips::given) {
    lines = {"  The parameters of FIPS were read from the input file:",
             fortranformat("(a,f6.3)", {"    Boostfactor:", m.fipsparams[0]}),
             fortranformat("(a,i3)", {"    Cycles     :", static_cast<int>(std::lround(m.fipsparams[1]))})};
  } else {
    lines = {"  I will try to determine the best boost factor automatically."};
  }
  if (m.terminal != 0) {
    std::cout << "Repartitioning the intensites using FIPS:\n";
    for (const auto& l : lines) std::cout << l << '\n';
    std::cout.flush();
  }
  framedlabel(2, "Repartitioning the intenisites using FIPS:");
  for (const auto& l : lines) logline(l);
  if (showrecord()) {
    logline("");
    logline("Each line represents one run with given alpha.");
    logline("Each entry in line stands for one FIPS cycle and has the form DeltaY/R-value.");
    logline("R-value is calculated with respect to the input amplitudes.");
    logline("");
  }
}

// Every member of a group gets the same share of the group's intensity; the
// input amplitude moves to the current A of refl, the equipartitioned one
// to its observed amplitude and current B.
void equipartition() {
  auto& m = qx_module;
  std::vector<float> members(static_cast<size_t>(m.ngroups), 0.0f);
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    const auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group != 0) members[static_cast<size_t>(r.group - 1)] += weight(r);
  }
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group == 0) continue;
    const float n = members[static_cast<size_t>(r.group - 1)];
    r.obsamp = std::sqrt(groupof(r).obssum / n);
  }
  for (int e = m.mstartf; e <= m.mendf; ++e) {
    const auto& r = m.memrefl[static_cast<size_t>(e)];
    m.sf[static_cast<size_t>(r.position)] = r.obsamp;
  }
  double num = 0.0, den = 0.0;
  for (int j = m.startf; j <= m.endf; ++j) {
    auto& r = m.refl[static_cast<size_t>(j)];
    r.curra = r.obsamp;
    r.obsamp = sfreal(r.position);
    r.currb = r.obsamp;
    if (r.group == 0) continue;
    num += static_cast<double>(r.curra - r.obsamp) * (r.curra - r.obsamp);
    den += static_cast<double>(r.curra) * r.curra;
  }
  if (tablemode())
    std::cout << fortranformat("(a,f10.2)", {"Equipartitioned R-value:", den > 0.0 ? 100.0 * num / den : 0.0})
              << std::endl;
}

// The coarse scan alpha = 1, 2, ... to the first rise of DeltaY, then a
// refinement by quarter steps around the best; returns the boost factor.
float searchalpha() {
  float best = 1e30f;
  int alpha = 1;
  for (; alpha <= maxcoarsealpha; ++alpha) {
    const float d = onefips(static_cast<float>(alpha), 10);
    if (d > best) break;
    best = d;
  }
  float x = static_cast<float>(alpha - 1);
  float mid = best;
  float h = 0.25f;
  float left = onefips(x - h, 10);
  float right = onefips(x + h, 10);
  for (int runs = 2; runs < maxrefineruns; ++runs) {
    if (mid > left) {
      x -= h;
      right = mid;
      mid = left;
      left = onefips(x - h, 10);
    } else if (mid > right) {
      x += h;
      left = mid;
      mid = right;
      right = onefips(x + h, 10);
    } else if (std::fabs(left - mid) < 0.01f) {
      break;
    } else {
      h /= 4.0f;
      left = onefips(x - h, 10);
      right = onefips(x + h, 10);
      ++runs;
    }
  }
  return x;
}

}  // namespace

void calculategroups(int mode) {
  auto& m = qx_module;
  for (auto& g : m.groupint) (mode == 1 ? g.obssum : g.calcsum) = 0.0f;
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    const auto& r = m.memrefl[static_cast<size_t>(e)];
    if (r.group == 0) continue;
    const float f = mode == 1 ? r.obsamp : r.curramp;
    (mode == 1 ? groupof(r).obssum : groupof(r).calcsum) += weight(r) * f * f;
  }
}

float onefips(float alpha, int cycles) {
  auto& m = qx_module;
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    const ReflectionEntry* in = reflof(e);
    r.obsamp = r.code != ReflectionCode::missing && in != nullptr ? in->obsamp : 0.0f;
  }
  if (showrecord()) {
    const std::string head = fortranformat("(a,f7.4,a)", {"Alpha=", alpha, ":"});
    logcontinue(head);
    if (tablemode()) std::cout << head;
  }
  float previous = 1e6f;
  float d = 0.0f;
  for (int cycle = 1;; ++cycle) {
    fipscycle(alpha);
    d = deltay();
    if (showrecord()) {
      const std::string entry = fortranformat("(1X,f9.3,'/',f6.2)", {std::min(d, 9999.999f), rvalue()});
      logcontinue(entry);
      if (tablemode()) std::cout << entry;
    }
    if (m.fips == fips::automatic) {
      const float change = previous != 0.0f ? std::fabs(d / previous - 1.0f) : (d == 0.0f ? 0.0f : 1.0f);
      if (change < 0.001f) break;
    }
    if (cycle >= cycles) break;
    previous = d;
  }
  if (showrecord()) {
    logline("");
    if (tablemode()) std::cout << std::endl;
  }
  return d;
}

void makefips() {
  auto& m = qx_module;
  const auto& comp = qx_composition;
  logmode();
  equipartition();

  float f000 = 0.0f;
  if (comp.elnr >= 1) {
    int electrons = 0;
    for (const auto& [z, count] : comp.compos) electrons += z * count;
    f000 = comp.scalewp * static_cast<float>(electrons);
  }
  m.memrefl[static_cast<size_t>(m.mstartf)].obsamp = f000;

  if (m.fips == fips::given) {
    onefips(m.fipsparams[0], static_cast<int>(std::lround(m.fipsparams[1])));
  } else if (m.fips == fips::table) {
    const float step = m.fipsparams[2];
    const long k = std::fabs(step) > 1e-6f ? std::lround((m.fipsparams[1] - m.fipsparams[0]) / step) : 0;
    for (long i = 0; i <= k; ++i)
      onefips(m.fipsparams[0] + static_cast<float>(i) * step, static_cast<int>(std::lround(m.fipsparams[3])));
    stopprogram("A table of FIPS parameters has been produced. The program will stop now.");
  } else {
    const Contrast c = contrast();
    if (c.ns == 0 || c.no == 0)
      stopprogram("The boost factor of FIPS cannot be searched without pairs of separated and of overlapped "
                  "reflections. Please give it with fips given.");
    const float x = searchalpha();
    if (m.expandedlog != 0) {
      logline("");
      logline("Final FIPS run:");
    }
    const float d = onefips(x, 10);
    const std::string lines[2] = {fortranformat("(a,f8.4)", {"Optimal boost factor:", x}),
                                  fortranformat("(a,f8.4)", {"Delta Y             :", d})};
    for (const auto& l : lines) {
      if (m.terminal != 0) std::cout << l << '\n';
      logline(l);
    }
    std::cout.flush();
  }

  // The repartitioned amplitudes with the phases the working entries had.
  for (int e = m.mstartf + 1; e <= m.mendf; ++e) {
    auto& r = m.memrefl[static_cast<size_t>(e)];
    const float amp = std::sqrt(r.inputa * r.inputa + r.inputb * r.inputb);
    if (amp > 0.00001f) {
      r.inputa *= r.obsamp / amp;
      r.inputb *= r.obsamp / amp;
    } else {
      r.inputa = r.inputb = 0.0f;
    }
    m.sf[static_cast<size_t>(r.position)] = r.inputa;
    m.sf[static_cast<size_t>(r.position) + 1] = r.inputb;
  }
  for (int j = m.startf; j <= m.endf; ++j) {
    auto& r = m.refl[static_cast<size_t>(j)];
    const float sign = r.position < 0 ? -1.0f : 1.0f;
    r.inputa = sfreal(r.position);
    r.inputb = sign * m.sf[static_cast<size_t>(std::abs(r.position)) + 1];
    r.obsamp = std::sqrt(r.inputa * r.inputa + r.inputb * r.inputb);
  }
}

}  // namespace qx
