/*
 * Builds the starting phases and density of a charge-flipping run. cfinit first records the sum
 * and spread of the observed amplitudes in the RunState. It then fills memrefl and sf either from
 * phases (known input phases, a code word through phasesfromcode, or random ones through
 * randomphases) or from the model density with phase errors. Finally it transforms sf to rho and
 * writes the current entries back into sf. Every phase writer goes through setentry, which keeps
 * the current A, B of an entry and its two sf slots in step. randomphases needs the mate list of
 * the run filled beforehand.
 */
#include "engine/start_map.h"

#include <algorithm>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "data/atomic_model.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/random_structure.h"
#include "data/resample.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/services/viewer_link.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"
#include "engine/density_modification.h"
#include "engine/gdm_cycle.h"
#include "symmetry/numeric.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// Tolerance of the near-zero tests of the model factor, the model amplitudes and flipdelta.
constexpr float eps = 1.0e-5f;
constexpr double twopi = 2.0 * std::numbers::pi;

// sf holds interleaved pairs: position indexes the real part and position + 1 the imaginary part
// of the same complex value.
void setentry(ReflectionEntry& r, float a, float b) {
  auto& m = qx_module;
  r.curra = a;
  r.currb = b;
  m.sf[static_cast<size_t>(r.position)] = a;
  m.sf[static_cast<size_t>(r.position) + 1] = b;
}

// Random phases for the entries that need one. A dependent entry of the
// plane h_1 = 0 takes the conjugate of its Friedel mate, so one phase is
// drawn per pair and the start is a real density whatever the grid order.
template <class Needs>
void randomphases(const RunState& s, Needs needs) {
  auto& m = qx_module;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    // First pass: only entries without a mate draw a phase, and the modulus stays obsamp; for
    // example, obsamp 10 with phi = pi/2 gives about (0, 10).
    if (s.mate[static_cast<size_t>(j)] >= 0 || !needs(r)) continue;
    const double phi = twopi * my_rand();
    r.inputa = static_cast<float>(r.obsamp * std::cos(phi));
    r.inputb = static_cast<float>(r.obsamp * std::sin(phi));
    setentry(r, r.inputa, r.inputb);
  }
  // Second pass, after every unpaired entry is set: each dependent entry copies the conjugate of
  // its mate's current value, so this loop must come second.
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const int k = s.mate[static_cast<size_t>(j)];
    auto& r = m.memrefl[static_cast<size_t>(j)];
    if (k < 0 || !needs(r)) continue;
    const auto& mate = m.memrefl[static_cast<size_t>(k)];
    r.inputa = mate.curra;
    r.inputb = -mate.currb;
    setentry(r, r.inputa, r.inputb);
  }
}

void startfromphases(const RunState& s) {
  auto& m = qx_module;
  ReflectionEntry& f000 = m.memrefl[static_cast<size_t>(m.mstartf)];
  // F(000) is real in both cases: zero, or its input real part when fixf0 is set.
  if (m.fixf0 == 0) {
    f000.inputa = f000.inputb = 0.0f;
    setentry(f000, 0.0f, 0.0f);
  } else {
    setentry(f000, f000.inputa, 0.0f);
  }
  // A code word sets its own phases and random ones for the rest, so the known-phase loop is not
  // needed.
  if (m.usephases == usephases::code) {
    phasesfromcode(s, m.codeword);
    return;
  }
  const bool known = m.usephases != usephases::no;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    if (known && r.code == ReflectionCode::knownphase) setentry(r, r.inputa, r.inputb);
  }
  // Entries with a known phase keep it; every other entry, and every entry when usephases is no,
  // gets a random phase.
  randomphases(s, [known](const ReflectionEntry& r) { return !(known && r.code == ReflectionCode::knownphase); });
}

