// One charge-flipping run: set-up, starting map, the cycle with its
// statistics, convergence test and periodic steps, and the end of the run.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include "data/fft_plans.h"
#include "data/grids.h"
#include "data/resample.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/services/os_services.h"
#include "driver/services/viewer_link.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "engine/convergence_test.h"
#include "engine/cycle_statistics.h"
#include "engine/density_modification.h"
#include "engine/engine_services.h"
#include "engine/gdm_cycle.h"
#include "engine/histogram_exchange.h"
#include "engine/run_commands.h"
#include "engine/run_end.h"
#include "engine/run_state.h"
#include "engine/start_map.h"
#include "engine/weak_codes.h"
#include "symmetry/numeric.h"
#include "symsearch/origin_location.h"
#include "symsearch/origin_shift.h"
#include "symsearch/search_report.h"

namespace qx {

namespace {

// The next code word of the file; blank lines are skipped, and the file is
// read again from its start when it is used up.
void nextcodeword() {
  auto& m = qx_module;
  std::string line;
  for (int pass = 0; pass < 2; ++pass) {
    while (std::getline(m.codewordunit, line)) {
      if (!trimright(line).empty()) {
        m.codeword = line;
        if (m.ncodewords > 0 && m.repeats % m.ncodewords == 0) {
          m.codewordunit.clear();
          m.codewordunit.seekg(0);
        }
        return;
      }
    }
    m.codewordunit.clear();
    m.codewordunit.seekg(0);
  }
  stopprogram("Error: the codeword file " + m.codewordfile + " contains no codeword.");
}

void runsetup(RunState& s) {
  auto& m = qx_module;
  auto& c = qx_convergence;
  if (!m.nvoxiter.empty() && m.nvoxiter != m.nvox) changegrid(m.nvoxiter);
  if (m.modelrhotype == rhotype::random) generaterandommodel();
  m.flipdelta = m.inautodelta != 0 ? 0.0f : m.cfindelta;
  s.reldelta = m.deltatype != DeltaType::fraction ? 0.0f : (m.inautodelta != 0 ? firstreldelta : m.cfindelta);
  s.sigmafactor = m.deltatype == DeltaType::sigma ? m.cfindelta : 0.0f;
  s.deltasearch = m.inautodelta;
  s.method = m.inperform;
  m.maxcycles = m.inmaxcycles;
  s.hmstart = m.inhmstartc;
  s.hmstep = m.inhmstepc;
  s.smstart = m.insmstartc;
  s.smstep = m.insmstepc;
  c.convergencemode = m.inconvergencemode;
  m.weakrefl = m.saveweakrefl;
  m.gdmpar = m.ingdmpar;
  m.clearedcharge = 0.0f;

  // the work densities follow the grid of the run
  fitworkdensities();
  markindependent(s);

  framedlabel(1, "Iteration");
  double sumf2 = 0.0;
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    if (s.indep[static_cast<size_t>(j)] != 0) sumf2 += static_cast<double>(r.obsamp) * r.obsamp;
  }
  s.estdelta = static_cast<float>(std::sqrt(2.0 * sumf2) / m.cell.back());
  if (m.deltatype == DeltaType::sigma) m.flipdelta *= s.estdelta;

  if (m.autors != 0)
    m.randomseed = getseedfromtime();
  else
    // wraps around rather than overflowing for a seed near the largest integer
    m.randomseed = static_cast<int>(static_cast<uint32_t>(m.randomseed) + static_cast<uint32_t>(m.repeats - 1));
  my_srand(m.randomseed);

  if (m.usephases == usephases::code) {
    nextcodeword();
    const size_t nrefl = static_cast<size_t>(m.endf - m.startf + 1);
    if (trimright(m.codeword).size() > nrefl)
      stopprogram("Error: the codeword \"" + std::string(trimright(m.codeword)) +
                  "\" is longer than the list of reflections.");
  }

