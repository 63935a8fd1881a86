/*
 * Sends densities to and reads them from files by their format word, and writes the two outputs
 * that carry no density. writerho and trywriterho both go through putrho, which checks the word,
 * skips none, cif and a SHELX request outside 3D, claims the output name when rewriting is off,
 * and then calls the writer of the format with OnFailure::raise. writerho then stops the job on a
 * failure, while trywriterho logs it and returns false. readrho and nvoxfromfile pass the same
 * words to the readers. putm80 and putshelxsym format their text into a WholeFile and hand its
 * finish to checktextoutput.
 */
#include "data/density_files.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iostream>

#include "data/ccp4_map.h"
#include "data/cif_reader.h"
#include "data/density_file_io.h"
#include "data/grids.h"
#include "data/m81_file.h"
#include "data/xplor_map.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/base/whole_file.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"
#include "symmetry/symmetry_tools.h"
#include "symmetry/symop_props.h"

namespace qx {

namespace {

// Each format word is paired with the extension of its fallback names; cif has none, and none is
// missing from the table but accepted by knownformat.
struct FormatRow {
  std::string_view word;
  std::string_view extension;
};
constexpr std::array<FormatRow, 6> formats{{{rhotype::zelk, ".m81"},
                                            {rhotype::xplor, ".xplor"},
                                            {rhotype::ccp4, ".ccp4"},
                                            {rhotype::m80, ".m80"},
                                            {rhotype::shelxsym, ".ins"},
                                            {rhotype::cif, ""}}};

bool knownformat(std::string_view format) {
  if (format == rhotype::none) return true;
  for (const FormatRow& row : formats)
    if (row.word == format) return true;
  return false;
}

[[noreturn]] void unknownformat(std::string_view format, std::string_view stop) {
  // trimright drops the trailing blanks of the word before it is named.
  failstop({"Error, " + std::string(trimright(format)) + " is not a known density format."}, stop);
}

// With rewriting off, the requested file is claimed by creating it; when it
// exists, the first fallback name that can be claimed is taken instead.
void claimoutputname(std::string& name, std::string_view extension) {
  const std::string file(trimright(name));
  if (claimfile(file) != EEXIST) return;  // any other failure is the writer's to report
  // Example: with extension ".ccp4" and both qxrho00.ccp4 and qxrho01.ccp4 present, n = 2 claims
  // qxrho02.ccp4 and name becomes it.
  for (int n = 0; n < nfallbacks; ++n) {
    const std::string candidate = fallbackname(n, extension);
    // A candidate that fails with an error other than EEXIST is still taken, and its writer meets
    // that error when it opens the file.
    if (claimfile(candidate) == EEXIST) continue;
    logline("Warning, the requested output file " + file + " exists.");
    logline("Rewriting of the output files is disabled.");
    logline("The density will be written to the file " + candidate + ".");
    name = candidate;
    return;
  }
  logline("Error, the requested output file " + file + " exists.");
  logline("All files " + fallbackname(0, extension) + " through " + fallbackname(nfallbacks - 1, extension) +
          " exist too.");
  logline("Cannot write the output density. Please change the output file, delete some of the files,");
  logline("or use setting rewriteoutput yes to rewrite existing output files.");
  // The lines are already in the log, so the failure carries none and only its stop remains.
  writefailure({}, "", stopwritedensity);
}

// Finishes a text output, which then takes the place of the earlier file;
// fails when it cannot be written, closed or put in place.
void checktextoutput(WholeFile& out, std::string_view routine, const std::string& file, std::string_view label,
                     std::string_view stop) {
  const std::string fileline = std::string(label) + file;
  // The same cases as closedensityfile, with words for a file that need not be a density; each
  // failing case throws.
  switch (out.finish()) {
    case FileEnd::complete:
      return;
    case FileEnd::writefailed:
      writefailure({routine, "Error! Cannot write into the file.", fileline}, "Something may have been saved.", stop);
    case FileEnd::closefailed:
      writefailure({routine, "Error! Cannot close the file.", fileline}, "The file might have been saved.", stop);
    case FileEnd::renamefailed:
      replacefault(out, routine, fileline, stop);
  }
}

// The tolerance absorbs the float rounding of fractions such as 1/3 and 2/3.
bool near(float x, float y) { return std::abs(x - y) <= 1e-5f; }

// SHELX's lattice number of the centering vectors (positive: the
// operations and their inversion at the origin); 0 when SHELX has none for
// them.
int latticenumber(const RMatrix& center, int ncenter) {
  float s = 0.0f;
  for (int k = 0; k < ncenter; ++k) {
    for (int i = 0; i < 3; ++i) {
      const float c = center(i, k);
      // A component other than 0, 1/2, 1/3 or 2/3 makes the centering one SHELX cannot name.
      if (!near(c, 0.0f) && !near(c, 0.5f) && !near(c, 1.0f / 3.0f) && !near(c, 2.0f / 3.0f)) return 0;
    }
    s += center(0, k) + 2.0f * center(1, k) + 4.0f * center(2, k);
  }
  switch (ncenter) {
    case 1:
      return 1;
    case 2:
      if (near(s, 3.5f)) return 2;  // I
      if (near(s, 3.0f)) return 5;  // A
      if (near(s, 2.5f)) return 6;  // B
      if (near(s, 1.5f)) return 7;  // C
      return 0;
    case 3:
      // Only the second vector's y and z are compared: (2/3,1/3,1/3) passes, (1/3,2/3,1/3) gives
      // 0.
      return near(center(1, 1), center(2, 1)) ? 3 : 0;  // R, obverse
    case 4:
      return near(s, 7.0f) ? 4 : 0;  // F
    default:
      return 0;
  }
}

std::vector<int> intindices(const ReflectionEntry& r) { return {r.indices.begin(), r.indices.end()}; }

// writerho with the failures of its writers raised for the entry to handle.
void putrho(std::span<const float> array, std::string& name, std::string_view format) {
  const QxModule& q = qx_module;
  // The word is checked before any claim, so an unknown word creates no file.
  if (!knownformat(format)) unknownformat(format, stopwritedensity);
  // These return before the claim, so they leave no empty file behind.
  if (format == rhotype::none || format == rhotype::cif) return;
  if (format == rhotype::shelxsym && q.sdim != 3) {
    logline("Sorry, shelx-like symmetry file is available only for 3D problems.");
    if (q.terminal) std::cout << "Sorry, shelx-like symmerty file is available only for 3D problems." << std::endl;
    return;
  }
  // The claim comes first, so the writer opens the fallback name when one was chosen.
  if (q.rewriteoutput == 0) claimoutputname(name, densityextension(format));
  try {
    if (format == rhotype::zelk) writezelk(array, name, OnFailure::raise);
    if (format == rhotype::xplor) writexplor(array, name, OnFailure::raise);
    if (format == rhotype::ccp4) writeccp4(array, name, OnFailure::raise);
    if (format == rhotype::m80) writem80(name, OnFailure::raise);
    if (format == rhotype::shelxsym) writeshelxsym(name, OnFailure::raise);
  } catch (...) {
    dropclaim(name);  // a failed write leaves no empty file under the name it claimed
    throw;
  }
}

}  // namespace

std::string fallbackname(int n, std::string_view extension) {
  // Example: n = 7 and ".m81" give "qxrho07.m81"; i2.2 pads n to two digits.
  return "qxrho" + fortranformat("(i2.2)", {n}) + std::string(extension);
}

std::string densityextension(std::string_view format) {
  for (const FormatRow& row : formats)
    if (row.word == format) return std::string(row.extension);
  return {};
}

void writerho(std::span<const float> array, std::string& name, std::string_view format) {
  // On a failure guardwrite calls stopwrite, which never returns, so writerho returns only after a
  // write went through.
  guardwrite(OnFailure::stop, [&] { putrho(array, name, format); });
}

bool trywriterho(std::span<const float> array, std::string& name, std::string_view format) {
  try {
    putrho(array, name, format);
    return true;
  } catch (const WriteFailure& f) {
    // Only WriteFailure is caught; the block is logged with its note and no stop.
    reportwrite(f);
    return false;
  }
}

void readrho(std::span<float> array, const std::string& name, std::string_view format) {
  if (!knownformat(format)) unknownformat(format, stopreaddensity);
  if (format == rhotype::zelk) readzelk(array, name);
  if (format == rhotype::xplor) readxplor(array, name, 0);
  if (format == rhotype::ccp4) readccp4(array, name);
  if (format == rhotype::cif) rhofromcif(array, name);
}

void nvoxfromfile(const std::string& name, std::string_view format, std::vector<int>& n) {
  if (!knownformat(format)) unknownformat(format, stopreaddensity);
  if (format == rhotype::zelk) nvoxfromzelk(name, n);
  if (format == rhotype::xplor) nvoxfromxplor(name, n);
  if (format == rhotype::ccp4) nvoxfromccp4(name, n);
  if (format == rhotype::cif) n = qx_module.nvox;
}

namespace {

// The writing of the m80 file; its failures are raised for the entry to handle.
void putm80(const std::string& name) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  // "(..i4,13e12.5)": sdim indices and the integer 1, thirteen reals.
  const std::string format = "(" + fortranformat("(i2)", {q.sdim + 1}) + "i4,13e12.5)";
  // The test comes before the WholeFile is made, so a refused list opens nothing.
  const bool finite = q.averagesym != 0 ? finitestructurefactors(q.refl, q.startf, q.endf) &&
                                              finitestructurefactors(q.memrefl, q.mstartf, q.mstartf)
                                        : finitestructurefactors(q.memrefl, q.mstartf, q.mendf);
  if (!finite)
    writefailure({"Routine Writem80:", "Error! The structure factors hold values that are not finite numbers.",
                  "File name: " + file},
                 "", stopwritedensity);
  WholeFile out(file);
  if (!out.is_open())
    writefailure({"Routine Writem80:", "Error! Cannot open density file for writing!", "File name: " + file}, "",
                 stopwritedensity);

