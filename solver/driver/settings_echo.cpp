/*
 * Writes the log's echo of the settings a job starts with: inputlog calls the section writers in a
 * fixed order, each reading qx_module (and input_module, qx_composition and qx_convergence where
 * needed) and only writing log lines. Most records go through Fortran-style formats. Where the
 * number of values depends on the problem (sdim, rdim, ncellpar or a count's digits), counted
 * first writes that number into the format's template. Nothing in the modules is changed, so the
 * echo may run at any time after the input has been read.
 */
#include "driver/settings_echo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Digits of n >= 1 as the log counts them; at least 1.
int digits(int n) {
  // Zero and negative counts get width 1, so a format such as "(i.)" never gets a width below one.
  if (n < 1) return 1;
  // The small addend keeps an exact power of ten whose log10 falls just under the integer on the
  // right digit count. For example, n = 1000 gives 3 + 1 = 4, and n = 999 gives 2.9996 → 2 + 1 =
  // 3.
  return static_cast<int>(std::log10(static_cast<double>(n)) + 0.00001) + 1;
}

// A record format whose repeat count or field width is written into the
// dots of its template: ".." takes n as "(i2)", "." with all its digits
// (a field width such as that of a count of ten digits).
std::string counted(std::string_view pattern, int n) {
  // Only the first run of dots is replaced. Later dots, such as that of f9.4, are kept, so the
  // counted dots must come before any real-number field.
  const size_t at = pattern.find('.');
  // Example: "(..i3,f9.4)" with n = 3 finds a run of two dots at index 1. The n is written through
  // "(i2)" as " 3", giving "( 3i3,f9.4)". "(i.,' twin…')" with n = 12 becomes "(i12,' twin…')".
  const size_t width = pattern.find_first_not_of('.', at) - at;
  return std::string(pattern.substr(0, at)) + (width == 2 ? fortranformat("(i2)", {n}) : std::to_string(n)) +
         std::string(pattern.substr(at + width));
}

// Writes one record from a fixed list of values. linevalues does the same for a list built at run
// time.
void line(std::string_view format, std::initializer_list<FortranValue> values) {
  logline(fortranformat(format, values));
}

// Values of one record written by a counted format.
void linevalues(const std::string& format, const std::vector<FortranValue>& values) {
  logline(fortranformat(format, values));
}

// Fixed-width text fields of the modules carry trailing blanks. Trimming them keeps names such as
// file names flush with the words that follow.
std::string text(std::string_view t) { return std::string(trimright(t)); }

void fileinformation() {
  const QxModule& m = qx_module;
  framedlabel(2, "Information about files:");
  logline("Name of the input file: " + text(m.infile));
  // A single output density is named on one line. With several, each file and its type gets a line
  // of its own, indexed 0 to outrhonr−1.
  if (m.outrhonr == 1) {
    logline("Density will be writen in " + text(m.outrhotype[0]) + " format to file   " + text(m.outrhofile[0]));
  } else {
    logline("Density will be writen in following files:");
    for (int i = 0; i < m.outrhonr; ++i)
      logline("   " + text(m.outrhofile[static_cast<size_t>(i)]) + ", with type " +
              text(m.outrhotype[static_cast<size_t>(i)]));
  }
  if (m.refrhotype != rhotype::none)
    logline("Reference density will be read in " + text(m.refrhotype) + " format from file " + text(m.refrhofile));
  if (m.envrhotype != rhotype::none)
    logline("Envelope will be read in " + text(m.envrhotype) + " format from file " + text(m.envrhofile));
  // A generated start (Patterson, superposition minimum or random) is named without a file. Any
  // other type than none is a density read from modelrhofile.
  if (m.modelrhotype == rhotype::patterson)
    logline("Patterson function with origin peak removed will be used as a starting density.");
  else if (m.modelrhotype == rhotype::supminfunction)
    logline("Superposition minimum function will be used as a starting density.");
  else if (m.modelrhotype == rhotype::random)
    logline("A random structure generated from the composition will be used as a starting density.");
  else if (m.modelrhotype != rhotype::none)
    logline("The starting density will be read in " + text(m.modelrhotype) + " format from file " +
            text(m.modelrhofile));
  if (m.rewriteoutput != 0) {
    logline("Warning: If the outputfile exists, it will be overwritten by the new density.");
  } else {
    logline("Warning: If the outputfile exists, the density will be written to another file.");
    logline("         (See the end of the log-file for the name of the output file).");
  }
  logline(m.expandedlog != 0 ? "Logfile will contain extended information about the calculation."
                             : "Logfile will contain only basic information about the calculation.");
  if (m.calccoverage != 0) logline("Logfile will contain information about the data coverage.");
}