  const std::string deltaline = fortranformat("(a,f8.4)", {"Estimated delta:", s.estdelta});
  logline(deltaline);
  logline(fortranformat("(a,i10)", {"Random seed:    ", m.randomseed}));
  const std::string codeline = "Codeword: " + std::string(trimright(m.codeword));
  if (m.usephases == usephases::code) logline(codeline);
  logline("");
  if (m.terminal != 0) {
    std::cout << "\nStarting iteration:\n\n" << deltaline << '\n'
              << fortranformat("(a,i10)", {"Random seed:", m.randomseed}) << '\n';
    if (m.usephases == usephases::code) std::cout << codeline << '\n';
    std::cout << '\n';
  }
  // Low-density elimination, and a scheme whose real-space steps only zero
  // the weak voxels, flip no charge to weigh: they take the estimate.
  if (!runflips(s) && s.deltasearch != 0) {
    s.deltasearch = 0;
    m.flipdelta = s.estdelta;
  }
  if (s.deltasearch != 0 && m.neutrons == 0) reportline("Searching for a proper delta:");
}

void startrun(RunState& s) {
  cfinit(s);
  startconvergence();
  s.cycle = 0;
  s.deltaplace = DeltaPlace::inside;
}

// The origin search of the group's generators, with the search switched on
// for the call whatever the job asked.
void locatesymmetry(int average, int report) {
  auto& m = qx_module;
  const int keep = m.searchsym;
  m.searchsym = 1;
  locatesymmetrypatt(groupgenerators, average, report);
  m.searchsym = keep;
}

// The convergence test, outside polishing and until convergence is found;
// in mode "symmetry" it judges the symmetry agreement, measured on every
// 20th cycle up to 99 and every 100th from then on.
void convergencestep(RunState& s) {
  auto& m = qx_module;
  auto& c = qx_convergence;
  if (s.polishing != 0) return;
  // A cycle that starts from a density that lies wholly on one side of
  // delta meets the amplitudes (or loses them) whatever the structure: it
  // counts toward no convergence, and the test starts afresh after it, with
  // the histories of mode normal and without a convergence found before it
  // (a step at the edge of the density, as on the way there, does nearly
  // the same). Outside the delta search the run ends.
  if (s.deltaplace != DeltaPlace::inside) {
    startconvergence(s.cycle + 1);
    return;
  }
  if (trimright(c.convergencemode) == convergencemode::never || c.goodconvcyc <= m.maxcycles) return;
  if (trimright(c.convergencemode) == convergencemode::symmetry &&
      (s.cycle <= 99 ? s.cycle % 20 == 0 : s.cycle % 100 == 0)) {
    locatesymmetry(agreementonly, silent);
    // the search leaves its correlation maps in rho
    memrefl2sf();
    fft(m.sf2rho);
  }
  testconvergence(s.cycle, qx_module.fom);
}

// Symmetry matching: the density averaged over the images of the group's
// generators at the located origin, then the observed amplitudes put back.
void symmetrymatch(const RunState& s) {
  const auto& m = qx_module;
  if (s.lineended == 0) {
    if (m.terminal != 0) std::cout << '\n';
    logline("");
  }
  locatesymmetry(averagevectors, oneline);
  if (m.smrepart == 0)
    resetamplitudes();
  else
    repartitionintensities(1);
}

// The cycle limit ends a run once reached; a limit of 0, or one that the
// command file lowers below the current cycle, ends it at once instead of
// never. The main iteration also ends stabicyc cycles after convergence, and
// at once when its delta lies outside the density while no search can move
// it (the iteration could only stand still or run away); the polishing
// cycles count from 1 again and run their own number.
bool goon(const RunState& s) {
  const auto& m = qx_module;
  const auto& c = qx_convergence;
  const bool settled = s.polishing == 0 && s.cycle - c.goodconvcyc >= c.stabicyc;
  const bool outside = s.polishing == 0 && s.deltasearch == 0 && s.deltaplace != DeltaPlace::inside;
  return m.userbreak == 0 && s.cycle < m.maxcycles && !settled && !outside;
}

void presentationwait(const RunState& s) {
  const auto& m = qx_module;
  for (int k = 0; k < m.presmodenr; ++k) {
    if (s.cycle <= m.presmodelimits[static_cast<size_t>(k)]) {
      wait(m.presmodetimes[static_cast<size_t>(k)]);
      return;
    }
  }
}

}  // namespace

void markindependent(RunState& s) {
  const auto& m = qx_module;
  const auto n = static_cast<size_t>(m.mtotalf);
  s.indep.assign(n, 1);
  s.mate.assign(n, -1);
  s.entryat.assign(static_cast<size_t>(m.nvoxtotsf), -1);
  for (int j = m.mstartf; j <= m.mendf; ++j)
    s.entryat[static_cast<size_t>(m.memrefl[static_cast<size_t>(j)].position / 2)] = j;
  std::vector<int> mate(static_cast<size_t>(m.sdim));
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    if (indepsfpos(r.indices, r.position)) continue;
    s.indep[static_cast<size_t>(j)] = 0;
    for (size_t c = 0; c < mate.size(); ++c) mate[c] = -r.indices[c];
    s.mate[static_cast<size_t>(j)] = s.entryat[static_cast<size_t>(arraylocationsf(mate).position / 2)];
  }
}

void chargeflipping() {
  const auto& m = qx_module;
  RunState s;
  runsetup(s);
  startrun(s);
  for (;;) {
    ++s.cycle;
    weakcodesofcycle(s);
    gdmcycle(s);
    rhoandsfstats(s);
    convergencestep(s);
    percycleoutput(s);
    if (s.deltasearch != 0 && s.cycle == 10) {
      int restart = 0;
      checkdelta(s, restart);
      if (restart != 0) {
        startrun(s);
        continue;
      }
    }
    if (m.hmclasses > 0 && timeforaction(s.cycle, s.hmstart, s.hmstep)) {
      histogrammatch(s.lineended);
      if (m.hmrepart == 0)
        resetamplitudes();
      else
        repartitionintensities(1);
      if (m.hmwait != 0) hmexchange();
    }
    if (m.symmatch != 0 && timeforaction(s.cycle, s.smstart, s.smstep)) symmetrymatch(s);
    if (m.envrhotype != rhotype::none && timeforaction(s.cycle, m.envstartc, m.envstepc)) envelope(s.lineended);
    if (m.viewprogress != ProgressViewer::none && timeforaction(s.cycle, m.viewprogressperiod, m.viewprogressperiod))
      writeforviewer();
    modifyparameters(s);
    presentationwait(s);
    // at its end a run either stops or goes on into its polishing cycles
    if (!goon(s) && !endofrun(s)) break;
  }
}

}  // namespace qx
