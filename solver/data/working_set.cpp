/*
 * Builds the working reflection set. processreflections averages refl unless the list is unique,
 * and stores each reflection's signed grid position. It then writes every reflection and its
 * symmetry equivalents into sf, while an owner array records which refl entry filled each complex
 * slot. Empty slots inside fillmissingsthl are marked as missing. buildworkinglist then walks the
 * owner array in grid order to build memrefl, with F(000) at index 0, and the Wilson plot, groups
 * and normalisation follow on memrefl. The owner array is only meaningful between the expansion
 * and the list build, and is released after it.
 */
#include "data/working_set.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "data/coverage.h"
#include "data/fips.h"
#include "data/grid_reflections.h"
#include "data/grids.h"
#include "data/local_normalisation.h"
#include "data/merge_equivalents.h"
#include "data/wilson_plot.h"
#include "driver/base/allocation.h"
#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// Indexed by axis 0..5 for headings and error messages, so an axis beyond the sixth has no letter
// here.
constexpr char axisletters[] = "hklmno";

// Builds a Fortran repeat count, for example repeated(3, "i5,") gives "3i5,".
std::string repeated(int count, const std::string& item) { return std::to_string(count) + item; }

// Owner of each complex value of sf while the set is built.
constexpr int32_t empty = 0;
// Owner codes: 0 is an empty slot, -1 is a missing reflection, and a positive value is the refl
// index plus 1, so refl index 0 (code 1) is never taken for empty.
constexpr int32_t missing = -1;
inline int32_t ownerof(int reflindex) { return reflindex + 1; }
inline int reflof(int32_t owner) { return owner - 1; }

void logcounts() {
  const auto& m = qx_module;
  // Reflections with group 0 count as separated; all others in totalf are reported as overlapping.
  int separated = 0;
  for (int j = m.startf; j <= m.endf; ++j)
    if (m.refl[static_cast<size_t>(j)].group == 0) ++separated;
  const std::string lines[3] = {
      fortranformat("(a,i6)", {"Number of separated reflections        : ", separated}),
      fortranformat("(a,i6)", {"Number of overlapping reflections      : ", m.totalf - separated}),
      fortranformat("(a,i6)", {"Number of overlap groups               : ", m.ngroups})};
  for (const auto& l : lines) logline(l);
  logline("");
  // Under fips::table the same counts also go to standard output, preceded by the input count.
  if (m.fips == fips::table) {
    std::cout << fortranformat("(a,i6)", {"Number of reflections in the input file: ", m.totalf}) << '\n';
    for (const auto& l : lines) std::cout << l << '\n';
    std::cout.flush();
  }
}

// The input reflections after averaging, with their signed positions.
void loginputlist() {
  const auto& m = qx_module;
  const bool groups = m.ngroups >= 1;
  const bool phases = m.haveab != 0;
  logline("Reflections read from the input file and averaged:");
  std::string head(256, ' ');
  head.replace(0, 7, "Number:");
  // The axis letter sits on the last column of its i5 field after the 7 characters of "(i6,':'";
  // for i = 1 the field spans columns 7..11, so the letter goes at 5*1+6 = 11.
  for (int i = 1; i <= m.sdim; ++i) head[static_cast<size_t>(5 * i + 6)] = axisletters[i - 1];
  const char* title = groups && phases ? "         F               A               B      ArrayLocation  Group"
                      : groups         ? "         F          ArrayLocation  Group"
                      : phases         ? "         F               A               B      ArrayLocation"
                                       : "         F          ArrayLocation";
  // The title starts right after the last index field.
  head.replace(static_cast<size_t>(5 * m.sdim + 7), std::string(title).size(), title);
  logline(trimright(head));
  // For sdim 3 with phases and groups this gives "(i6,':',3i5,3f16.6,i14,i8)".
  const std::string format = "(i6,':'," + repeated(m.sdim, "i5,") + (phases ? "3" : "1") + "f16.6,i14" +
                             (groups ? ",i8)" : ")");
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& r = m.refl[static_cast<size_t>(j)];
    std::vector<FortranValue> v{j - m.startf + 1};
    for (int x : r.indices) v.emplace_back(x);
    v.emplace_back(r.obsamp);
    if (phases) {
      v.emplace_back(r.inputa);
      v.emplace_back(r.inputb);
    }
    v.emplace_back(r.position);
    if (groups) v.emplace_back(r.group);
    logline(fortranformat(format, v));
  }
  logline("");
}

