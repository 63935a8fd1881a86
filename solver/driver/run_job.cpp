#include "driver/run_job.h"

#include <algorithm>

#include "data/density_files.h"
#include "data/fft_plans.h"
#include "data/fips.h"
#include "data/fourier_mode.h"
#include "data/grids.h"
#include "data/histograms.h"
#include "data/merge_equivalents.h"
#include "data/other_densities.h"
#include "data/random_structure.h"
#include "data/resample.h"
#include "data/weak_reflections.h"
#include "data/working_scale.h"
#include "data/working_set.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/reflection_input.h"
#include "driver/services/os_services.h"
#include "driver/services/reflection_reports.h"
#include "driver/services/viewer_link.h"
#include "driver/settings_echo.h"
#include "driver/state/input_module.h"
#include "driver/state/run_state.h"
#include "engine/engine_services.h"
#include "symmetry/numeric.h"
#include "symsearch/symmetry_step.h"

namespace qx {

namespace {

// Every density to be written goes out in each requested format; names
// then holds the files written (a fallback name where rewriting is off and
// the file existed).
void writeoutputdensities(std::array<std::string, QxModule::maxoutrho>& names) {
  const QxModule& m = qx_module;
  for (int i = 0; i < m.outrhonr; ++i) {
    const auto k = static_cast<size_t>(i);
    writerho(m.rho, names[k], m.outrhotype[k]);
  }
}

// Mode "symmetry": the model density, on the current division, becomes rho.
void modeldensityintorho() {
  QxModule& m = qx_module;
  if (m.nvoxmodel != m.nvox) {
    resampledensity(m.nvoxmodel, m.nvox, m.modelrho);
    m.nvoxmodel = m.nvox;
  }
  // value by value: the FFT plans stay bound to rho's storage
  if (m.modelrho.size() != m.rho.size())
    stopprogram("Error, the model density does not fit the density grid. Internal error of the program.");
  std::copy(m.modelrho.begin(), m.modelrho.end(), m.rho.begin());
  checkfinitedensity(m.rho, "the model density");
}

// The average of the summed densities of repeated runs into rho.
void averagesummeddensities() {
  QxModule& m = qx_module;
  // sumrho lies on the fine division; a run that ended on another one
  // cannot be averaged with it
  if (m.sumrho.size() != m.rho.size())
    stopprogram("Error, the summed densities lie on another voxel division than the final density; "
                "no average density can be written.");
  for (size_t v = 0; v < m.rho.size(); ++v) m.rho[v] = m.sumrho[v] / static_cast<float>(m.nsummed);
}

// The independent reflections besides F(000) with an amplitude other than
// 0, counted up to 2 (equivalents and Friedel mates are one reflection);
// first gets the representative indices of the first one.
int independentamplitudes(std::vector<int>& first) {
  const QxModule& m = qx_module;
  std::vector<int> rep(static_cast<size_t>(m.sdim)), work(rep.size());
  first.clear();
  for (int j = m.mstartf + 1; j <= m.mendf; ++j) {
    const ReflectionEntry& r = m.memrefl[static_cast<size_t>(j)];
    if (r.obsamp == 0.0f) continue;
    orbitrepresentative(r.indices, rep, work);
    if (first.empty())
      first = rep;
    else if (rep != first)
      return 2;
  }
  return first.empty() ? 0 : 1;
}

// The runs work on the observed amplitudes as the processing leaves them
// (merged, normalised; the repartition and the weak thresholds that follow
// keep a zero a zero). When every one besides F(000) is 0, a run iterates
// on a flat density and a synthesis draws one, whatever route brought the
// zeros; when only one reflection and its equivalents are left, a run
// iterates on a single wave, which defines no structure, and would report
// it solved. A synthesis of one wave is still a map. The analysis of a
// model density takes the model's amplitudes.
void checkamplitudesbesidesf000() {
  const QxModule& m = qx_module;
  if (m.inperform == perform::symmetry) return;
  std::vector<int> hkl;
  const int independent = independentamplitudes(hkl);
  if (independent >= 2 || (independent == 1 && m.inperform == perform::fourier)) return;
  // an intensity of 0 or below gives an amplitude of 0
  const bool intensities = m.generaterandom == 0 && input_module.formatflag[itemintensity].count > 0;
  const std::string what = intensities ? "intensity" : "amplitude";
  const std::string of = m.generaterandom != 0 ? "the random structure" : reflectionsource();
  const std::string within = m.droppedbylimits > 0 ? " within the resolution limits (reslimit)" : "";
  if (independent == 1) {
    std::string indices;
    for (const int h : hkl) indices += (indices.empty() ? "" : " ") + std::to_string(h);
    errormsg("Error, only one reflection of " + of + " other than F(000)" + within + " has an " + what +
             " to work with, " + indices + " with its equivalents; a single reflection cannot define a structure.");
  } else if (m.generaterandom != 0) {
    errormsg("Error, every amplitude of the random structure other than F(000) is 0; only F(000) is left to work "
             "with.");
    errormsg("Please give the contents of the cell with the keyword composition.");
  } else {
    // values that the input gives and the processing takes to 0 (squares
    // below single precision, intensities below the reading threshold) are
    // no zeros of the input
    const std::string value = m.nonzeroread > 0 ? "too small to work with" : intensities ? "0 or below" : "0";
    errormsg("Error, every " + what + " of " + of + " other than F(000)" + within + " is " + value +
             "; only F(000) is left to work with.");
  }
  stopprogram("");
}

void runloop() {
  QxModule& m = qx_module;
  m.repeats = 0;
  do {
    ++m.repeats;
    if (m.inperform == perform::fourier) {
      fourier(-1);
    } else if (m.inperform == perform::symmetry) {
      modeldensityintorho();
      // a model in other units is analysed at the working scale; its
      // density and structure factors are written in its own
      const double scale = toworkingscale(m.rho);
      fourier(1);
      handlesymmetry();
      scalevalues(m.rho, 1.0 / scale);
      scalestructurefactors(1.0 / scale);
    } else {  // the iteration schemes
      chargeflipping();
      handlesymmetry();
      writerefl();
    }
    if (rhoshouldbewritten()) {
      writeoutputdensities(m.currhofile);
      // the cluster analysis compares the files the job's kept densities
      // went to, not whatever files of such names the folder holds
      if (m.keptslot > 0) m.keptrhofile.at(static_cast<size_t>(m.keptslot - 1)) = m.currhofile[0];
    }
    if (m.mem != 0) runmem();
  } while (repeatcf());
}

// The road of a job from the probe of the system to the prompt at its end.
void jobroad(const std::vector<std::string>& args) {
  QxModule& m = qx_module;
  testsystem();
  input(args);
  timestamp("Start of the calculation:");
  inputlog();
  setuprhoandfft();
  if (m.generaterandom != 0) generaterandomstructure();
  if (m.totalf >= 1) processreflections();
  readandfillotherdensities();
  if (m.inperform != perform::clusters) {
    checkamplitudesbesidesf000();
    if (m.fips != fips::no && m.ngroups >= 1) makefips();
    if (m.hmclasses < 0) generatehistogram();
    getweakrefl();
    runloop();
    if (m.wantsumrho != SumMode::none && m.nsummed >= 1) {
      averagesummeddensities();
      std::array<std::string, QxModule::maxoutrho> names = m.outrhofile;
      writeoutputdensities(names);
    }
    if (!trimright(m.expreffile).empty()) {
      fft(m.rho2sf);
      sf2memrefl();
      writefullrefl(m.expreffile);
    }
  }
  if (m.viewprogress != ProgressViewer::none) removeforviewer();
  if (m.clusan != 0) densitycorrelationtable();
  timestamp("End of the calculation:");
  versionstamp(0);
  finalcleanup();
  keepwindowwait();
}

}  // namespace

void runjob(const std::vector<std::string>& args) {
  try {
    jobroad(args);
  } catch (...) {
    // a monitor of the outside viewer refreshes for as long as the lock
    // file exists
    releaseviewerlock();
    throw;
  }
}

void finalcleanup() {
  closelog();
  if (qx_module.detphunit.is_open()) qx_module.detphunit.close();
  if (qx_module.codewordunit.is_open()) qx_module.codewordunit.close();
  // The arrays free themselves with the records; only the wish to keep the
  // window survives for the prompt after the clean-up.
  int keepwindow = qx_module.keepwindow;
  resetrunstate();
  qx_module.keepwindow = keepwindow;
}

}  // namespace qx
