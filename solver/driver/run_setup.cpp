#include "driver/run_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/density_file_io.h"
#include "data/grid_reflections.h"
#include "data/grids.h"
#include "driver/base/allocation.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/keywords_cell_symmetry.h"
#include "driver/keywords_method.h"
#include "driver/keywords_reflections.h"
#include "driver/keywords_run.h"
#include "driver/output_checks.h"
#include "driver/reflection_input.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"
#include "engine/gdm_parameters.h"
#include "symmetry/generators.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/numeric.h"
#include "symmetry/sg_table.h"
#include "symmetry/symmetry_completion.h"
#include "symmetry/symmetry_tools.h"

namespace qx {

std::string basename(const std::string& infile) {
  // Only the last component: a dot in a folder name is no extension.
  size_t slash = infile.find_last_of('/');
  size_t dot = infile.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return infile;
  return infile.substr(0, dot);
}

namespace {

// The group of a Hall symbol (a copy: sgfromhall rewrites what it is given)
// into the centering vectors and the operations without centering.
void groupfromhall(std::string symbol) {
  QxModule& m = qx_module;
  sgfromhall(symbol, m.ncenter, m.center, m.nsym, m.smop);
  if (m.nsym == 0) stopprogram("Error, " + std::string(trimright(symbol)) + " is not a valid Hall number.");
}

// A space group given by a Hall or Hermann-Mauguin symbol or by its number
// becomes operations; room is kept for the centered copies and the test
// operations that the second pass reads behind them.
void groupfromsymbol() {
  QxModule& m = qx_module;
  const std::string& symbol = m.insgsymbol;
  switch (m.sgcode) {
    case SgCode::hall:
      groupfromhall(symbol);
      break;
    case SgCode::hm: {
      const int row = sglistbyhm(symbol);
      if (row < 0) stopprogram("Error, the HM symbol " + symbol + " was not found in the database.");
      groupfromhall(std::string(sglist[static_cast<size_t>(row)].hallsymbol));
      break;
    }
    case SgCode::number: {
      std::string words = symbol;
      int number = 0;
      int flag = 0;
      oneint(words, number, flag);
      const int row = flag == 0 ? sglistbynumber(number) : -1;
      if (row < 0) stopprogram("Error, " + symbol + " is not a valid space-group number.");
      groupfromhall(std::string(sglist[static_cast<size_t>(row)].hallsymbol));
      break;
    }
    case SgCode::fingerprint:
      stopprogram("Sorry, input of symmetry via fingerprint is not yet implemented.");
    default:
      return;
  }
  reallocatesg(m.smop, m.sdim, static_cast<int>(m.smop.size()), m.nsym * m.ncenter + m.ntestsym + 1);
}

// Files and log of the job, keyword groups that the job makes compulsory,
// the arrays whose sizes the first pass counted, and the group of a symbol.
void afterfirstpass(int& errflag) {
  QxModule& m = qx_module;
  if (trimright(m.filebase).empty()) m.filebase = basename(m.infile);
  std::string base(trimright(m.filebase));
  if (openlog(base + ".qxlog", m.rewriteoutput == 1)) {
    versionstamp(1);
  } else {
    errormsg("Error opening log file " + logfile() + ". Check the access rights!");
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
  if (m.inperform == perform::symmetry)
    flagkwdgroup("model", 1);
  else
    flagkwdgroup("refl", 1);
  checkconvergencemode(errflag);

  // Resolution limits, cell, typed operations, centering vectors, twin
  // operations, room for the reflections and the columns of fixed-column
  // data; then the grid vectors, the group of a symbol and the arrays of
  // the histogram, the original group and the kept densities.
  setupreflections(1, errflag);
  int symbolflag = 0;
  setupcellsymmetry(1, symbolflag);
  if (symbolflag != 0) errflag = symbolflag;
  allocatearray(m.nvoxiter, m.sdim, "NVox");
  allocatearray(m.nvoxfine, m.sdim, "NVox");
  allocatearray(m.nvox, m.sdim, "NVox");
  // a symbol in a job of another dimension is already refused
  if (symbolflag == 0) groupfromsymbol();
  // without any operation there is no group to complete, not even the
  // identity to build the grid on
  if (m.sgcode == SgCode::operations && m.nsym == 0) {
    errormsg("Error, the symmetry block holds no symmetry operation.");
    errflag = 1;
  }
  if (m.derivesym == derivesym::use) {
    allocatesg(m.smoporig, m.sdim, static_cast<int>(m.smop.size()));
    allocatearray(m.centerorig.a, static_cast<int64_t>(m.sdim) * m.ncenter, "CenterOrig");
    m.centerorig.rows = m.sdim;
    m.centerorig.cols = m.ncenter;
  }
  if (m.hmclasses >= 1) allocatearray(m.hmgramm, static_cast<int64_t>(m.hmclasses) + 1, "HMGramm");
  allocatearray(m.bestrhoprops, m.nbestrho, "BestRhoProps");
  if (m.inperform == perform::symmetry) m.repeatmode = repeatmode::never;
}

// The operations whose images of the indices in the grid can lie beyond
// it: all but those that only exchange axes of one division and change
// signs. On hexagonal axes the three- and sixfold rotations take (h, k) to
// (-k, h - k), beyond the bound of h and k themselves.
std::vector<const SymOp*> operationsleavinggrid() {
  const QxModule& m = qx_module;
  const auto n = static_cast<size_t>(m.sdim);
  std::vector<const SymOp*> leaving;
  for (int p = 0; p < m.nsym; ++p) {
    const SymOp& op = m.smop[static_cast<size_t>(p)];
    bool signedpermutation = true;
    // image index j is sum_i h_i r(i, j): one entry of +-1 in column j, from
    // an axis of the same division
    for (size_t j = 0; j < n && signedpermutation; ++j) {
      int entries = 0;
      for (size_t i = 0; i < n; ++i) {
        const int r = op.r[j * n + i];
        if (r == 0) continue;
        ++entries;
        if (std::abs(r) != 1 || m.nvox[i] != m.nvox[j]) signedpermutation = false;
      }
      if (entries != 1) signedpermutation = false;
    }
    if (!signedpermutation) leaving.push_back(&op);
  }
  return leaving;
}

// Whether every image h R under the operations fits the grid, as the
// expansion of the working set needs.
bool imagesfitgrid(std::span<const int> h, const std::vector<const SymOp*>& operations, std::vector<int>& image) {
  for (const SymOp* op : operations) {
    rotateindices(h, *op, image);
    if (!withinindexbound(image)) return false;
  }
  return true;
}

// Without reflections the list is every grid position of the stored half
// of sf inside the resolution limits, away from the grid's Nyquist planes,
// whose symmetry images fit the grid as well.
void reflectionsfromgrid() {
  QxModule& m = qx_module;
  constexpr float resforsym = 5.7f;  // sin(theta)/lambda in 1/A
  ReflectionEntry blank;
  blank.indices.assign(static_cast<size_t>(m.sdim), 0);
  allocatearray(m.refl, m.nvoxtotsf, "Refl", blank);
  m.totalallocatedf = static_cast<int>(m.nvoxtotsf);
  std::vector<int> c(static_cast<size_t>(m.sdim));
  std::vector<int> image(c.size());
  const std::vector<const SymOp*> leaving = operationsleavinggrid();
  RVector h(static_cast<size_t>(m.sdim));
  int taken = 0;
  for (int64_t k = 0; k < m.nvoxtotsf; ++k) {
    const int position = static_cast<int>(2 * k);
    coordinatessf(position, c);
    bool inside = true;
    for (size_t i = 0; i < c.size(); ++i) {
      const int n = m.nvox[i];
      c[i] = imaptorange(c[i], -(n / 2), (n + 1) / 2);
      h[i] = static_cast<float>(c[i]);
      if (std::abs(c[i]) >= n / 2) inside = false;
    }
    if (!inside) continue;
    const float s = sinthl(h);
    if (s >= resforsym || !imagesfitgrid(c, leaving, image)) continue;
    if (!withinresolutionlimits(s)) {
      if (k != 0) ++m.droppedbylimits;
      continue;
    }
    ReflectionEntry& r = m.refl[static_cast<size_t>(taken++)];
    r.position = position;
    r.indices.assign(c.begin(), c.end());
  }
  // A division of 1 along an axis leaves no index below half of it, and
  // limits beyond the grid's reach leave none inside them: nothing to work on.
  if (taken == 0) {
    errormsg("Error, no position of the voxel division lies within the resolution limits: the job has no reflections.");
    stopprogram("Please use at least two voxels along every axis and check the keyword reslimit. Stopping.");
  }
  m.startf = 0;
  m.endf = taken - 1;
  m.totalf = taken;
}

// Every route of the reflections meets here: data inline or from a file,
// an XPLOR grid, the list from the voxel division of a job without data.
// F(000) alone is a flat density: a run iterates on nothing, and neither a
// synthesis nor the symmetry analysis of a model has anything to show.
// Only comparing stored densities (perform clusters) needs no reflection.
void checkreflectionsbesidesf000(bool fromgrid, int& errflag) {
  const QxModule& m = qx_module;
  if (m.inperform == perform::clusters) return;
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& h = m.refl[static_cast<size_t>(j)].indices;
    if (std::any_of(h.begin(), h.end(), [](int32_t x) { return x != 0; })) return;
  }
  const std::string rest = "; only F(000) is left to work with.";
  if (m.droppedbylimits > 0) {
    errormsg(fortranformat("(a,i0,a)", {"Error, all ", m.droppedbylimits,
                                        " reflections other than F(000) lie outside the resolution limits (reslimit)" +
                                            rest}));
  } else if (fromgrid) {
    errormsg("Error, no position of the voxel division other than F(000) can hold a reflection" + rest);
    errormsg("Please use a finer voxel division.");
  } else {
    errormsg("Error, " + reflectionsource() + " holds no reflection other than F(000)" + rest);
  }
  errflag = 1;
}

// A job without data works on the grid's reflections when their amplitudes
// come from elsewhere: a random structure gives them, the analysis of a
// model density takes the model's, and comparing stored densities uses none.
bool amplitudesfromelsewhere() {
  const QxModule& m = qx_module;
  return m.generaterandom != 0 || m.inperform == perform::symmetry || m.inperform == perform::clusters;
}

// A file of the format that cannot hold the job's density is refused, named
// by what, with the remedy.
void holdsjobdensity(std::string_view format, const std::string& what, const std::string& remedy, int& errflag) {
  const QxModule& m = qx_module;
  const std::string_view limit = dimensionlimit(format, m.sdim);
  if (limit.empty()) return;
  errormsg(fortranformat("(3a,i0,a)", {"Error, ", what, " cannot hold the density of this job, which has ", m.sdim,
                                       " dimensions."}));
  errormsg(limit);
  errormsg(remedy);
  errflag = 1;
}

// A density file without a format takes it from its extension. What the
// job cannot write is refused here, before any run: every density it
// writes (the output files, the kept densities of repeated runs named after
// them, the average of the runs) goes out in the formats of the outputs,
// which must be known and hold the job's dimension.
void guessformats(int& errflag) {
  QxModule& m = qx_module;
  for (int i = 0; i < m.outrhonr; ++i) {
    std::string& type = m.outrhotype[static_cast<size_t>(i)];
    const std::string file(trimright(m.outrhofile[static_cast<size_t>(i)]));
    if (type == rhotype::none) {
      guesstype(file, type);
      // a name without an extension leaves the format at none
      if (type == rhotype::none || type == rhotype::unknown || type == rhotype::cif) {
        errormsg("Error, keyword outputformat is missing and I cannot guess the type from the file names!");
        errormsg("The format of the output file " + file + " cannot be told from its name.");
        errormsg("Please use the keyword outputformat or standard file extensions.");
        errflag = 1;
        continue;
      }
    }
    holdsjobdensity(type, "the output file " + file,
                    "Please use another format for it; an XPLOR map holds a density of any dimension.", errflag);
  }
  // Chimera is shown the density as a CCP4 map, written at the start of
  // each run and every few cycles; a plain synthesis and the comparison of
  // stored densities show it nothing.
  if (m.viewprogress == ProgressViewer::chimera && m.inperform != perform::fourier &&
      m.inperform != perform::clusters)
    holdsjobdensity(rhotype::ccp4, "the CCP4 map of the viewer link (viewprogress chimera)",
                    "Please use viewprogress vesta, whose XPLOR map holds a density of any dimension, or no.", errflag);
  // An input density of unknown format could not be read at all: an error
  // of the job, like an output format.
  struct InputDensity {
    const std::string& file;
    std::string& type;
    const char* keyword;
  } inputs[] = {{m.refrhofile, m.refrhotype, "referenceformat"},
                {m.modelrhofile, m.modelrhotype, "modelformat"},
                {m.envrhofile, m.envrhotype, "envelopeformat"}};
  for (InputDensity& d : inputs) {
    if (trimright(d.file).empty() || d.type != rhotype::none) continue;
    guesstype(d.file, d.type);
    if (d.type == rhotype::unknown) {
      errormsg("Error, keyword " + std::string(d.keyword) +
               " is missing and I cannot guess the type from the file name!");
      errormsg("Please use the keyword " + std::string(d.keyword) + " or one of the standard file extensions.");
      errflag = 1;
    }
  }
}

// Metric, grids, iteration scheme, reflections from the grid, file
// formats, the complete group and the remaining automatic defaults.
void aftersecondpass(int& errflag) {
  QxModule& m = qx_module;
  // The limit of the missing reflections (which the automatic grid
  // reads), the metric when no fbegin line computed it, overlap groups and
  // the treatment of missing reflections.
  setupcellsymmetry(2, errflag);
  // everything below measures with the metric
  if (errflag != 0) stopprogram("");
  setupreflections(2, errflag);

  if (m.totalf == 0 && m.itergridresolution < 1e-5f) m.itergridresolution = 0.7f;
  if (m.autovoxels == 1) getautovoxels(m.nvoxiter, m.itergridresolution, m.itershannonfactor);
  if (m.autofinevoxels == 1)
    getautovoxels(m.nvoxfine, m.finegridresolution, m.fineshannonfactor);
  else if (std::all_of(m.nvoxfine.begin(), m.nvoxfine.end(), [](int n) { return n == 0; }))
    m.nvoxfine = m.nvoxiter;
  setvoxeldivision(m.nvoxiter);
  // The fine division is taken up only when a run polishes: one that no grid
  // can hold stops the job here, not after a whole run.
  nvoxrelatedarrays(m.nvoxfine);
  m.capvx = m.cell[static_cast<size_t>(m.ncellpar)] / static_cast<float>(m.nvoxtot);

  setgdmpar(m.inperform);
  m.ingdmpar = m.gdmpar;

  const bool fromgrid = m.totalf == 0;
  if (fromgrid && !amplitudesfromelsewhere()) {
    // fbegin and endf with no reflection line between them: the job meant
    // to give data, and without them every amplitude would be 0
    errormsg("Error, the input file holds no reflections between fbegin and endf.");
    errormsg("Please give the reflections there, or fbegin randomstructure for a job without data.");
    errflag = 1;
  } else {
    if (fromgrid) reflectionsfromgrid();
    checkreflectionsbesidesf000(fromgrid, errflag);
  }
  guessformats(errflag);
  allocatearray(m.sf, 2 * m.nvoxtotsf, "sf");

  int symflag = 0;
  completesymmetry(symflag);
  if (symflag != 0) stopprogram("Error processing the symmetry information.");
  if (m.derivesym == derivesym::use) {
    m.nsymorig = m.nsym;
    m.nsymprimorig = m.nsymprim;
    m.ncenterorig = m.ncenter;
    m.smoporig.resize(m.smop.size());
    for (size_t i = 0; i < m.smop.size(); ++i) copysymop(m.smop[i], m.smoporig[i]);
    m.centerorig = m.center;
  }
  if (m.ngroups >= 1) allocatearray(m.groupint, m.ngroups, "GroupInt");

  // The second pass has read repeatmode again: the analysis of one model
  // density is never repeated.
  if (m.inperform == perform::symmetry) m.repeatmode = repeatmode::never;
  // what the runs will write, now that the formats and the repetition are known
  checkoutputfiles(errflag);

  int& stabicyc = qx_convergence.stabicyc;
  if (stabicyc < 0) stabicyc = m.inconvergencemode == convergencemode::normal ? 0 : -stabicyc;
}

}  // namespace

void afterpass(int pass) {
  int errflag = 0;
  if (pass == 1) afterfirstpass(errflag);
  if (pass == 2) aftersecondpass(errflag);
  if (errflag != 0) stopprogram("");
  qx_module.inmaxcycles = std::abs(qx_module.inmaxcycles);
}

}  // namespace qx