void reportextinctinput() {
  const auto& m = qx_module;
  int count = 0;
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& r = m.refl[static_cast<size_t>(j)];
    int op = 0;
    // extinct reports the extinguishing operator as a 0-based op; the log shows op+1 and the
    // running count.
    if (!extinct(r.indices, op)) continue;
    ++count;
    if (m.expandedlog != 0) extinctrefl(r.indices, j - m.startf + 1, op + 1, count, r.obsamp);
  }
  if (count > 0) {
    logline(fortranformat("(a,i5,a)", {"Info:", count, " reflections found that are extinct according to the symmetry."}));
    logline("These reflections will be used in the calculation.");
  }
}

// Every input reflection and its equivalents (and, without a centre of
// symmetry, their Friedel mates) into sf, in the conjugate convention:
// phi(h R) = phi(h) + 2 pi h.t. Returns the largest |index| per axis.
std::vector<int> expandintogrid(std::vector<int32_t>& owner) {
  auto& m = qx_module;
  const auto sdim = static_cast<size_t>(m.sdim);
  std::vector<int> maxindex(sdim, 0);
  std::vector<int> h(sdim), mate(sdim);
  std::fill(m.sf.begin(), m.sf.end(), 0.0f);
  for (int j = m.startf; j <= m.endf; ++j) {
    const auto& r = m.refl[static_cast<size_t>(j)];
    const double f = r.obsamp;
    const double phi = phase(r.inputa, r.inputb);
    for (int k = 0; k < m.nsymprim; ++k) {
      const SymOp& op = m.smop[static_cast<size_t>(k)];
      rotateindices(r.indices, op, h);
      bool fits = true;
      for (size_t c = 0; c < sdim; ++c) {
        maxindex[c] = std::max(maxindex[c], std::abs(h[c]));
        // The grid reaches index (nvox-1)/2 on that axis: nvox 32 allows up to 15, so an index of
        // 16 does not fit.
        if (maxindex[c] > (m.nvox[c] - 1) / 2) fits = false;
      }
      // Indices beyond the grid: the job stops once all are known.
      if (!fits) break;
      // The phase shift uses the original indices with the operator's translation, not the rotated
      // ones.
      const double theta = phi + 2.0 * std::numbers::pi * indicesdottranslation(r.indices, op);
      const auto fc = static_cast<float>(f * std::cos(theta));
      const auto fs = static_cast<float>(f * std::sin(theta));
      const SfLocation at = arraylocationsf(h);
      m.sf[static_cast<size_t>(at.position)] = fc;
      // The imaginary part takes the sign of at.friedel; the mate -h stores the opposite sign, so
      // it holds the complex conjugate.
      m.sf[static_cast<size_t>(at.position) + 1] = static_cast<float>(at.friedel) * fs;
      owner[static_cast<size_t>(at.position / 2)] = ownerof(j);
      if (m.centro == 0) {
        for (size_t c = 0; c < sdim; ++c) mate[c] = -h[c];
        const SfLocation atmate = arraylocationsf(mate);
        m.sf[static_cast<size_t>(atmate.position)] = fc;
        m.sf[static_cast<size_t>(atmate.position) + 1] = -static_cast<float>(atmate.friedel) * fs;
        owner[static_cast<size_t>(atmate.position / 2)] = ownerof(j);
      }
    }
  }
  return maxindex;
}

// Every offending axis is reported before one stop.
void checkindexbound(const std::vector<int>& maxindex) {
  const auto& m = qx_module;
  bool failed = false;
  for (size_t i = 0; i < maxindex.size(); ++i) {
    if (maxindex[i] <= (m.nvox[i] - 1) / 2) continue;
    failed = true;
    errormsg(messageformat("(a,i3)", {std::string("Error, the maximum of the reflection index ") + axisletters[i] + " is",
                                      maxindex[i]}));
    errormsg("This reaches or exceeds half of the voxel division along that axis.");
    errormsg("Please, increase the voxel division appropriately.");
  }
  if (failed) stopprogram("");
  logline("");
}