// Operations printed three side by side, sdim lines per group of three and
// an empty line after each group. Labels: the number with ': ' (or '*:'
// for an operation that a twin matrix does not preserve) for primitive
// operations, with ':' for twin matrices and test operations.
enum class OperationKind { primitive, twin, test };

void operationblocks(const SymOpList& ops, int first, int count, OperationKind kind) {
  const QxModule& m = qx_module;
  // Twin matrices have only their integer part: sdim i3 fields and a 5X gap. The other operations
  // add their translation for the row as f9.4 after the sdim integers.
  const std::string rowformat = counted(kind == OperationKind::twin ? "(..i3,5X)" : "(..i3,f9.4)", m.sdim);
  // Example: count = 7 gives groups starting at 0, 3 and 6, the last holding one operation. Each
  // group takes sdim lines and ends with an empty line.
  for (int group = 0; group < count; group += 3) {
    const int last = std::min(group + 3, count);
    for (int r = 0; r < m.sdim; ++r) {
      std::string record;
      for (int k = group; k < last; ++k) {
        const SymOp& op = ops[static_cast<size_t>(first + k)];
        // Only the first row of each operation carries its label, numbered from 1 within the list
        // and not by its place in ops. The later rows get blanks of the label's width: six for
        // "i4,': '" or "i4,'*:'", five for "i4,':'".
        if (r == 0) {
          // survivetwin is indexed by k. Primitive lists always start at first = 0, so k is also
          // the operation's place in smop. A k beyond survivetwin gets no star.
          const bool starred = kind == OperationKind::primitive && static_cast<size_t>(k) < m.survivetwin.size() &&
                               m.survivetwin[static_cast<size_t>(k)] == 0;
          record += fortranformat(kind != OperationKind::primitive ? "(i4,':')" : starred ? "(i4,'*:')" : "(i4,': ')",
                                  {k + 1});
        } else {
          record += kind == OperationKind::primitive ? "      " : "     ";
        }
        std::vector<FortranValue> row;
        for (int c = 0; c < m.sdim; ++c) row.emplace_back(op.at(r, c));
        if (kind == OperationKind::twin) {
          // the five blanks of 5X only show where more follows on the line
          record += fortranformat(rowformat, row);
          if (k + 1 < last) record += "     ";
        } else {
          // The translation element of row r follows the rotation row, so the record reads like
          // one row of the augmented operation.
          row.emplace_back(op.t[static_cast<size_t>(r)]);
          record += fortranformat(rowformat, row);
        }
      }
      logline(record);
    }
    logline("");
  }
}

// Column k of the matrix as one record of values. Q-vectors and centering vectors are stored one
// per column.
std::vector<FortranValue> column(const RMatrix& a, int k) {
  std::vector<FortranValue> v;
  for (int i = 0; i < a.rows; ++i) v.emplace_back(a(i, k));
  return v;
}

