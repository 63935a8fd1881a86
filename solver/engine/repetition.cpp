#include "engine/repetition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "data/resample.h"
#include "data/weak_reflections.h"
#include "data/wilson_plot.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/state/qx_module.h"
#include "engine/confidence_interval.h"
#include "engine/engine_services.h"
#include "symmetry/generators.h"
#include "symmetry/symmetry_tools.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// A message line followed by its empty line, in the log and on the screen.
void message(const std::string& text) {
  reportline(text);
  reportline("");
}

// rho added to the running sum. The sum lies on the fine division unless
// the alignment with it has moved it; a density on another division is
// resampled onto it first.
void addtosum() {
  auto& m = qx_module;
  if (m.nvoxsum.empty()) m.nvoxsum = m.nvoxfine;
  FftArray resampled;
  std::span<const float> density = m.rho;
  if (m.nvoxsum != m.nvox) {
    resampled.assign(m.rho.begin(), m.rho.end());
    resampledensity(m.nvox, m.nvoxsum, resampled);
    density = resampled;
  }
  if (m.sumrho.size() != density.size())
    stopprogram("Error, the summed density does not fit its voxel division. Internal error of the program.");
  for (size_t v = 0; v < density.size(); ++v) m.sumrho[v] += density[v];
  ++m.nsummed;
  message(fortranformat("(a,i4)", {"Current density added to the averaged density. Number of averaged densities:",
                                   m.nsummed}));
}

void summing() {
  const auto& m = qx_module;
  if (m.wantsumrho != SumMode::all && (m.wantsumrho != SumMode::converged || m.converged == 0)) return;
  if (m.deltaoutside != 0)
    message("The delta of the run lay outside its density: its density is not added to the averaged density.");
  else
    addtosum();
}

// The intensity repartition of the last run changed the observed
// amplitudes of the working list; they are rebuilt from refl.
void restoreobservedamplitudes() {
  auto& m = qx_module;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    ReflectionEntry& e = m.memrefl.at(static_cast<size_t>(j));
    const int r = m.memrefl2refl.at(static_cast<size_t>(j));
    if (e.code == ReflectionCode::missing || r < 0) {
      e.obsamp = 0.0f;
      continue;
    }
    const ReflectionEntry& in = m.refl.at(static_cast<size_t>(r));
    if (m.normalizerefl == Normalization::wilson)
      e.obsamp = normalize(in.indices, in.obsamp, m.biso);
    else if (m.normalizerefl == Normalization::atoms)
      e.obsamp = normalize(in.indices, in.obsamp, 0.0f);
    else
      e.obsamp = in.obsamp * bfactor(e.indices, m.biso);
  }
}

// The previous run may have adopted a derived group; the next starts from
// the group of the input.
void restoreinputgroup() {
  auto& m = qx_module;
  m.nsym = m.nsymorig;
  m.nsymprim = m.nsymprimorig;
  m.ncenter = m.ncenterorig;
  allocatesg(m.smop, m.sdim, m.nsymprim * m.ncenter + m.ntestsym + 1);
  copysg(m.smoporig, m.smop);
  m.center = m.centerorig;
  findgenerators();
}

}  // namespace

void writerunsummary() {
  const auto& m = qx_module;
  const bool screen = m.terminal != 0;
  screenline(fortranformat("(a,i3,a)", {"Last run from", m.repeats, " completed."}));
  screenline("");
  logline("Summary of all runs:");
  screenline("Summary of all runs:");
  const float rate = 100.0f * static_cast<float>(m.nconverged) / static_cast<float>(std::max(m.repeats, 1));
  logline(fortranformat("(a,i7)", {"Number of attempts          :", m.repeats}));
  logline(fortranformat("(a,i7)", {"Maximum cycles              :", m.inmaxcycles}));
  logline(fortranformat("(a,i7)", {"Number of successes         :", m.nconverged}));
  logline(fortranformat("(a,f7.1)", {"Success rate [%]            :", rate}));
  screenline(fortranformat("(a,i7)", {"Number of attempts               :", m.repeats}));
  screenline(fortranformat("(a,i7)", {"Maximum cycles                   :", m.inmaxcycles}));
  screenline(fortranformat("(a,i7)", {"Number of successes              :", m.nconverged}));
  screenline(fortranformat("(a,f7.1)", {"Success rate (SR) [%]            :", rate}));
  if (m.nconverged >= 1) {
    const float beta = static_cast<float>(m.totalcycles) / static_cast<float>(m.nconverged);
    float lo = 0.0f;
    float hi = 0.0f;
    betaconfidence(beta, m.nconverged, 0.05f, lo, hi);
    const auto cycles = static_cast<float>(m.inmaxcycles);
    reportline(fortranformat("(a,i7)", {"Mean cycles per convergence(beta):", std::lround(beta)}));
    reportline(fortranformat("(a,i7,a,i7)",
                             {"95% confidence interval for beta :", std::lround(lo), " - ", std::lround(hi)}));
    reportline(fortranformat("(a,f5.2,a,f5.2)", {"95% confidence interval for SR   :", 1.0f - std::exp(-cycles / hi),
                                                 " - ", 1.0f - std::exp(-cycles / lo)}));
  } else {
    reportline(fortranformat("(a,i7,a)", {"Average cycles per solution :", int64_t{m.inmaxcycles} + 1, " or more."}));
  }
  if (screen) screenline("");
}

bool repeatcf() {
  auto& m = qx_module;
  bool more = false;
  if (m.repeatmode == repeatmode::never) return false;
  if (m.userbreak != 0) {
    message("Calculation interrupted by user.");
    m.writestats = true;
  } else if (m.repeatmode == repeatmode::always) {
    summing();
    message("RepeatMode always: Repeating the calculation.");
    more = true;
  } else if (m.repeatmode == repeatmode::nosuccess) {
    // the job's own delta outside the density leaves every run without a
    // solution: repeating would never end (a searched delta, or one that the
    // command file gave this run, is not the next run's)
    if (m.deltaoutside == 1) {
      message("RepeatMode nosuccess: no run can succeed with a delta outside the density. Not repeating the "
              "calculation.");
    } else if (m.converged == 0) {
      message("RepeatMode nosuccess and no convergence detected: Repeating the calculation.");
      more = true;
    }
  } else if (m.repeatmode == repeatmode::number) {
    summing();
    if (m.repeats >= m.repeatattempts) {
      // the screen gets the line at the head of the summary
      logline(fortranformat("(a,i3,a)", {"Last run from", m.repeatattempts, " completed."}));
      logline("");
      m.writestats = true;
    } else {
      message(fortranformat("(a,i3,a,i3,a)",
                            {"Run number", m.repeats, ". Still", m.repeatattempts - m.repeats, " to go."}));
      more = true;
    }
  }
  if (m.writestats) writerunsummary();
  if (more && m.ngroups >= 1 && m.hmclasses >= 1) restoreobservedamplitudes();
  if (m.derivesym == derivesym::use) restoreinputgroup();
  if (m.weakratio > 0.0f) getweakrefl();
  return more;
}

}  // namespace qx