// Positions of the grid that no input reflection fills, inside the
// resolution of missing reflections, not extinct and with satellite
// indices of the input, become missing reflections.
void markmissing(std::vector<int32_t>& owner, const SatelliteTable& satellites) {
  auto& m = qx_module;
  m.mtotalf = 0;
  m.missingnr = 0;
  std::vector<int> h(static_cast<size_t>(m.sdim));
  // Slot 0 is F(000), which buildworkinglist adds by itself; mtotalf counts the filled slots plus
  // the missing ones.
  for (int64_t c = 1; c < m.nvoxtotsf; ++c) {
    int32_t& w = owner[static_cast<size_t>(c)];
    if (w != empty) {
      ++m.mtotalf;
      continue;
    }
    // A limit at or below 1e-5 turns off missing reflections, although filled slots have already
    // been counted above.
    if (m.fillmissingsthl <= 0.00001f) continue;
    centredindices(c, h);
    // Like measured ones, missing reflections keep off the half-way plane.
    if (!withinindexbound(h) || !satellites.contains(h)) continue;
    int op = 0;
    if (sthlofindices(h) < m.fillmissingsthl && !extinct(h, op)) {
      w = missing;
      ++m.missingnr;
      ++m.mtotalf;
    }
  }
  logline(fortranformat("(a, i7)", {"Number of reflections treated as missing:", m.missingnr}));
}

void buildworkinglist(const std::vector<int32_t>& owner, CoverageStats* coverage) {
  auto& m = qx_module;
  // One more entry for F(000), because markmissing skipped slot 0.
  ++m.mtotalf;  // F(000)
  m.mstartf = 0;
  m.mendf = m.mtotalf - 1;
  allocatearray(m.memrefl, m.mtotalf, "MEMRefl");
  // Entries for F(000) and for missing reflections keep the initial value -1 passed to
  // allocatearray.
  const bool keepowners = (m.hmclasses != 0 && m.ngroups >= 1 && m.repeatmode != repeatmode::never) || m.fips != fips::no;
  m.memrefl2refl.clear();
  if (keepowners) allocatearray(m.memrefl2refl, m.mtotalf, "MEMRefl2Refl", -1);

  ReflectionEntry& f000 = m.memrefl[0];
  f000.indices.assign(static_cast<size_t>(m.sdim), 0);
  // F(000) takes input values only when some reflection filled slot 0; otherwise it keeps the
  // defaults of ReflectionEntry.
  if (owner[0] > 0) {
    const auto& r = m.refl[static_cast<size_t>(reflof(owner[0]))];
    f000.inputa = r.inputa;
    f000.inputb = r.inputb;
    f000.obsamp = r.obsamp;
  }

  size_t e = 1;
  for (int64_t c = 1; c < m.nvoxtotsf; ++c) {
    const int32_t w = owner[static_cast<size_t>(c)];
    if (w == empty) continue;
    ReflectionEntry& x = m.memrefl[e];
    // 2c is the index of the real part in sf.
    x.position = static_cast<int32_t>(2 * c);
    x.indices.resize(static_cast<size_t>(m.sdim));
    centredindices(c, x.indices);
    if (w == missing) {
      x.code = ReflectionCode::missing;
    } else {
      const auto& r = m.refl[static_cast<size_t>(reflof(w))];
      // A and B are read back from sf rather than from refl, so each entry carries its own
      // equivalent's phase; obsamp is recomputed as their modulus.
      x.inputa = m.sf[static_cast<size_t>(2 * c)];
      x.inputb = m.sf[static_cast<size_t>(2 * c + 1)];
      x.obsamp = std::sqrt(x.inputa * x.inputa + x.inputb * x.inputb);
      x.group = r.group;
      x.code = r.code;
      if (keepowners) m.memrefl2refl[e] = reflof(w);
      if (coverage != nullptr) coverageobserve(*coverage, x.indices);
    }
    // e also advances for missing entries, so memrefl ends up with exactly mtotalf entries in grid
    // order.
    ++e;
  }
}

