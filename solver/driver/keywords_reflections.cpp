/*
 * Handlers for the keywords of the reflection data. Each handler takes the rest of its keyword
 * line from input_module: inbuffer, or inbufferorig where case and blanks must survive. It stores
 * the value in input_module or qx_module, and on a bad value it prints a message and sets flag to
 * 100. kwfbegin opens the reflection block, which is a random structure, an external file, an
 * xplor grid or inline lines; in pass 2 it first builds the metric, so cell must already have been
 * read. setupreflections runs after each pass to size the reflection array and settle defaults
 * that depend on the whole input.
 */
#include "driver/keywords_reflections.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "data/xplor_map.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/dataformat.h"
#include "driver/keyword_reader.h"
#include "driver/metric.h"
#include "driver/reflection_input.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// The rest of the line as typed; a leading double quote is dropped and a
// final one becomes a blank, so that a value may begin with blanks.
std::string quotedrest() {
  // Trailing blanks are trimmed first, so the closing quote is the last character. Example: "  h k
  // l" gives "  h k l " with its leading blanks kept. A lone quote gives a single blank, because
  // its end is turned into a blank before the front is checked.
  std::string text(trimright(input_module.inbufferorig));
  if (!text.empty() && text.back() == '"') text.back() = ' ';
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  return text;
}

}  // namespace

void kwdataformat(int, int& flag) { dataformat(input_module.inbuffer, flag); }

// Kept trimmed; setupreflections reads it after pass 1 to build the column positions.
void kwdataitemwidths(int, int&) { input_module.dataitemwidths = std::string(trimright(input_module.inbuffer)); }

void kwreflstartline(int, int&) { input_module.reflstartline = quotedrest(); }

void kwreflendline(int, int&) { input_module.reflendline = quotedrest(); }

void kwreflectionlist(int, int& flag) {
  std::string word = firstword(input_module.inbuffer, 1);
  // The word is stored even when it is rejected below.
  qx_module.reflectionlist = word;
  if (word != "general" && word != "unique") {
    errormsg("Error: The aprameter of the keyword reflectionlist must be unique or general!");
    flag = 100;
  }
}

void kwresunits(int, int& flag) {
  std::string_view rest = trimright(input_module.inbuffer);
  // The whole rest must match, so "d 2" is rejected.
  if (rest == "d") {
    qx_module.resunits = ResUnits::d;
  } else if (rest == "sthl") {
    qx_module.resunits = ResUnits::sthl;
  } else {
    errormsg("Error: the value of keyword resunits can be only d or sthl.");
    flag = 100;
  }
}

void kwreslimit(int pass, int& flag) {
  // Both limits are read in pass 1 only; pass 2 leaves them alone.
  if (pass != 1) return;
  std::string& buffer = input_module.inbuffer;
  std::string word = firstword(buffer, 0);
  // A first word of d or sthl is the older form of this line, which carried the units.
  if (word == "d" || word == "sthl") {
    errormsg("Error: obsolete syntax for reslimit. Use keyword resunits to define d/sthl.");
    flag = 100;
    return;
  }
  onereal(buffer, qx_module.reslimit1, flag);
  // The second limit is optional and is read only after the first read cleanly.
  if (flag == 0 && !firstword(buffer, 0).empty()) onereal(buffer, qx_module.reslimit2, flag);
}

void kwmissing(int pass, int& flag) {
  if (pass != 1) return;
  QxModule& q = qx_module;
  std::string& buffer = input_module.inbuffer;
  std::string word = firstword(buffer, 1);
  static const struct {
    const char* word;
    MissingMode mode;
  } modes[] = {{"zero", MissingMode::zero},
               {"float", MissingMode::floating},
               {"bound", MissingMode::bound},
               {"boundsum", MissingMode::boundsum}};
  // automatic is not in the table, so it marks "no word matched".
  MissingMode mode = MissingMode::automatic;
  for (const auto& k : modes)
    if (word == k.word) mode = k.mode;
  if (mode == MissingMode::automatic) {
    errormsg("Error: The first value of the keyword missing must be zero, float, bound, boundsum or extrapolate!");
    flag = 100;
    return;
  }
  q.missingmode = mode;
  // Two optional numbers follow: the limit for filling missing reflections, then the bound factor.
  if (firstword(buffer, 0).empty()) return;
  onereal(buffer, q.fillmissingsthl, flag);
  if (flag != 0) return;
  // This marks the limit as typed, so setupreflections will not lower it to maxinputsthl.
  q.fillmissinggiven = 1;
  if (!firstword(buffer, 0).empty()) onereal(buffer, q.missingbndfactor, flag);
}

