#include "engine/cycle_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <string_view>

#include "data/grids.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/services/os_services.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "engine/convergence_test.h"

namespace qx {

namespace {

// Restarts of one run by the delta search before it goes on with the delta
// it has (a threshold that no start can satisfy must not loop for ever).
constexpr int maxdeltarestarts = 100;

bool reportcycle(int cycle) {
  if (cycle <= 99) return cycle % 10 == 0;
  if (cycle <= 999) return cycle % 100 == 0;
  return cycle % 1000 == 0;
}

// A message of the delta search: the log, and the screen between empty lines.
void deltamessage(std::string_view first, std::string_view second) {
  const auto& m = qx_module;
  logline(first);
  logline(second);
  if (m.terminal != 0) std::cout << '\n' << first << '\n' << second << '\n';
}

}  // namespace

float referencepeakiness(float skew) { return std::isnormal(skew) ? skew : 0.0f; }

float relativepeakiness() {
  const auto& m = qx_module;
  const float p = m.skewrho / m.refskewrho;
  return std::isfinite(p) ? p : 0.0f;
}

float peakiness() { return std::min(relativepeakiness(), 999.99f); }

void rhoandsfstats(RunState& s) {
  auto& m = qx_module;
  auto& c = qx_convergence;
  const ReflectionEntry& f000 = m.memrefl[static_cast<size_t>(m.mstartf)];
  // mean voxel value: F(000) spread over the voxels
  const double mean = static_cast<double>(f000.curramp) * m.capvx / m.cell.back();
  // eight running sums side by side, so that the pass runs in vector lanes
  constexpr size_t lanes = 8;
  std::array<double, lanes> a2{}, a3{};
  const float* rho = m.rho.data();
  const size_t n = m.rho.size(), nblocked = n - n % lanes;
  for (size_t v = 0; v < nblocked; v += lanes)
    for (size_t j = 0; j < lanes; ++j) {
      const double d = rho[v + j] - mean;
      const double d2 = d * d;
      a2[j] += d2;
      a3[j] += d2 * d;
    }
  for (size_t v = nblocked; v < n; ++v) {
    const double d = rho[v] - mean;
    a2[0] += d * d;
    a3[0] += d * d * d;
  }
  double s2 = 0.0, s3 = 0.0;
  for (size_t j = 0; j < lanes; ++j) {
    s2 += a2[j];
    s3 += a3[j];
  }
  // Values beyond single precision (huge amplitudes, or a factor of the
  // job that blows them up) leave NaN behind that every later step would
  // take as a density.
  if (!std::isfinite(s2) || !std::isfinite(s3)) nonfinitedensity(messageformat("(a,i6)", {"the density of cycle", s.cycle}));
  const auto nvox = static_cast<double>(m.nvoxtot);
  m.skewrho = static_cast<float>(s3 / nvox);
  m.sigmarho = static_cast<float>(std::sqrt(s2 / nvox));
  if (m.deltatype == DeltaType::sigma) {
    // delta as a multiple of the density's deviation; an automatic start
    // takes the multiple that its first delta represents
    if (s.sigmafactor <= 1.0e-5f && m.sigmarho > 0.0f) s.sigmafactor = m.flipdelta * m.capvx / m.sigmarho;
    m.flipdelta = m.sigmarho * s.sigmafactor / m.capvx;
  }
  if (s.cycle == 10 && s.polishing == 0) m.refskewrho = referencepeakiness(m.skewrho);

  double dr = 0.0, sumfc = 0.0;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const ReflectionEntry& r = m.memrefl[static_cast<size_t>(j)];
    dr += std::fabs(r.obsamp - r.curramp);
    sumfc += r.curramp;
  }
  // (a job without observed amplitudes has no R value)
  m.rf = s.sumfobs > 0.0 ? static_cast<float>(dr / s.sumfobs) : 0.0f;

  s.correlation = 0.0f;
  if (c.convergencemode == convergencemode::normal) {
    const double meanfo = s.sumfobs / m.mtotalf;
    const double meanfc = sumfc / m.mtotalf;
    double sxy = 0.0, syy = 0.0;
    for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
      const ReflectionEntry& r = m.memrefl[static_cast<size_t>(j)];
      const double dc = r.curramp - meanfc;
      sxy += (r.obsamp - meanfo) * dc;
      syy += dc * dc;
    }
    const double denom = std::sqrt(s.sumfobsdev * syy);
    s.correlation = denom > 0.0 ? static_cast<float>(100.0 * sxy / denom) : 0.0f;
  }

  const size_t slot = ringslot(s.cycle - c.testconvrefcycle);
  m.cnt1 = static_cast<int>(slot);
  c.cycmem[slot] = {m.rf, f000.curramp, relativepeakiness(), s.correlation};
}