// The amplitude scale the job asks for: local normalisation, normalisation
// by the composition, or only the displacement factor biso.
void normalizeamplitudes() {
  auto& m = qx_module;
  // Local normalisation replaces this whole step.
  if (m.normalizerefl == Normalization::local) {
    normalizelocal();
    return;
  }
  if (m.normalizerefl == Normalization::none && m.biso == 0.0f) return;  // factor 1 throughout
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    auto& r = m.memrefl[static_cast<size_t>(j)];
    // wilson normalises with biso as sharpening, atoms normalises with b = 0, and none with a
    // nonzero biso only multiplies by exp(biso s^2).
    if (m.normalizerefl == Normalization::wilson)
      r.obsamp = normalize(r.indices, r.obsamp, m.biso);
    else if (m.normalizerefl == Normalization::atoms)
      r.obsamp = normalize(r.indices, r.obsamp, 0.0f);
    else
      r.obsamp *= bfactor(r.indices, m.biso);
  }
}

void logmatchinglist() {
  const auto& m = qx_module;
  std::ostringstream limits;
  limits << "The limits on amplitudes for matching with reference file are: " << m.intformatchlow << " , "
         << m.intformatchhigh;
  logline(limits.str());
  logline("The following reflections will be used for matching with the reference file:");
  const std::string format = "(" + repeated(m.sdim, "i4") + ",f16.6)";
  for (int j = m.mstartf; j <= m.mendf; ++j) {
    const auto& r = m.memrefl[static_cast<size_t>(j)];
    // Both limits are strict, so an amplitude equal to either limit is left out.
    if (r.obsamp <= m.intformatchlow || r.obsamp >= m.intformatchhigh) continue;
    std::vector<FortranValue> v(r.indices.begin(), r.indices.end());
    v.emplace_back(r.obsamp);
    logline(fortranformat(format, v));
  }
}

}  // namespace

void processreflections() {
  auto& m = qx_module;
  if (m.terminal != 0) std::cout << "Processing the reflections..." << std::endl;
  framedlabel(1, "Information about reflections:");
  logline(fortranformat("(a,i9)", {"Number of reflections in the input file: ", m.totalf}));

  if (m.reflectionlist != "unique") averagereflections();
  if (m.ngroups >= 1) logcounts();

  for (int j = m.startf; j <= m.endf; ++j) {
    auto& r = m.refl[static_cast<size_t>(j)];
    const SfLocation at = arraylocationsf(r.indices);
    // The position carries the sign of at.friedel, so a reflection stored at its mate's slot is
    // listed as negative.
    r.position = at.position * at.friedel;
  }
  if (m.expandedlog != 0) loginputlist();
  reportextinctinput();

  // One owner code per complex slot of sf, all starting empty.
  std::vector<int32_t> owner(static_cast<size_t>(m.nvoxtotsf), empty);
  const std::vector<int> maxindex = expandintogrid(owner);
  logline(fortranformat("(a," + repeated(m.sdim, "i4") + ")",
                        [&] {
                          std::vector<FortranValue> v{"Maximum indices in expanded reflection set:"};
                          for (int x : maxindex) v.emplace_back(x);
                          return v;
                        }()));
  checkindexbound(maxindex);

  SatelliteTable satellites;
  satellites.build();
  markmissing(owner, satellites);

  CoverageStats coverage;
  buildworkinglist(owner, m.calccoverage != 0 ? &coverage : nullptr);
  // Frees the owner array, which no later step reads.
  owner = {};

  // Runs before normalizeamplitudes, so a B that the plot sets is already in place there.
  if (qx_composition.elnr >= 1) wilsonplot();
  if (m.ngroups >= 1) calculategroups(1);
  normalizeamplitudes();
  if (m.calccoverage != 0) coveragereport(coverage, satellites);
  // Listed only when at least one limit differs from its default range, 1e-5 to 1e29.
  if (m.expandedlog != 0 && (m.intformatchlow > 0.00001f || m.intformatchhigh < 1e29f)) logmatchinglist();
  if (m.terminal != 0) std::cout << "...successfully finished." << std::endl;
}

}  // namespace qx