void kwfbegin(int pass, int& flag) {
  QxModule& q = qx_module;
  InputModule& im = input_module;
  std::string rest(trimright(im.inbufferorig));
  std::string low = tolow(rest);
  const bool random = firstword(low, 0) == "randomstructure";
  // Any text other than randomstructure names an external file. An empty line means the
  // reflections come from the input itself or from an xplor grid.
  im.externrefl = random || rest.empty() ? 0 : 1;
  if (random) {
    // Takes the word randomstructure off low; what remains may be the integer seed.
    firstword(low, 1);
    q.generaterandom = 1;
    if (!low.empty()) oneint(low, q.randstructureseed, flag);
    // A random structure reads no reflections.
    q.totalf = 0;
  }
  // The metric, needed for the resolution of every reflection, is computed
  // here in the second pass: the cell must have been read by now. Without
  // it an inline block is passed over, as the first pass took its lines.
  const bool inlineblock = !random && !im.externrefl && !im.hklxplor;
  if (pass == 2 && !q.metricdone) {
    // The cell counts as missing when it has fewer than rdim values or when its first rdim values
    // are all zero. Example: rdim 3 and cell {0,0,0,90,90,90} is an error.
    if (q.cell.size() < static_cast<size_t>(q.rdim) ||
        std::all_of(q.cell.begin(), q.cell.begin() + q.rdim, [](float a) { return a == 0.0f; })) {
      errormsg("Error, keyword cell must stand before fbegin in the input file.");
      flag = 100;
    } else {
      allfromcell(flag);
    }
    if (flag != 0) {
      if (inlineblock) skipblock("endf");
      return;
    }
  }
  // A random structure has neither a file nor a block to read.
  if (random) return;

  std::ifstream file;
  // For an inline block the stream stays unopened.
  if (im.externrefl) {
    im.externreflfile = rest;
    file.open(rest);
    if (!file.is_open()) {
      errormsg("Error opening file " + rest + ". Make sure the file exists and check the access rights!");
      flag = 100;
      return;
    }
  }
  if (im.hklxplor) {
    // The grid reader takes only the pass, so no flag is set here.
    readreflfromxplorgrid(pass);
    return;
  }
  readrefl(pass, file, flag);
}

void setupreflections(int pass, int& flag) {
  QxModule& q = qx_module;
  InputModule& im = input_module;
  if (pass == 1) {
    convertresolution();
    // Each entry starts with sdim zero indices. Example: totalf 500 and sdim 4 give 500 entries of
    // 4 zeros.
    if (q.totalf >= 1) {
      ReflectionEntry blank;
      blank.indices.assign(static_cast<size_t>(q.sdim), 0);
      q.refl.assign(static_cast<size_t>(q.totalf), blank);
    }
    if (!trimright(im.dataitemwidths).empty()) dataitemcolumns(flag);
    return;
  }
  // An untyped limit is capped at the largest input sinθ/λ. Example: maxinputsthl 0.6 and
  // fillmissingsthl 0.8 give 0.6.
  if (!q.fillmissinggiven) q.fillmissingsthl = std::min(q.maxinputsthl, q.fillmissingsthl);
  // Groups are built from peak widths only when none were given.
  if (q.havefwhm == 1 && q.ngroups == 0) fwhm2groups(flag);
  if (q.missingmode == MissingMode::automatic)
    q.missingmode = q.normalizerefl == Normalization::none ? MissingMode::floating : MissingMode::bound;
  im.dataitempos.clear();
}

}  // namespace qx