void crystalinformation() {
  const QxModule& m = qx_module;
  const QxComposition& comp = qx_composition;
  framedlabel(2, "Crystallographic information:");
  line("(a,i3)", {"Superspace dimension:           ", m.sdim});
  line("(a,i3)", {"Dimension of the physical space:", m.rdim});
  // The cell record holds ncellpar parameters and then the volume, which the arrays keep at index
  // ncellpar, just after the parameters.
  const std::string cellformat = counted("(a,..f12.4,a,f15.4)", m.ncellpar);
  for (const auto& [label, values] : {std::pair{"Direct cell parameters:       ", &m.cell},
                                      std::pair{"Reciprocal cell parameters:   ", &m.rcell}}) {
    std::vector<FortranValue> record{label};
    for (int i = 0; i < m.ncellpar; ++i) record.emplace_back((*values)[static_cast<size_t>(i)]);
    record.emplace_back("  Volume:");
    record.emplace_back((*values)[static_cast<size_t>(m.ncellpar)]);
    linevalues(cellformat, record);
  }
  // Q-vectors exist only for a superspace: sdim − rdim of them, each printed with its rdim
  // components.
  if (m.sdim > m.rdim) {
    line("('Q-vectors:')", {});
    const std::string qformat = counted("(..f9.4)", m.rdim);
    for (int k = 0; k < m.sdim - m.rdim; ++k) linevalues(qformat, column(m.qvec, k));
  }
  if (comp.elnr >= 1) {
    std::string record = "Wilson plot will be based on this composition: ";
    for (int i = 0; i < comp.elnr; ++i) {
      const auto& [z, count] = comp.compos[static_cast<size_t>(i)];
      // z is the atomic number, counted from 1 into elsmb. A number outside the table prints an
      // empty symbol but keeps its count.
      const std::string symbol = z >= 1 && z <= static_cast<int>(elsmb.size()) ? std::string(elsmb[z - 1]) : "";
      // Each count gets just its own digits with no blank, e.g. an element with 12 atoms becomes
      // symbol followed by "12".
      record += fortranformat(counted("(a,i.)", digits(count)), {symbol, count});
    }
    logline(record);
  }
  if (m.ntwin >= 1) {
    logline("");
    line(counted("(i.,' twin matrices found, their list follows:')", digits(m.ntwin)), {m.ntwin});
    logline("");
    operationblocks(m.twinop, 0, m.ntwin, OperationKind::twin);
  }
  // The field width comes from digits(nsym), while the count printed is nsymprim.
  line(counted("(i.,' symmetry operations found, their list follows:')", digits(m.nsym)), {m.nsymprim});
  logline("");
  operationblocks(m.smop, 0, m.nsymprim, OperationKind::primitive);
  // The note on starred operations appears only when twin matrices exist and at least one entry of
  // survivetwin is 0, the same test that stars the labels in operationblocks.
  if (m.ntwin >= 1 && std::find(m.survivetwin.begin(), m.survivetwin.end(), 0) != m.survivetwin.end()) {
    line("('The starred symmetry operations will not be used in the expansion of the reflections')", {});
    line("('because they are not preserved by the twin matrices listed above.')", {});
    logline("");
  }
  line(m.centro != 0 ? "('The structure is centrosymmetric.')" : "('The structure is non-centrosymmetric.')", {});
  // A single centering vector adds nothing to the operations, so the list appears only from two
  // vectors on.
  if (m.ncenter >= 2) {
    line("('The symmetry operations are to be combined with the following centering vectors:')", {});
    const std::string cformat = counted("(..f9.4)", m.sdim);
    for (int k = 0; k < m.ncenter; ++k) linevalues(cformat, column(m.center, k));
    logline("");
  }
  if (m.ntestsym >= 1) {
    line(counted("(i.,' symmetry operations found for testing, their list follows:')", digits(m.ntestsym)),
         {m.ntestsym});
    logline("");
    // Test operations are kept in smop right after the nsym operations used for the structure, so
    // their list starts at index nsym.
    operationblocks(m.smop, m.nsym, m.ntestsym, OperationKind::test);
  }
}

void voxellines() {
  const QxModule& m = qx_module;
  const std::string format = counted("(a,..i6,a,i10)", m.sdim);
  auto record = [&](const char* label, const std::vector<int>& n) {
    std::vector<FortranValue> values{label};
    // The product is kept in 64 bits because a grid of several dimensions can pass the int range:
    // four axes of 256 voxels give 2^32. An axis missing from the vector counts as 0, which makes
    // the total 0.
    int64_t total = 1;
    for (int i = 0; i < m.sdim; ++i) {
      const int ni = static_cast<size_t>(i) < n.size() ? n[static_cast<size_t>(i)] : 0;
      values.emplace_back(ni);
      total *= ni;
    }
    values.emplace_back("   Total:");
    values.emplace_back(static_cast<long long>(total));
    linevalues(format, values);
  };
  record("Number of voxels:               ", m.nvoxiter);
  // The polishing grid is shown only when it differs from the iteration grid or polishing is
  // switched on.
  if (m.nvoxfine != m.nvoxiter || m.polish != 0) record("Number of voxels for polishing: ", m.nvoxfine);
}