  std::vector<FortranValue> items;
  // items is cleared and refilled for each line rather than built anew.
  auto writeline = [&](const std::vector<int>& h, float amp, float a, float b) {
    items.clear();
    for (int x : h) items.emplace_back(x);
    items.emplace_back(1);
    // The amplitude stands three times, then A and B, and eight zeros fill the thirteen reals.
    for (float v : {amp, amp, amp, a, b}) items.emplace_back(v);
    for (int k = 0; k < 8; ++k) items.emplace_back(0.0f);
    out << fortranformat(format, items) << '\n';
  };
  // The lists hold conj F: B goes back to the structure factor's sign.
  const auto inrange = [](const std::vector<ReflectionEntry>& list, int k) {
    return k >= 0 && k < static_cast<int>(list.size());
  };
  // When averaged, F(000) is taken from the working list at mstartf with B 0, then the input
  // reflections whose position is not 0.
  if (q.averagesym != 0) {
    if (inrange(q.memrefl, q.mstartf)) {
      const ReflectionEntry& f000 = q.memrefl[static_cast<size_t>(q.mstartf)];
      writeline(intindices(f000), f000.curramp, f000.curramp, 0.0f);
    }
    // The loop ends at endf or at the end of the list, whichever comes first.
    for (int k = q.startf; k <= q.endf && inrange(q.refl, k); ++k) {
      const ReflectionEntry& r = q.refl[static_cast<size_t>(k)];
      if (r.position != 0) writeline(intindices(r), r.curramp, r.curra, -r.currb);
    }
  } else {
    for (int k = q.mstartf; k <= q.mendf && inrange(q.memrefl, k); ++k) {
      const ReflectionEntry& r = q.memrefl[static_cast<size_t>(k)];
      writeline(intindices(r), r.curramp, r.curra, -r.currb);
    }
  }
  checktextoutput(out, "Routine Writem80:", file, "File name: ", stopwritedensity);
}

void putshelxsym(const std::string& name) {
  const QxModule& q = qx_module;
  const std::string file(trimright(name));
  constexpr std::string_view stopshelx = "Error during writing the Shelx file. Check the log file.";
  // CELL needs six cell values, and the operations taken below must lie within smop.
  if (q.nsymprim < 1 || q.nsym < q.nsymprim || q.nsym > static_cast<int>(q.smop.size()) || q.cell.size() < 6)
    stopprogram("Error, the space group is not complete. Internal error of the program. Please inform the autor.");
  WholeFile out(file);
  if (!out.is_open())
    writefailure({"Routine WriteShelxSym:", "Error! Cannot open file for reading!", "Output file name: " + file}, "",
                 stopshelx);
  out << "TITL " << trimright(q.title) << " - space group proposed by Quenlorix: " << trimright(q.sgsymbol) << '\n';
  out << fortranformat("(a,f7.5,6f9.4)", {"CELL ", 0.71073f, q.cell[0], q.cell[1], q.cell[2], q.cell[3], q.cell[4],
                                          q.cell[5]})
      << '\n';

  // The operations SHELX is to expand, and the centering it adds to them.
  // A centering SHELX cannot name becomes lattice P, and then every
  // operation with every centering vector is listed, so that the file still
  // describes the whole group.
  int latt = latticenumber(q.center, q.ncenter);
  // In the normal case only the primitive operations are listed, and SHELX adds the centering from
  // LATT.
  SymOpList ops(q.smop.begin(), q.smop.begin() + q.nsymprim);
  RMatrix centers = q.center;
  // Example: a centering component of 1/4 gives latt 0; all nsym operations are then listed, and
  // the single zero centering vector lets no operation count as implied by a centering.
  if (latt == 0) {
    std::cout << "Sorry, SHELX format allows only the standard centerings P, I, F, A, B, C or  R obverse." << std::endl;
    std::cout << "Your centering is none of them. The lattice will be set to P." << std::endl;
    latt = 1;
    ops.assign(q.smop.begin(), q.smop.begin() + q.nsym);
    centers = RMatrix(3, 1, 0.0f);
  }

  // Centrosymmetric with the inversion at the origin: SHELX adds -R, -t.
  // Only the first operation with R = -I is looked at.
  const SymOp* inversion = nullptr;
  // The test looks at the sum of all entries and the absolute diagonal. The loop stops at the
  // first operation that passes, and inversion is set only when that operation's translation is
  // zero.
  for (int i = 0; i < q.nsymprim && i < static_cast<int>(ops.size()); ++i) {
    const SymOp& op = ops[static_cast<size_t>(i)];
    int sum = 0, diagonal = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) sum += op.at(r, c);
    for (int r = 0; r < 3; ++r) diagonal += std::abs(op.at(r, r));
    if (sum != -3 || diagonal != 3) continue;
    if (std::abs(op.t[0]) + std::abs(op.t[1]) + std::abs(op.t[2]) <= 1e-5f) inversion = &op;
    break;
  }
  // A negative LATT tells SHELX that the group has no inversion at the origin.
  out << fortranformat("(a,i2)", {"LATT ", inversion != nullptr ? latt : -latt}) << '\n';