void percycleoutput(RunState& s) {
  auto& m = qx_module;
  const bool report = reportcycle(s.cycle);
  std::string score;
  if (s.polishing == 0) {
    if (m.fom > 1.0e-5f)
      score = fortranformat("('   Score:',f7.2)", {m.fom});
    else if (s.deltasearch == 0)
      score = "   Score:    ---";
  }
  std::string sym;
  if (qx_convergence.convergencemode == convergencemode::symmetry)
    sym = fortranformat("(a,f6.2)", {"  Sym:", m.currhoprops.symm});
  s.cycleline = fortranformat("(i5,a,f7.3,a,f10.2,a,f6.2,a,a)",
                              {s.cycle, "  R:", 100.0f * m.rf, "  Charge: ",
                               m.memrefl[static_cast<size_t>(m.mstartf)].curra, "   Peaks:", peakiness(),
                               trimright(sym), trimright(score)});
  const std::string_view line = trimright(s.cycleline);
  const bool keep = report && s.deltasearch == 0;
  if (m.terminal != 0) {
    // the line stays open and the next cycle writes over it
    std::cout << line << '\r';
    if (keep) std::cout << '\n';
    s.lineended = keep ? 1 : 0;
  }
  if (keep || m.expandedlog != 0 || (s.polishing != 0 && s.cycle == m.maxcycles)) logline(line);
  plivc();
}

void checkdelta(RunState& s, int& restart) {
  auto& m = qx_module;
  // the total charge of the flipped map: its F(000), or for the connectivity
  // scheme the total of the flip that its step weighed
  const float f =
      s.method.starts_with(perform::workcode) ? s.flippedtotal : m.memrefl[static_cast<size_t>(m.mstartf)].curra;
  const float flipped = s.flippedcharge;
  // No charge below delta gives no ratio: delta lies below every voxel
  // that counts and has to grow. A ratio beyond single precision (over a
  // tiny flipped charge) is taken in double, a number too large for its
  // field rather than an infinity.
  const bool noflip = flipped == 0.0f;
  const float single = noflip ? 0.0f : f / flipped;
  const double ratio = std::isfinite(single) ? single : static_cast<double>(f) / flipped;
  auto ratioline = [ratio](std::string_view end) {
    return fortranformat("(a,f8.3,a)", {"Total/flipped ratio = ", ratio, "." + std::string(end)});
  };
  const std::string head = noflip ? std::string("No charge was flipped.") : ratioline("");
  restart = 0;
  if (!noflip && f <= flipped && f >= 0.8f * flipped) {
    deltamessage(head, "Criterion for delta fulfilled, continuing iteration.");
    s.deltasearch = 0;
    return;
  }
  if (s.deltarestarts >= maxdeltarestarts) {
    deltamessage(head, fortranformat("(a,i4,a)", {"Delta search ended after", maxdeltarestarts,
                                                   " restarts; continuing with the current delta."}));
    s.deltasearch = 0;
    return;
  }
  const bool increase = noflip || f > flipped;
  // A fraction that is not positive grows by no factor: the search takes
  // its first fraction again. (A delta that is not positive becomes the
  // estimate at the new start.)
  if (m.deltatype == DeltaType::fraction)
    s.reldelta = increase && s.reldelta <= 0.0f ? firstreldelta : s.reldelta * (increase ? 1.01f : 0.99f);
  else if (m.deltatype == DeltaType::sigma)
    s.sigmafactor *= increase ? 1.07f : 0.9f;  // delta follows the deviation of rho
  else
    m.flipdelta *= increase ? 1.07f : 0.9f;
  const std::string_view change = increase ? " Increasing delta." : " Decreasing delta.";
  const std::string line = noflip ? head + std::string(change) : ratioline(change);
  logline(line);
  logline("");
  if (m.terminal != 0) std::cout << '\n' << line << "\n\n";
  ++s.deltarestarts;
  restart = 1;
}

}  // namespace qx