void startfrommodel() {
  auto& m = qx_module;
  // The model is resampled once to the run's grid, and nvoxmodel is updated so that later runs on
  // the same grid skip this step.
  if (m.nvoxmodel != m.nvox) {
    resampledensity(m.nvoxmodel, m.nvox, m.modelrho);
    m.nvoxmodel = m.nvox;
  }
  std::copy(m.modelrho.begin(), m.modelrho.end(), m.rho.begin());
  fft(m.rho2sf);
  sf2memrefl();
  if (m.modelrepart != 0) repartitionintensities(1);
  // sf is cleared before setentry refills it entry by entry, so positions without an entry stay
  // zero.
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  double dist = 0.0, sumfc2 = 0.0, vr = 1.0;
  const float f = m.randmodelfactor;
  const float af = std::fabs(f);
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    double phi = phase(r.curra, r.currb);
    // For f >= 0 each phase, F(000) included, moves by a uniform error of up to f turns either
    // way; for example, f = 0.1 allows ±0.2 pi. For negative f, entries with no model amplitude
    // get a fully random phase.
    if (f >= -eps) {
      phi += (2.0 * my_rand() - 1.0) * twopi * f;
    } else if (r.curramp <= eps) {
      phi = (2.0 * my_rand() - 1.0) * twopi;
    } else {
      // a phase error that grows as the model amplitude falls
      const double t = af * gaussdev();
      phi += twopi * af / r.curramp + twopi * t / r.curramp;
      // dist and sumfc2 only feed the terminal report of the negative mode; vr shrinks by a factor
      // below 1 for each entry whose model amplitude exceeds 4.13 |f|, and its inverse is printed.
      dist += std::min((r.curramp - t) * (r.curramp - t), t * t);
      sumfc2 += static_cast<double>(r.curramp) * r.curramp;
      if (r.curramp > 4.13f * af) vr *= 4.13 * af / r.curramp;
    }
    setentry(r, static_cast<float>(r.obsamp * std::cos(phi)), static_cast<float>(r.obsamp * std::sin(phi)));
  }
  if (f < 0.0f && m.terminal != 0) {
    std::cout << " Distance from the model: " << std::sqrt(dist) << "  " << std::sqrt(sumfc2) << '\n';
    std::cout << " Volume ratio: " << 1.0 / vr << '\n';
  }
}

// Reports delta in the form of deltatype: a percentage of voxels (refreshed by getreldelta first),
// or flipdelta together with its ratio to estdelta, the ratio leading for the sigma type.
void reportdelta(const RunState& s) {
  auto& m = qx_module;
  std::string line;
  if (m.deltatype == DeltaType::fraction) {
    getreldelta(s.reldelta);
    line = fortranformat("(a,f6.3,a1)", {"Current delta = ", s.reldelta * 100.0f, "%"});
  } else if (m.deltatype == DeltaType::sigma) {
    line = fortranformat("(a,f10.5,a,f10.5,a)",
                         {"Current k_ed = ", m.flipdelta / s.estdelta, "  (absolute delta =", m.flipdelta, ")"});
  } else {
    line = fortranformat("(a,f10.5,a,f10.5,a)",
                         {"Current delta = ", m.flipdelta, "  (k_ed =", m.flipdelta / s.estdelta, ")"});
  }
  reportline(line);
}

}  // namespace

void cfinit(RunState& s) {
  auto& m = qx_module;
  m.converged = 0;
  m.currhoprops.symm = 100.0f;
  m.refskewrho = 1.0f;
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);

  double sum = 0.0;
  for (int j = m.mstartf; j <= m.mendf; ++j) sum += m.memrefl[static_cast<size_t>(j)].obsamp;
  // The mean divides by mtotalf; for example, amplitudes 2, 4, 6 with mtotalf 3 give mean 4 and
  // dev 8.
  const double mean = sum / m.mtotalf;
  double dev = 0.0;
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const double d = m.memrefl[static_cast<size_t>(j)].obsamp - mean;
    dev += d * d;
  }
  s.sumfobs = sum;
  s.sumfobsdev = dev;

  if (m.modelrhotype == rhotype::none)
    startfromphases(s);
  else
    startfrommodel();

  // rho is the starting density; sf is then rewritten from memrefl.
  fft(m.sf2rho);
  memrefl2sf();

  // The workcode methods reset the skeleton to one entry per voxel before measuring the
  // connectivity of the start.
  if (m.inperform.starts_with(perform::workcode)) {
    m.skelet.assign(static_cast<size_t>(m.nvoxtot), 0);
    float connectivity = 0.0f, sigma = 0.0f;
    calculateconnectivity(connectivity, sigma);
    std::cout << " Connectivity of the starting map: " << connectivity << std::endl;
    // the pause to look at the start of the scheme; only a user at a
    // terminal can answer it
    if (isatty(STDIN_FILENO) != 0) {
      std::string line;
      std::getline(std::cin, line);
    }
  }

  // A delta search with no delta yet (below eps) starts from the delta estimated from the
  // amplitudes.
  if (s.deltasearch != 0 && m.flipdelta < eps) m.flipdelta = s.estdelta;
  reportdelta(s);
  // Neutron data turn the delta search off, but only after the start has been reported.
  if (m.neutrons != 0) s.deltasearch = 0;
  if (m.viewprogress != ProgressViewer::none) {
    writeforviewer();
    // The viewer is launched only while viewerrunning is unset, so later runs of the job only
    // write their map for it.
    if (m.viewerrunning == 0) {
      runviewer();
      m.viewerrunning = 1;
    }
  }
}