  // The first operation is never written.
  for (size_t i = 1; i < ops.size(); ++i) {
    const SymOp& op = ops[i];
    bool implied = false;
    // An operation is left out when it equals an earlier one (the first included) times the
    // inversion, plus some centering vector, since SHELX generates it from LATT.
    for (size_t b = 0; b < i && inversion != nullptr && !implied; ++b) {
      IVector r3;
      RVector t3;
      prodop(ops[b].r, ops[b].t, inversion->r, inversion->t, r3, t3);
      for (int k = 0; k < centers.cols && !implied; ++k) {
        RVector t = t3;
        for (int j = 0; j < 3; ++j) t[j] += centers(j, k);
        implied = equalop(op.r, op.t, r3, t);
      }
    }
    if (implied) continue;
    std::string symm = symopinttab(op, "xyz");
    // symopinttab gives the operation in x, y, z terms, and the blanks are removed for the SYMM
    // line.
    removespaces(symm);
    out << "SYMM " << symm << '\n';
  }
  out << "END\n";
  // Failures here carry the SHELX stop message, not the density one.
  checktextoutput(out, "Routine WriteShelxSym:", file, "Output file name: ", stopshelx);
}

}  // namespace

void writem80(const std::string& name, OnFailure on) {
  guardwrite(on, [&] { putm80(name); });
}

void writeshelxsym(const std::string& name, OnFailure on) {
  guardwrite(on, [&] { putshelxsym(name); });
}

}  // namespace qx