void schemelines() {
  const QxModule& m = qx_module;
  const std::string& p = m.inperform;
  if (p == perform::cf) logline("The iteration scheme will be standard charge flipping (CF).");
  else if (p == perform::aar) logline("The iteration scheme will be averaged alternating reflections (AAR).");
  else if (p == perform::lde) logline("The iteration scheme will be low-density elimination (LDE).");
  else if (p == perform::dm) logline("The iteration scheme will be difference map (DM).");
  else if (p.starts_with(perform::general)) {
    // The six "general" parameters are printed in the order 0, 3, 2, 1, 4, 5 of gdmpar, not in
    // storage order.
    const auto& g = m.gdmpar;
    line("(a,6f6.2)", {"The iteration scheme will be \"general\" with the following parameters:", g[0], g[3], g[2],
                       g[1], g[4], g[5]});
  } else if (p == perform::fourier) logline("The Fourier transform of the input data will be performed.");
  else if (p == perform::symmetry) logline("The symmetry of the model file will be analyzed.");
  // The limit of the amplitude change is reported as set; the reciprocal-
  // space step restores F_obs + deltaF without applying it.
  if (m.fdeltaf != 0) {
    // A limit above 1000 is taken as unlimited, so a large value reads as "no limit" rather than
    // as a number.
    if (m.fdeltafw > 1000.0f)
      logline("The F+deltaF reciprocal-space modification will be used with no limit on the amplitude change.");
    else
      line("(a,f5.2)",
           {"The F+deltaF reciprocal-space modification will be used with the amplitude change limited to F*",
            m.fdeltafw});
  }
}

void deltalines() {
  const QxModule& m = qx_module;
  // A Fourier transform and a symmetry analysis run no iteration, so they have no delta to report.
  if (m.inperform == perform::fourier || m.inperform == perform::symmetry) return;
  // With automatic delta, the value and its kind are not printed, because none is set yet.
  if (m.inautodelta != 0) {
    logline("Delta will be determined automatically.");
    return;
  }
  line("(a,f8.3)", {"Delta: ", m.cfindelta});
  if (m.deltatype == DeltaType::fraction)
    line("(a,f8.3,a)", {"  Dynamic delta will be used:", m.cfindelta,
                        " of all pixels with the smallest density will be flipped in each cycle."});
  else if (m.deltatype == DeltaType::absolute)
    line("(a,f8.3,a)", {"  Static delta will be used: pixels with density below", m.cfindelta,
                        " will be flipped in each cycle."});
  else if (m.deltatype == DeltaType::sigma)
    line("(a,f8.3,a)", {"  Static delta will be used: pixels with density below", m.cfindelta,
                        "*sigma(map) will be flipped in each cycle."});
}

void runlines() {
  const QxModule& m = qx_module;
  if (m.startneutrons != 0)
    line("(a,i5,a)", {"Negative densities will be allowed to evolve starting from cycle number ", m.startneutrons, "."});
  // The Babinet warning applies only when negative densities evolve from the first cycle. A later
  // start is covered by the line above.
  if (m.neutrons != 0 && m.startneutrons == 0)
    logline("Both positive and negative densities will be allowed to evolve - be aware of Babinet solutions.");
  // The cycle count is written with i9 when convergence can end the run early, and with i5 when
  // the count alone ends it.
  if (m.inconvergencemode != convergencemode::never)
    line("(a,i9,a)", {"The iteration will be stopped when the convergence is detected or after ", m.inmaxcycles,
                      " cycles."});
  else
    line("(a,i5,a)", {"Convergencemode set to never - the iteration will be stopped after ", m.inmaxcycles, " cycles."});
  if (qx_convergence.stabicyc != 0)
    line("(a,i5,a)", {"After the detection of convergence", qx_convergence.stabicyc, " cycles of iteration will be added."});
  if (m.polish != 0)
    line("(a,i4,a)", {"After the regular iteration", m.polishcycles,
                      " cycles of \"density polishing\" will be applied."});
  if (m.autors != 0)
    logline("The random number generator will be initialized automatically.");
  else
    line("(a,i10)", {"Seed for the random number generator:", m.randomseed});
  if (m.repeatmode == repeatmode::nosuccess)
    logline("The whole calculation will be repeated until convergence is detected.");
  else if (m.repeatmode == repeatmode::always)
    logline("The whole calculation will be repeated indefinitely.");
  else if (m.repeatmode == repeatmode::number)
    line("(a,i3,a)", {"The whole calculation will be repeated", m.repeatattempts, " times."});
  // The best densities are kept only across repeated runs. One density needs no list, so the line
  // appears only from nbestrho = 2 on.
  if (m.repeatmode != repeatmode::never && m.nbestrho >= 2)
    line("(i3,a)", {m.nbestrho, " densities with the best R-value will be saved with the names bestXX_YYYY, where XX "
                                "is the serial number and YYYY is the name of the output density given by user."});
  logline("");
}