void phasesfromcode(const RunState& s, std::string_view codeword) {
  auto& m = qx_module;
  constexpr float unset = 1.0e20f;
  // 1e20 marks an entry as unset; the tests against 1e19 leave a margin below the marker.
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) m.memrefl[static_cast<size_t>(j)].curra = unset;
  const std::string_view word = trimright(codeword);
  const auto sdim = static_cast<size_t>(m.sdim);
  std::vector<int> h(sdim), mate(sdim);
  // Each equivalent h R carries phi(h) + 2 pi h.t, as in the expansion of
  // the working set; its Friedel mate the negative phase.
  auto setat = [&](std::span<const int> hk, double phi, int sign) {
    const SfLocation at = arraylocationsf(hk);
    // entryat is indexed by complex position, hence position / 2; an index at or below mstartf
    // (F(000), or -1 for none) is skipped.
    const int e = s.entryat[static_cast<size_t>(at.position / 2)];
    if (e <= m.mstartf) return;
    auto& r = m.memrefl[static_cast<size_t>(e)];
    r.curra = static_cast<float>(r.obsamp * std::cos(phi));
    r.currb = static_cast<float>(sign * at.friedel * r.obsamp * std::sin(phi));
  };
  // Character j belongs to refl entry startf + j; '0' gives phase pi, any other character 0.
  for (size_t j = 0; j < word.size(); ++j) {
    const auto& refl = m.refl[static_cast<size_t>(m.startf) + j];
    const double phi0 = word[j] == '0' ? std::numbers::pi : 0.0;
    for (int k = 0; k < m.nsymprim; ++k) {
      const SymOp& op = m.smop[static_cast<size_t>(k)];
      double ht = 0.0;
      for (size_t c = 0; c < sdim; ++c) {
        int v = 0;
        // h R is taken as a row vector times the matrix, while ht uses the untransformed indices;
        // for example, h = (1,0,0) with t = (1/2,0,0) adds pi.
        for (size_t i = 0; i < sdim; ++i) v += refl.indices[i] * op.r[c * sdim + i];
        h[c] = v;
        mate[c] = -v;
        ht += static_cast<double>(refl.indices[c]) * op.t[c];
      }
      const double phi = phi0 + twopi * ht;
      setat(h, phi, 1);
      setat(mate, phi, -1);
    }
  }
  // Set entries go into sf before randomphases runs, whose mates copy the conjugate of curra,
  // currb.
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    if (r.curra < 1.0e19f) setentry(r, r.curra, r.currb);
  }
  randomphases(s, [](const ReflectionEntry& r) { return r.curra > 1.0e19f; });
}

// After this, modelrho is on the grid of the run and nvoxmodel equals nvox, so startfrommodel
// needs no resampling.
void generaterandommodel() {
  auto& m = qx_module;
  randomstructure(0);
  qx_composition.strsymmetry = 0;  // the atoms fill the cell without symmetry
  sffromstructure();
  fft(m.sf2rho);
  // the model on the grid of the run
  m.modelrho.assign(m.rho.begin(), m.rho.end());
  m.nvoxmodel = m.nvox;
}

float gaussdev() {
  float x, y, r2;
  // Pairs are drawn until they fall strictly inside the unit disc and off the origin, so the
  // logarithm is finite and negative; only the x deviate is returned.
  do {
    x = 2.0f * my_rand() - 1.0f;
    y = 2.0f * my_rand() - 1.0f;
    r2 = x * x + y * y;
  } while (!(r2 > 0.0f && r2 < 1.0f));
  return x * std::sqrt(-2.0f * std::log(r2) / r2);
}

}  // namespace qx
