/*
 * Reads the reflection block in two passes over the same lines, inline or external, both fed by
 * nextreflectionline. Pass 1 only counts them. Pass 2 hands each line to onerefl at the slot after
 * the last accepted one, so dropped lines leave no gaps. The dataitem values in input_module
 * persist from one line to the next, which lets an empty dummy or peak-width column repeat the
 * previous line's value. convertresolution and fwhm2groups then work on the limits and on the
 * accepted entries refl[0 .. endf].
 */
#include "driver/reflection_input.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "data/grid_reflections.h"
#include "driver/base/fortran_format.h"
#include "driver/base/line_words.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/dataformat.h"
#include "driver/keyword_reader.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"
#include "symmetry/numeric.h"

namespace qx {

namespace {

// Radians per degree: dividing asin's radians by it gives the 2 theta in degrees that fwhm2groups
// compares with the peak widths.
constexpr float degree = 0.017453292f;
constexpr float twopi = 6.2831853f;

// Blanks, digits, '.', '+', '-' and '?' (character class 4): no letters,
// so no exponents.
bool reflectionchars(std::string_view line) {
  int flag = 0;
  checkallowedchars(line, 4, flag);
  return flag == 0;
}

std::string reflectionnumber(std::string_view what, int index) {
  return messageformat("(a,i6)", {"Error reading " + std::string(what) + " reflection number", index});
}

// substr clamps to the line's length, so a line shorter than start compares unequal instead of
// throwing.
bool startswith(std::string_view line, std::string_view start) {
  return line.substr(0, start.size()) == start;
}

// Positions an external file after its start line, when one is given.
bool skiptostart(std::istream& file, int& flag) {
  std::string_view start = trimright(input_module.reflstartline);
  if (start.empty()) return true;
  std::string line;
  while (std::getline(file, line)) {
    // A trailing carriage return is cut so that files with CRLF line ends still match the start
    // line. The start line itself is consumed, so reading resumes on the line after it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (startswith(line, start)) return true;
  }
  errormsg("Error - the starting line \"" + std::string(start) + "\" not found in the reflection file!");
  flag = 100;
  return false;
}

// The next reflection line, inline or from the external file; status as
// nextline's. An inline block ends at endf, an external one at the end line
// or the end of the file (both reported as status -1, end of data).
void nextreflectionline(std::istream& file, std::string& line, int& status) {
  const InputModule& im = input_module;
  if (im.externrefl) {
    nextlineextern(line, status, file);
    std::string_view end = trimright(im.reflendline);
    if (status == 0 && !end.empty() && startswith(line, end)) status = -1;
    return;
  }
  // Inline data running out before endf is turned into status -2 after its message, so neither
  // pass mistakes it for a clean end.
  nextline(line, status);
  if (status < 0) {
    errormsg("Preliminary end of file. No keyword endf found.");
    status = -2;
  } else if (status == 0 && isendword(line, "endf")) {
    status = -1;
  }
}

}  // namespace

void readrefl(int pass, std::istream& file, int& flag) {
  QxModule& q = qx_module;
  const InputModule& im = input_module;
  if (im.externrefl && !skiptostart(file, flag)) return;
  std::string line;
  int status = 0;
  if (pass == 1) {
    q.totalf = 0;
    while (true) {
      nextreflectionline(file, line, status);
      // Only an external file is held to this; an empty inline block just leaves totalf at 0.
      if (status == -1 && im.externrefl && q.totalf == 0) {
        // a file named for the data that holds none would leave a job without data
        errormsg("Error, " + reflectionsource() + " holds no reflections.");
        flag = 100;
        return;
      }
      if (status == -1) return;
      // A status of -1 has already returned above, so this breaks only on a read error (positive)
      // or a premature end (negative). Either value is then passed on in flag.
      if (status != 0) break;
      ++q.totalf;
    }
    if (status > 0) {
      errormsg(messageformat("(a,i6)", {"Error reading reflection number", q.totalf + 1}));
      errormsg("Lately reading: " + line);
    }
    flag = status;
    return;
  }

  if (q.terminal)
    std::cout << (im.externrefl ? "  Reading reflections from file " + im.externreflfile + "..."
                                : std::string("  Reading reflections..."))
              << std::endl;
  const int count = q.totalf;
  // refl only grows here. Added entries get sdim zero indices, so the dropped-line count below can
  // read an entry that no line has filled.
  if (static_cast<int>(q.refl.size()) < count) {
    ReflectionEntry blank;
    blank.indices.assign(static_cast<size_t>(q.sdim), 0);
    q.refl.resize(static_cast<size_t>(count), blank);
  }
  const bool fixedcolumns = !im.dataitempos.empty();
  int accepted = 0;
  for (int i = 0; i < count; ++i) {
    nextreflectionline(file, line, status);
    if (status != 0) {
      errormsg(messageformat("(a,i6)", {"Error reading reflection number", i + 1}));
      flag = status;
      return;
    }
    int keep = 0;
    onerefl(fixedcolumns ? fixedcolumnsline(line) : line, accepted + 1, flag, keep);
    if (flag != 0) {
      // The remaining lines of the inline block are passed over up to endf before returning; an
      // external file is left as it is.
      if (!im.externrefl) skipblock("endf");
      return;
    }
    // the line's indices stand in its entry whether it was kept or not
    const auto& h = q.refl[static_cast<size_t>(accepted)].indices;
    // onerefl has written the dropped line's indices into refl[accepted] before rejecting it. The
    // all-zero test keeps F(000) out of droppedbylimits.
    if (!keep && std::any_of(h.begin(), h.end(), [](int32_t x) { return x != 0; })) ++q.droppedbylimits;
    accepted += keep;
  }
  q.totalallocatedf = count;
  // For 10 lines with 3 dropped: totalallocatedf 10, totalf 7, startf 0, endf 6.
  q.totalf = accepted;
  q.startf = 0;
  q.endf = accepted - 1;
  if (count > 0 && accepted == 0) {
    // a job that gave data must not go on as a job without data
    errormsg(fortranformat("(a,i0,a)", {"Error, all ", count, " reflections lie outside the resolution limits "
                                        "(reslimit); no reflection is left to work with."}));
    flag = 100;
    return;
  }
  if (q.terminal) std::cout << "  ...successfully finished." << std::endl;
}

std::string reflectionsource() {
  const InputModule& im = input_module;
  return im.externrefl ? "the reflection file " + im.externreflfile : std::string("the input file");
}

void onerefl(std::string_view line, int index, int& flag, int& accepted) {
  QxModule& q = qx_module;
  InputModule& im = input_module;
  const int n = q.sdim;
  accepted = 1;
  auto fail = [&](const std::string& message, std::string_view why = {}) {
    errormsg(message);
    if (!why.empty()) errormsg(why);
    errormsg("Lately reading: " + std::string(line));
    flag = 100;
  };

  // The character check comes before refl is touched, so a bad line changes no entry.
  if (!reflectionchars(line)) return fail(reflectionnumber("", index));
  ReflectionEntry& r = q.refl[static_cast<size_t>(index - 1)];
  r.indices.resize(static_cast<size_t>(n));
  std::string_view rest = line;
  RVector h(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (!parseint(nextword(rest), r.indices[i])) return fail(reflectionnumber("indices of the", index));
    h[i] = static_cast<float>(r.indices[i]);
  }
  // maxinputsthl grows before the limit test, so it covers rejected reflections too. A rejected
  // line returns with flag untouched and its data columns unread.
  const float s = sinthl(h);
  q.maxinputsthl = std::max(q.maxinputsthl, s);
  if (!withinresolutionlimits(s)) {
    accepted = 0;
    return;
  }
  // Floats hold integers exactly only up to 2^24, and h was converted to float above.
  if (std::any_of(r.indices.begin(), r.indices.end(), [](int32_t x) { return x <= -indexlimit || x >= indexlimit; }))
    return fail(reflectionnumber("indices of the", index),
                "Indices of 16777216 or more in magnitude lie beyond single precision.");

  bool phaseknown = true;
  for (int k = 0; k < im.ndataitems; ++k) {
    DataItemEntry& item = im.dataitem[static_cast<size_t>(k)];
    std::string_view word = nextword(rest);
    bool ok = true;
    if (word.empty()) {
      // Only the dummy and the peak width may keep the previous line's
      // value; an observed quantity must be there.
      switch (item.item) {
        // b and group fall back to 0 on an empty column. An empty phase marks the phase unknown
        // instead of failing, as "?" does below.
        case itemb:
        case itemgroup: item.value = 0.0f; break;
        case itemphase: phaseknown = false; break;
        case itemdummy:
        case itemfwhm: break;
        default: ok = false;
      }
    } else if (item.item == itemphase && word == "?") {
      phaseknown = false;
    } else {
      ok = parsereal(word, item.value);
    }
    if (!ok) return fail(reflectionnumber("the component " + item.word + " of the", index));
  }

  // Intensities are squared amplitudes in single precision everywhere on.
  auto oversized = [&] {
    fail(reflectionnumber("the amplitude of the", index), "The square of the amplitude lies beyond single precision.");
  };
  // The value of an item on this line; null when the list lacks the item,
  // so that no value is taken from outside the list.
  auto value = [&](int kind) -> const float* {
    // The item's recorded position must also lie within the items read on this line. Otherwise the
    // line has no value for it.
    const int p = im.formatflag[kind].position;
    if (im.formatflag[kind].count == 0 || p < 0 || p >= im.ndataitems) return nullptr;
    return &im.dataitem[static_cast<size_t>(p)].value;
  };
  auto noamplitude = [&] {
    fail(reflectionnumber("the amplitude of the", index), "The items of keyword dataformat give no amplitude.");
  };
  r.position = 0;
  r.code = ReflectionCode::observed;
  r.group = 0;
  r.currb = 0.0f;
  r.curramp = 0.0f;
  const float* a = value(itema);
  // haveab is rewritten on every line. It reflects the dataformat items, which are the same for
  // each line.
  q.haveab = a != nullptr ? 1 : 0;
  if (const float* group = value(itemgroup)) {
    // Accepts -0.5 < g < 1e9 and rounds to the nearest integer: 2.4 becomes group 2, -0.4 becomes
    // 0, and -1 fails.
    if (!(*group > -0.5f && *group < 1e9f))
      return fail(reflectionnumber("the component group of the", index),
                  "An overlap group is a number from 1 on, or 0 for a reflection without overlap.");
    r.group = static_cast<int32_t>(std::lround(*group));
    q.ngroups = std::max(q.ngroups, r.group);
  }
  const float* fwhm = value(itemfwhm);
  // The peak width is parked in curra, which fwhm2groups reads later.
  r.curra = fwhm != nullptr ? *fwhm : 0.0f;
  // what the line gives, before the amplitude is formed from it
  auto countnonzero = [&](bool nonzero) {
    if (nonzero && std::any_of(r.indices.begin(), r.indices.end(), [](int32_t x) { return x != 0; }))
      ++q.nonzeroread;
  };

  if (a != nullptr) {
    const float* b = value(itemb);
    if (b == nullptr) return noamplitude();
    r.inputa = *a;
    // B is stored negated, so the entry holds the conjugate. With A = 3 and B = 4, inputb is -4
    // and obsamp is 5.
    r.inputb = -*b;
    r.obsamp = std::sqrt(r.inputa * r.inputa + r.inputb * r.inputb);
    // The square is tested because later code works with intensities, the squared amplitudes, in
    // single precision.
    if (!std::isfinite(r.obsamp * r.obsamp)) return oversized();
    if (r.inputb == -1.23e-7f) r.inputb = 1.0123e-5f;
    countnonzero(*a != 0.0f || *b != 0.0f);
    return;
  }
  float f = 0.0f;
  if (const float* intensity = value(itemintensity)) {
    // Intensities below 1e-5, including negative ones, give F = 0; I = 4 gives F = 2. A positive
    // intensity under the threshold still counts in nonzeroread, which lets the later message say
    // "too small" rather than "0".
    f = *intensity < 1e-5f ? 0.0f : std::sqrt(*intensity);
    countnonzero(*intensity > 0.0f);
  } else if (const float* amplitude = value(itemamplitude)) {
    f = *amplitude;
    countnonzero(f != 0.0f);
  } else if (const float* difference = value(itemampdiff)) {
    f = std::fabs(*difference);
    countnonzero(f != 0.0f);
  } else {
    return noamplitude();
  }
  if (!std::isfinite(f * f)) return oversized();
  r.obsamp = f;
  r.inputa = f;
  r.inputb = 0.0f;
  // Any phase column sets haveab. Only a known phase changes A and B and marks the entry
  // knownphase. For example, phase 0.25 with F = 2 gives phi = pi/2, A ≈ 0 and B = -2.
  if (const float* phase = value(itemphase)) {
    q.haveab = 1;
    if (phaseknown) {
      // phases in cycles; B holds the conjugate
      const float phi = *phase * twopi;
      r.inputa = f * std::cos(phi);
      r.inputb = -f * std::sin(phi);
      r.code = ReflectionCode::knownphase;
    }
  }
}

void convertresolution() {
  QxModule& q = qx_module;
  // A limit counts as given only above -1. inverse turns d into sin(theta)/lambda = 1/(2d), and
  // the 1e-5 floor keeps a zero from dividing by zero.
  auto given = [](float v) { return v > -1.0f; };
  auto inverse = [](float v) { return 1.0f / (2.0f * std::max(v, 1e-5f)); };
  const float r1 = q.reslimit1;
  const float r2 = q.reslimit2;
  if (q.resunits == ResUnits::d) {
    if (q.fillmissinggiven) q.fillmissingsthl = inverse(q.fillmissingsthl);
    // Two limits can come in either order. d limits 1.0 and 5.0 give d from 1 to 5 and
    // sin(theta)/lambda from 0.1 to 0.5. A single limit sets only the high-resolution bound: the
    // smallest d, or the largest sin(theta)/lambda.
    if (given(r2)) {
      q.refldmin = std::min(r1, r2);
      q.refldmax = std::max(r1, r2);
      q.reflsthlmax = inverse(q.refldmin);
      q.reflsthlmin = inverse(q.refldmax);
    } else if (given(r1)) {
      q.refldmin = r1;
      q.reflsthlmax = inverse(r1);
    }
  } else {
    if (given(r2)) {
      q.reflsthlmin = std::min(r1, r2);
      q.reflsthlmax = std::max(r1, r2);
      q.refldmin = inverse(q.reflsthlmax);
      q.refldmax = inverse(q.reflsthlmin);
    } else if (given(r1)) {
      q.reflsthlmax = r1;
      q.refldmin = inverse(r1);
    }
  }
}

void fwhm2groups(int& flag) {
  QxModule& q = qx_module;
  // Only the accepted reflections refl[0 .. endf] are grouped.
  const int nrefl = q.endf + 1;
  if (nrefl < 2) return;
  auto first = q.refl.begin();
  auto last = first + nrefl;

  // 2 theta of every reflection, kept in the current B.
  for (auto r = first; r != last; ++r) {
    RVector h(r->indices.begin(), r->indices.end());
    const float x = sinthl(h) * q.lambda;
    // lambda times sin(theta)/lambda is sin(theta), and asin is defined only up to 1.
    if (x > 1.0f) {
      std::string hkl;
      for (int32_t i : r->indices) hkl += ' ' + std::to_string(i);
      errormsg("Error, the reflection" + hkl + " lies beyond the reach of the wavelength " +
               fortranformat("(f0.4)", {q.lambda}) +
               " (sin(theta) above 1): no diffraction angle for the overlap groups of keyword fwhm.");
      flag = 100;
      return;
    }
    r->currb = 2.0f * std::asin(x) / degree;
  }
  // equal angles keep their order
  std::stable_sort(first, last, [](const ReflectionEntry& a, const ReflectionEntry& b) { return a.currb < b.currb; });

  auto overlap = [&](const ReflectionEntry& a, const ReflectionEntry& b) {
    // Neighbours overlap when their gap is at most fwhmlim times their mean width. With widths 0.2
    // and fwhmlim 1, angles 10.0 and 10.1 overlap, but 10.1 and 20.0 do not.
    return b.currb - a.currb <= q.fwhmlim * (a.curra + b.curra) / 2.0f;
  };
  int groups = 0;
  bool withprevious = false;
  for (int i = 0; i < nrefl; ++i) {
    const bool withnext = i + 1 < nrefl && overlap(q.refl[i], q.refl[i + 1]);
    // A group number is taken only where a run of overlaps begins. Every member of the run shares
    // it, and an isolated reflection gets 0. Angles 10.0, 10.1 and 20.0 give groups 1, 1 and 0.
    if (withnext && !withprevious) ++groups;
    q.refl[i].group = (withnext || withprevious) ? groups : 0;
    withprevious = withnext;
  }
  // This replaces any ngroups taken from a group column of the input.
  q.ngroups = groups;
}

}  // namespace qx
