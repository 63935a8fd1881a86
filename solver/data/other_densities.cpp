/*
 * Loads the reference, model and envelope densities of a job into qx_module, each through
 * readother, which asks the file for its grid, checks it, allocates the product of its divisions
 * and reads the values. Model kinds that are computed rather than read take the current grid
 * instead, and the Patterson kinds are filled by suppatterson.
 */
#include "data/other_densities.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>

#include "data/density_file_io.h"
#include "data/density_files.h"
#include "data/patterson_start.h"
#include "driver/base/allocation.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// One density from its file, on the grid the file gives.
void readother(FftArray& array, std::vector<int>& grid, const std::string& file, const std::string& format,
               const std::string& arrayname, const std::string& what) {
  const QxModule& m = qx_module;
  const std::string shown(trimright(file));
  // Starting from zeros means a reader that sets no division leaves a zero, which the check below
  // catches.
  grid.assign(static_cast<size_t>(m.sdim), 0);
  nvoxfromfile(file, format, grid);
  // A format without a density reader (m80, shelxsym) gives no grid: the
  // job would run without the density and fail only where it is used.
  if (std::any_of(grid.begin(), grid.end(), [](int v) { return v < 1; })) {
    errormsg("Error, " + what + " cannot be read from the file " + shown + ": a file of format " + format +
             " holds no density.");
    stopprogram(stopreaddensity);
  }
  // Counted in 64 bits because the divisions multiply: 48 x 48 x 60 gives 138240 values.
  int64_t n = 1;
  for (int v : grid) n *= v;
  allocatearray(array, n, arrayname);
  if (m.terminal != 0) std::cout << "Reading " << what << " from file " << shown << "..." << std::endl;
  readrho(array, file, format);
  if (m.terminal != 0) std::cout << "...done." << std::endl;
}

}  // namespace

void readandfillotherdensities() {
  QxModule& m = qx_module;
  const bool specialmodel =
      m.modelrhotype == rhotype::patterson || m.modelrhotype == rhotype::supminfunction ||
      m.modelrhotype == rhotype::random;
  if (m.terminal != 0 &&
      (m.refrhotype != rhotype::none || m.modelrhotype != rhotype::none || m.envrhotype != rhotype::none))
    std::cout << std::endl;

  // An "internal" reference is skipped here because generaterandomstructure fills refrho itself.
  if (m.refrhotype != rhotype::none && m.refrhotype != rhotype::internal)
    readother(m.refrho, m.nvoxref, m.refrhofile, m.refrhotype, "refrho", "the reference density");
  if (!specialmodel && m.modelrhotype != rhotype::none)
    readother(m.modelrho, m.nvoxmodel, m.modelrhofile, m.modelrhotype, "modelrho", "the model density");
  if (specialmodel) {
    // The special kinds use the current division and nvoxtot values. "random" only gets the
    // allocated array.
    m.nvoxmodel = m.nvox;
    allocatearray(m.modelrho, m.nvoxtot, "modelrho");
    // suppatterson also overwrites rho and sf while building modelrho, so whatever they held
    // before is lost.
    if (m.modelrhotype == rhotype::patterson) suppatterson(0);
    if (m.modelrhotype == rhotype::supminfunction) suppatterson(1);
  }
  if (m.envrhotype != rhotype::none)
    readother(m.envrho, m.nvoxenv, m.envrhofile, m.envrhotype, "envrho", "the envelope");
}

}  // namespace qx
