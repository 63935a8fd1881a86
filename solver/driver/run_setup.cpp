#include "driver/run_setup.h"

#include <cstdlib>
#include <filesystem>

#include "driver/keyword_reader.h"
#include "driver/keywords_cell_symmetry.h"
#include "driver/keywords_reflections.h"
#include "driver/messages.h"
#include "driver/qx_module.h"
#include "driver/value_parsers.h"

namespace qx {

std::string basename(const std::string& infile) {
  // Only the last component: a dot in a folder name is no extension.
  size_t slash = infile.find_last_of('/');
  size_t dot = infile.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return infile;
  return infile.substr(0, dot);
}

namespace {

// Files and log of the job, keyword groups that the job makes compulsory.
void afterfirstpass(int& errflag) {
  QxModule& m = qx_module;
  if (trimright(m.filebase).empty()) m.filebase = basename(m.infile);
  std::string base(trimright(m.filebase));
  if (openlog(base + ".qxlog", m.rewriteoutput == 1)) {
    versionstamp(1);
  } else {
    errormsg("Error opening log file " + m.logfile + ". Check the access rights!");
    errflag = 1;
  }
  if (trimright(m.comfile).empty()) m.comfile = base + ".qxcom";
  m.tmpfile = base + ".qxtmp";
  if (m.detailedphases >= 1) {
    m.detphfile = base + ".qxdtp";
    m.detphunit.open(m.detphfile, std::ios::out | std::ios::trunc);
    if (!m.detphunit.is_open()) {
      errormsg("Error opening file " + m.detphfile + ". Check the access rights!");
      errflag = 1;
    }
  }
  if (m.rdim < m.sdim) flagkwdgroup("4D", 1);
  if (m.sdim < m.rdim) {
    errormsg("Error, total dimension is smaller than the dimension of the physical space.");
    errflag = 1;
  }
  if (m.inperform == "symmetry")
    flagkwdgroup("model", 1);
  else
    flagkwdgroup("refl", 1);
  // Resolution limits, cell, operations, centering vectors, reflections
  // and the columns of fixed-column data; the histogram arrays are set up
  // here by their own input Part as it is built.
  setupreflections(1, errflag);
  setupcellsymmetry(1, errflag);
  if (m.inperform == "symmetry") m.repeatmode = "never";
}

}  // namespace

void afterpass(int pass) {
  int errflag = 0;
  if (pass == 1) afterfirstpass(errflag);
  if (pass == 2) {
    // the metric when no fbegin line computed it, then the limit of the
    // missing reflections and the overlap groups, which need it
    setupcellsymmetry(2, errflag);
    if (errflag == 0) setupreflections(2, errflag);
  }
  // After the second pass the voxel grids, the iteration scheme and the
  // completed symmetry are set up here; until that set-up is built, a job
  // without a voxel division stops.
  if (pass == 2 && errflag == 0 && qx_module.nvox.empty())
    notavailable("the set-up of cell, symmetry and voxel grids after the input");
  if (errflag != 0) stopprogram("");
  qx_module.inmaxcycles = std::abs(qx_module.inmaxcycles);
}

}  // namespace qx