void amplitudelines() {
  const QxModule& m = qx_module;
  const InputModule& im = input_module;
  // A starting density takes precedence: with any modelrhotype but none, the usephases setting is
  // not reported.
  if (m.modelrhotype != rhotype::none)
    logline("The initial phases of the structure factors will be taken from the starting density file.");
  else if (m.usephases == usephases::firstcycle)
    logline("Known phases from the input file will be used as initial phases, unknown phases will be initiated "
            "randomly.");
  else if (m.usephases == usephases::always)
    logline("Known phases from the input file will be used in each iteration cycle, unknown phases will be "
            "initiated randomly.");
  else if (m.usephases == usephases::number)
    line("(a,i6,a)", {"Known phases from the input file will be used in first", m.setphasecycles,
                      " iteration cycles, unknown phases will be initiated randomly.."});
  else
    logline("Random initial phases will be assigned to the structure factors.");
  line("(a,f8.3)", {"Isotropic Debye-Waller factor:", m.biso});
  if (m.weakreflmode == WeakMode::relative)
    line("(a,f8.3)", {"Proportion of reflections to be treated as weak:", m.weakratio});
  else if (m.weakreflmode == WeakMode::absolute)
    line("(a,f8.3)", {"Reflection amplitude for treating the reflection as weak:", m.weakratio});
  if (im.externrefl != 0)
    line("(a,a)", {"Reflections read from external reflection file:", text(im.externreflfile)});
  else
    line("(a,a)", {"Reflections read from internal reflection list.", ""});
}

void resolutionlines() {
  const QxModule& m = qx_module;
  // A maximum sin(θ)/λ of 10000 or more means no resolution limit was set, and nothing is printed.
  // In d units, a refldmax of 1000 or more likewise means no upper d bound.
  if (m.reflsthlmax < 10000.0f) {
    if (m.resunits == ResUnits::d) {
      if (m.refldmax < 1000.0f)
        line("(a,f8.2,a,f8.2,a)", {"Only reflection with d > ", m.refldmin, " and d < ", m.refldmax, " will be used."});
      else
        line("(a,f8.2,a)", {"Only reflection with d > ", m.refldmin, " will be used."});
    } else if (m.resunits == ResUnits::sthl) {
      line("(a,f5.3,a,f5.3,a)", {"Only reflection with sin(th)/lambda > ", m.reflsthlmin, " and sin(th)/lambda < ",
                                 m.reflsthlmax, " will be used."});
    }
  }
  // Missing reflections are described only when a fill limit is set and the missing mode is not
  // zero. Otherwise the single reset line at the end is printed.
  if (m.fillmissingsthl > 0.0f && m.missingmode != MissingMode::zero) {
    // The sin(θ)/λ limit is turned into d = 1/(2·s): for example 0.5 gives d > 1.00. The floor on
    // s caps d at 50000.
    if (m.resunits == ResUnits::d)
      line("(a,f8.2,a)", {"All reflections with d > ", 1.0f / (2.0f * std::max(m.fillmissingsthl, 0.00001f)),
                          " not present in the input data set will be treated a missing."});
    else if (m.resunits == ResUnits::sthl)
      line("(a,f5.3,a)", {"All reflections with sin(th)/lambda < ", m.fillmissingsthl,
                          " not present in the input data set will be treated a missing."});
    // Bounded amplitudes are described against 1 when the amplitudes are normalized, and against
    // the Wilson-plot intensity when they are not.
    if (m.missingmode == MissingMode::bound && m.normalizerefl != Normalization::none)
      line("(a,f5.1,a)", {"The normalized amplitudes of the missing reflections will be constrained to less than",
                          m.missingbndfactor, "."});
    else if (m.missingmode == MissingMode::bound)
      line("(a,f5.1,a)", {"The amplitudes of the missing reflections will be constrained to less than",
                          m.missingbndfactor, " times the Wilson-plot-based intensity."});
    else if (m.missingmode == MissingMode::boundsum)
      logline(m.normalizerefl != Normalization::none
                  ? "The average normalized amplitude of the missing reflections will be constrained to 1."
                  : "The sum of amplitudes of the missing reflections will be constrained to the Wilson-plot-based "
                    "value.");
    else if (m.missingmode == MissingMode::floating)
      logline("The amplitudes of the missing reflections will be left unconstrained.");
  } else {
    logline("Reflections missing in the input - if any - will be reset to 0 at each cycle.");
  }
}

