#include "engine/run_end.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/resample.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "engine/convergence_test.h"
#include "engine/cycle_statistics.h"
#include "engine/density_modification.h"
#include "engine/gdm_cycle.h"
#include "engine/weak_codes.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

void runsummary() {
  auto& m = qx_module;
  m.currhoprops.run = m.repeats;
  m.currhoprops.rvalue = 100.0f * m.rf;
  m.currhoprops.peaks = peakiness();
}

// Why a run whose delta lay outside its density is no solution, and what
// to do about it.
void deltaoutsidelines(DeltaPlace place) {
  const std::string cause = place == DeltaPlace::above
                                ? "Delta lies above the whole density: every voxel counts as weak."
                                : "Delta lies below the whole density: no voxel counts as weak.";
  // (a job that searched its delta may have been given another one by the
  // command file, or ended a search that found none)
  const std::string advice = qx_module.inautodelta != 0
                                 ? "No structure can be found with such a delta."
                                 : "No structure can be found with such a delta; try delta auto.";
  logline(cause);
  logline(advice);
  if (qx_module.terminal != 0) std::cout << cause << '\n' << advice << '\n';
}

// The verdict of the main iteration. A run that ends with its delta
// outside the density met the amplitudes, or lost them, by construction:
// whatever its R value it has not converged. Nor has a run whose figure of
// convergence met its limit once and no longer does at its end.
void verdict(const RunState& s) {
  auto& m = qx_module;
  const bool screen = m.terminal != 0;
  const bool owndelta = m.inautodelta == 0 && !s.deltacommanded;
  m.deltaoutside = s.deltaplace == DeltaPlace::inside ? 0 : owndelta ? 1 : 2;
  const bool lost = s.cycle < m.maxcycles && m.deltaoutside == 0 && !convergenceholds();
  logline("");
  if (m.userbreak != 0) {
    const std::string line =
        fortranformat("(a,i6,a)", {"Calculation was interrupted by user after", s.cycle, " cycles."});
    logline(line);
    if (screen) std::cout << '\n' << line << '\n';
  } else if (s.cycle >= m.maxcycles || m.deltaoutside != 0 || lost) {
    const std::string line = fortranformat("(a,i6,a)", {"Calculation is finished. No convergence was detected after",
                                                        std::min(s.cycle, m.maxcycles), " cycles."});
    logline(line);
    if (screen) std::cout << '\n' << line << '\n';
    if (lost) {
      const std::string why = "The limit of convergencemode " +
                              std::string(trimright(qx_convergence.convergencemode)) + ", met in cycle " +
                              std::to_string(qx_convergence.goodconvcyc) + ", is no longer met in the last cycle.";
      logline(why);
      if (screen) std::cout << why << '\n';
    }
  } else {
    const std::string line =
        fortranformat("(a,i6,a)", {"Calculation successfully converged after", s.cycle, " cycles."});
    logline(line);
    m.converged = 1;
    ++m.nconverged;
    if (screen) std::cout << '\n' << line << "\n\n";
  }
  if (m.deltaoutside != 0) deltaoutsidelines(s.deltaplace);
}

void startpolishing(RunState& s) {
  auto& m = qx_module;
  const std::string line = fortranformat("(i6,a)", {m.polishcycles, " cycles of noise suppression follow:"});
  reportline(line);
  s.polishing = 1;
  // The delta search belongs to the main iteration: a run that ends before
  // the search has judged its delta polishes with the delta in force, from
  // its own density, instead of starting again from a random map.
  s.deltasearch = 0;
  if (!m.nvoxfine.empty() && m.nvoxfine != m.nvox) {
    changegrid(m.nvoxfine);
    markindependent(s);
    // the reference peakiness scaled to the voxels of the new grid
    double s3 = 0.0;
    for (const float r : m.rho) s3 += static_cast<double>(r) * r * r;
    m.refskewrho =
        referencepeakiness(static_cast<float>(s3 / static_cast<double>(m.nvoxtot)) * m.refskewrho / m.skewrho);
  }
  s.hmstart = s.smstart = 1000000000;
  setmethod(s, perform::lde);
  s.cycle = 0;
  m.maxcycles = m.polishcycles;
  qx_convergence.convergencemode = convergencemode::never;
  startconvergence();
  clearweakcodes();
}

}  // namespace

bool polishes() {
  const auto& m = qx_module;
  return m.polish != 0 && m.polishcycles > 0;
}

bool endofrun(RunState& s) {
  auto& m = qx_module;
  memrefl2sf();
  sf2refl();
  runsummary();
  if (s.polishing != 0) {
    if (m.terminal != 0) std::cout << '\n';
  } else {
    verdict(s);
    // the cycles up to convergence; a run stopped before stabicyc cycles
    // adds nothing rather than taking cycles of earlier runs away, and a run
    // whose delta lay outside its density did no charge flipping to count
    if (m.deltaoutside == 0) m.totalcycles += std::max(0, s.cycle - qx_convergence.stabicyc);
    logline("Last iteration record:");
    logline(trimright(s.cycleline));
    logline("");
    if (polishes()) {
      startpolishing(s);
      return true;
    }
  }
  if (m.analpeaks != 0) analysepeaks();
  return false;
}

}  // namespace qx