void modificationlines() {
  const QxModule& m = qx_module;
  if (m.hmclasses != 0) {
    line("(a,i6,a,i6,a)", {"The density will be matched to the histogram every", m.inhmstepc,
                           " cycles starting from the", m.inhmstartc, "th cycle."});
    // The group repartition is part of histogram matching, so it is mentioned only when matching
    // is on and groups exist.
    if (m.ngroups >= 1)
      logline("  The reflection amplitudes within each reflection group will be repartitioned after each "
              "histogram-matching procedure.");
  }
  if (m.envrhotype != rhotype::none) {
    line("(a,i6,a,i6,a)", {"The density will be matched to the envelope every", m.envstepc, " cycles starting from the",
                           m.envstartc, "th cycle."});
    line("(a,f6.3,a,f6.3,a)", {"Zero level of the envelope is", m.envzerolevel, ", the minimum cutoff is", m.envcutmin,
                               "."});
  }
  // The empty line closes the block of modification settings, whether or not any of them were
  // printed.
  logline("");
}

void symmetrysearchlines() {
  const QxModule& m = qx_module;
  // Averaging already includes the shift, so it is reported instead of the search, even when
  // searchsym is also set.
  if (m.averagesym != 0) {
    logline("The resulting density will be shifted and averaged according to the symmetry operations given above.");
  } else if (m.searchsym != 0) {
    logline("The resulting density will be shifted so that it best matches the symmetry operations given above.");
    logline("No averaging of the density pixels will be performed.");
  } else {
    logline("No search for the position of the symmetry elements will be performed.");
  }
  if (m.searchsym != 0 && m.symroutine == "new") {
    std::string record = "Following symmetry operations will be used to locate the origin of symmetry:";
    // The generators are stored as 0-based indices into the operations and are printed from 1,
    // matching the labels of the lists above.
    for (int i = 0; i < m.ngen; ++i) record += fortranformat("(i4)", {m.generators[static_cast<size_t>(i)] + 1});
    logline(record);
  }
  // Matching to a reference density is reported apart from the symmetry search and may appear
  // together with it.
  if (m.refrhotype != rhotype::none) logline("The resulting density will be shifted so that is matches the reference density.");
}

}  // namespace

void inputlog() {
  // Level 1 frames the whole echo. The files, the crystal data and the algorithm's settings each
  // follow under a level 2 frame in this order.
  framedlabel(1, "Following data were read from the input file or set as default:");
  logline("Job title: " + text(qx_module.title));
  fileinformation();
  crystalinformation();
  framedlabel(2, "Settings of the algorithm:");
  // The setting writers run in a fixed order, and some of them end their block with an empty line.
  // Reordering them changes where those gaps fall in the log.
  voxellines();
  schemelines();
  deltalines();
  runlines();
  amplitudelines();
  resolutionlines();
  modificationlines();
  symmetrysearchlines();
}

}  // namespace qx
