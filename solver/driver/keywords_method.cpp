/*
 * Reads the method keywords into qx_module, qx_convergence and qx_composition. Handlers that
 * ignore the pass act each time they are called. voxel, finevoxel and normalize act only in the
 * second pass, while maxcycles, composition and ampformatch act only in the first. usephases opens
 * the code-word file in the first pass and reads it in the second. Values are taken word by word
 * from input_module.inbuffer, and inbufferorig supplies file names and element symbols.
 * checkconvergencemode is separate from the handlers: it compares settings made by several
 * keywords and so belongs after all of them.
 */
#include "driver/keywords_method.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keywords_common.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_convergence.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// One integer of at least minimum (cycle counts).
void atleast(int& value, int minimum, const char* message, int& flag) {
  // f is local, so the range test sees only this read, while the flag keeps any earlier error.
  int f = 0;
  oneint(input_module.inbuffer, value, f);
  keepflag(flag, f);
  if (f == 0 && value < minimum) {
    errormsg(message);
    flag = 1;
  }
}

// One real that must be above 0, stored only then: a grid resolution or
// a Shannon factor, which the automatic grid divides by or multiplies with.
void positivereal(std::string& buf, float& value, const char* message, int& flag) {
  // The value is read into a temporary, so zero or a negative number leaves the stored resolution
  // or factor unchanged.
  float v = 0.0f;
  int f = 0;
  onereal(buf, v, f);
  keepflag(flag, f);
  if (f != 0) return;
  if (v > 0.0f) {
    value = v;
    return;
  }
  errormsg(message);
  flag = 1;
}

// The iteration grid (voxel) or the fine grid (finevoxel): "auto", a
// resolution in Angstrom, a Shannon factor, or sdim numbers of voxels.
void readgrid(bool fine, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // These references select the iteration or the fine set of fields, so one body serves both
  // keywords.
  int& autogrid = fine ? m.autofinevoxels : m.autovoxels;
  std::vector<int>& grid = fine ? m.nvoxfine : m.nvoxiter;
  const std::string first = firstword(buf, 0);
  int f = 0;
  if (first == "auto") {
    autogrid = 1;
  } else if (fine && first == "no") {
    // The fine grid is then the iteration grid.
    autogrid = 0;
    // Zeros are stored for every dimension. The max with 0 keeps a negative sdim from becoming a
    // negative size.
    grid.assign(std::max(m.sdim, 0), 0);
  } else if (buf.find("angstrom") != std::string::npos) {
    autogrid = 1;
    positivereal(buf, fine ? m.finegridresolution : m.itergridresolution,
                 fine ? "Error, the grid resolution of the keyword finevoxel must be a positive number!"
                      : "Error, the grid resolution of the keyword voxel must be a positive number!",
                 f);
  } else if (buf.find("shannon") != std::string::npos) {
    autogrid = 1;
    // For the fine grid a Shannon factor clears the resolution, while the iteration grid's
    // resolution is left as it was.
    if (fine) m.finegridresolution = 0.0f;
    positivereal(buf, fine ? m.fineshannonfactor : m.itershannonfactor,
                 fine ? "Error, the Shannon factor of the keyword finevoxel must be a positive number!"
                      : "Error, the Shannon factor of the keyword voxel must be a positive number!",
                 f);
  } else {
    autogrid = 0;
    // One count per structure dimension, for example '48 48 64' when sdim is 3.
    grid.resize(std::max(m.sdim, 0));
    arrayint(buf, grid, f);
    // The check runs only when every count was read, and any count below 1 is refused.
    if (f == 0 && std::any_of(grid.begin(), grid.end(), [](int n) { return n < 1; })) {
      errormsg(fine ? "Error, the numbers of finevoxels must be a positive integer!"
                    : "Error, the numbers of voxels must be a positive integer!");
      flag = 1;
    }
  }
  // positivereal and arrayint report into f, which is folded into flag here. The count check above
  // sets flag directly.
  keepflag(flag, f);
}

// Second pass of usephases code: counts and checks the code words, then
// rewinds the file for the engine, which takes one word per run.
void readcodewords(int& flag) {
  auto& m = qx_module;
  m.ncodewords = 0;
  std::string line;
  while (std::getline(m.codewordunit, line)) {
    // If the line is all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased and then skipped.
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) continue;
    ++m.ncodewords;
    int f = 0;
    // The first bad word stops the loop, so ncodewords is that word's number in the message.
    checkallowedchars(line, 6, f);
    if (f != 0) {
      errormsg("Error: the codeword number " + messageformat("(i3)", {m.ncodewords}) +
               " contains characters other than 0 and 1.");
      flag = 1;
      break;
    }
    // A code word may be shorter than totalf, the number of reflections, but not longer. The size
    // is widened to compare it with totalf.
    if (static_cast<long long>(line.size()) > m.totalf) {
      errormsg(messageformat("(a,i3,a,i4,a)",
                             {"Error: the codeword number ", m.ncodewords,
                              " contains more digits than the number reflections (", m.totalf,
                              ")"}));
      flag = 1;
      break;
    }
  }
  // The engine takes the code words in turn, modulo their number.
  if (flag == 0 && m.ncodewords == 0) {
    errormsg("Error: the codeword file " + m.codewordfile + " contains no codeword.");
    flag = 1;
  }
  // The stream state left by getline at the end of the file is cleared before seeking back to the
  // first word for the engine.
  m.codewordunit.clear();
  m.codewordunit.seekg(0);
}

void opencodewords(int& flag) {
  auto& m = qx_module;
  std::string& orig = input_module.inbufferorig;
  // Drops the word code; the next word of the original line is the file name.
  firstword(orig, 1);
  m.codewordfile = firstword(orig, 1);
  if (isblank(m.codewordfile)) {
    errormsg("Error: Missing filename of the codeword file!");
    flag = 1;
    return;
  }
  // A file opened by an earlier usephases line is closed first.
  if (m.codewordunit.is_open()) m.codewordunit.close();
  std::error_code ec;
  // A directory is never opened, so it fails the is_open test with the same message. The
  // error_code overload keeps is_directory from throwing.
  if (!std::filesystem::is_directory(m.codewordfile, ec))
    m.codewordunit.open(m.codewordfile);
  if (!m.codewordunit.is_open()) {
    errormsg("Error opening file " + m.codewordfile +
             ". Make sure the file exists and check the access rights!");
    flag = 1;
  }
}

}  // namespace

// These handlers read one value straight into their field, with the read status as the flag.
void kwfastfft(int, int& flag) { yesno(input_module.inbuffer, qx_module.fastfft, flag); }
void kwfixf0(int, int& flag) { yesno(input_module.inbuffer, qx_module.fixf0, flag); }
void kwnresshells(int, int& flag) { oneint(input_module.inbuffer, qx_module.nresshells, flag); }
void kwfwhmseparation(int, int& flag) {
  onereal(input_module.inbuffer, qx_module.fwhmlim, flag);
}
void kwlambda(int, int& flag) { onereal(input_module.inbuffer, qx_module.lambda, flag); }

void kwvoxel(int pass, int& flag) {
  if (pass == 2) readgrid(false, flag);
}

void kwfinevoxel(int pass, int& flag) {
  if (pass == 2) readgrid(true, flag);
}

void kwdelta(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // auto is consumed here, and a number is consumed by onereal, so restofline sees only the type
  // word.
  if (firstword(buf, 0) == "auto") {
    firstword(buf, 1);
    m.inautodelta = 1;
    m.cfindelta = 0.0f;
  } else {
    m.inautodelta = 0;
    int f = 0;
    onereal(buf, m.cfindelta, f);
    keepflag(flag, f);
  }
  const std::string kind = restofline(buf);
  // The two spellings of each type give the same value. An empty rest of line keeps the earlier
  // deltatype.
  if (kind == "fraction" || kind == "dynamic") {
    m.deltatype = DeltaType::fraction;
  } else if (kind == "absolute" || kind == "static") {
    m.deltatype = DeltaType::absolute;
  } else if (kind == "sigma") {
    m.deltatype = DeltaType::sigma;
  } else if (!kind.empty()) {
    errormsg("Error: The second value of the keyword delta must be static (absolute) or dynamic "
             "(fraction)!");
    flag = 1;
  }
}

void kwneutrons(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  const std::string word = firstword(buf, 0);
  if (word == "yes" || word == "no") {
    // yes or no also cancels a cycle number set by an earlier line.
    m.neutrons = word == "yes" ? 1 : 0;
    m.startneutrons = 0;
    return;
  }
  // A cycle number: negative densities are allowed from that cycle on.
  oneint(buf, m.startneutrons, flag);
  if (flag == 0) {
    // With a cycle number, neutrons is 0 and startneutrons alone holds the setting.
    m.neutrons = 0;
  } else {
    errormsg("Error: Wrong value of keyword neutrons. The allowed values are \"no\", \"yes\" or "
             "an integer number of cycles!");
  }
}

void kwrandomseed(int, int& flag) {
  auto& m = qx_module;
  // Only the exact word auto, after its trailing blanks are cut, selects an automatic seed;
  // anything else must be an integer.
  if (restofline(input_module.inbuffer) == "auto") {
    m.autors = 1;
  } else {
    m.autors = 0;
    oneint(input_module.inbuffer, m.randomseed, flag);
  }
}

void kwmaxcycles(int pass, int& flag) {
  // The command line's maximum wins; after the first pass a maximum is
  // always known.
  if (pass != 1 || qx_module.inmaxcycles >= 0) return;
  // A maximum below 1 is refused with the message the command line also uses.
  atleast(qx_module.inmaxcycles, 1, maxcyclesbelowone, flag);
}

void kwaddcycles(int, int& flag) {
  // Zero additional cycles is accepted.
  atleast(qx_convergence.stabicyc, 0, "Error: The number of additional cycles must be a non-negative integer.", flag);
}

void kwskipstartcycles(int, int& flag) {
  atleast(qx_convergence.skipstartcyc, 0, "Error: The number of skipped cycles must be a non-negative integer.", flag);
}

void kwconvergencemode(int, int& flag) {
  auto& c = qx_convergence;
  std::string& buf = input_module.inbuffer;
  // The mode is cut to nine characters and stored even when refused, so checkconvergencemode
  // compares the cut word.
  const std::string mode = cut(firstword(buf, 1), 9);
  qx_module.inconvergencemode = mode;
  if (!(mode == convergencemode::never || mode == convergencemode::normal || mode == convergencemode::rvalue ||
        mode == convergencemode::charge || mode == convergencemode::peakiness ||
        mode == convergencemode::symmetry)) {
    errormsg("Error: Wrong value of keyword convergencemode. The allowed values are \"never\", "
             "\"normal\", \"rvalue\", \"charge\", symmetry or \"peakiness\".");
    flag = 1;
    return;
  }
  // never takes no limit, and a missing limit for any other mode keeps that mode's earlier limit.
  if (mode == convergencemode::never || isblank(buf)) return;
  // Each mode's limit, its allowed range (bounds accepted) and its message.
  struct Limit {
    float* value;
    bool (*rejected)(float);
    const char* message;
  };
  // Each branch sets the limit field to write, its rejection test and its message. The final else
  // is charge, the only mode left after the check above.
  Limit limit{};
  if (mode == convergencemode::normal) {
    limit = {&c.limitfom, [](float v) { return v < 0.0f; },
             "Error: The second parameter of \"convergencemode normal\" must be a positive "
             "number."};
  } else if (mode == convergencemode::peakiness) {
    limit = {&c.goodskew, [](float v) { return v < 1.0f; },
             "Error: The second parameter of \"convergencemode peakiness\" must be a number "
             "larger than 1."};
  } else if (mode == convergencemode::symmetry) {
    limit = {&c.goodsym, [](float v) { return v > 100.0f; },
             "Error: The second parameter of \"convergencemode symmetry\" must be a number "
             "smaller than 100."};
  } else if (mode == convergencemode::rvalue) {
    limit = {&c.goodrval, [](float v) { return v < 0.0f; },
             "Error: The second parameter of \"convergencemode rvalue\" must be a positive real "
             "number."};
  } else {
    limit = {&c.goodcharge, [](float v) { return v < 0.0f; },
             "Error: The second parameter of \"convergencemode charge\" must be a positive real "
             "number."};
  }
  // The value is written into the field before the test, so a rejected limit stays stored while
  // the flag is set. Example for rvalue: 25 passes the test and is then stored as 0.25.
  int f = 0;
  onereal(buf, *limit.value, f);
  if (f != 0 || limit.rejected(*limit.value)) {
    errormsg(limit.message);
    flag = f != 0 ? f : 1;
  }
  // The R value is given in percent.
  if (mode == convergencemode::rvalue && f == 0) c.goodrval /= 100.0f;
}

void checkconvergencemode(int& errflag) {
  const auto& m = qx_module;
  // Only mode charge is checked, and both refusals can be reported for one job.
  if (m.inconvergencemode != convergencemode::charge) return;
  if (m.inperform == perform::lde) {
    errormsg("Error: " + std::string(convergencemode::chargeunderlde));
    errflag = 1;
  }
  if (m.fixf0 != 0) {
    errormsg("Error: convergencemode charge cannot judge a job with fixf0 yes: the charge F(000) keeps its input "
             "value in every cycle.");
    errflag = 1;
  }
}

void kwpolish(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  int f = 0;
  yesno(buf, m.polish, f);
  keepflag(flag, f);
  // The yes or no word is dropped before the cycle count is read.
  firstword(buf, 1);
  // The count is read only after yes; after no or a failed word, any further word is ignored.
  if (m.polish != 1 || isblank(buf)) return;
  oneint(buf, m.polishcycles, f);
  // 0 cycles polish nothing; a negative count is no number of cycles
  if (f != 0 || m.polishcycles < 0) {
    errormsg("Error, 'polish yes' can be followed only by an integer number of cycles.");
    flag = f != 0 ? f : 1;
  }
}

void kwusephases(int pass, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // In the second pass only the code words are read, from the file opened in the first pass.
  if (pass == 2) {
    if (m.usephases == usephases::code) readcodewords(flag);
    return;
  }
  // The word is cut to ten characters and stored, and yes is taken as firstcycle.
  const std::string word = cut(firstword(buf, 0), 10);
  m.usephases = word;
  if (word == "yes") {
    m.usephases = usephases::firstcycle;
  } else if (!(word == usephases::no || word == usephases::always || word == usephases::code ||
               word == usephases::firstcycle)) {
    // Any other word must be a cycle count, which gives mode number. Otherwise the stored word
    // remains and the flag is set.
    oneint(buf, m.setphasecycles, flag);
    if (flag == 0) {
      m.usephases = usephases::number;
    } else {
      errormsg("Error: Wrong value of keyword usephases. The allowed values are \"no\", "
               "\"always\", \"firstcycle\", \"code\" or an integer number of cycles!");
    }
  }
  // code opens its file straight away, so a missing file is reported in the first pass.
  if (m.usephases == usephases::code) opencodewords(flag);
}

void kwbiso(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  onereal(buf, m.biso, flag);
  // bisofix is only ever set to 1 here, so a later line without fix does not clear it.
  if (!isblank(buf) && firstword(buf, 1) == "fix") m.bisofix = 1;
}

void kwnormalize(int pass, int& flag) {
  if (pass != 2) return;
  auto& m = qx_module;
  const std::string value = restofline(input_module.inbuffer);
  // yes means the same as wilson, which needs the composition. Composition is read in the first
  // pass, so it is known here wherever its line stands.
  if (value == "wilson" || value == "yes") {
    m.normalizerefl = Normalization::wilson;
    if (qx_composition.elnr == 0) {
      errormsg("Error: Unknown chemical composition, normalization by Wilson plot cannot be "
               "performed.Use the keyword \"composition\" to define the type and number of "
               "atoms in the unit cell.");
      flag = 1;
    }
  } else if (value == "local") {
    m.normalizerefl = Normalization::local;
  } else if (value == "atoms") {
    m.normalizerefl = Normalization::atoms;
  } else if (value == "no") {
    m.normalizerefl = Normalization::none;
  } else {
    errormsg("Sorry, " + value + " is not an allowed value for the keyword normalize.");
    errormsg("Allowed values are \"wilson\", \"atoms\" and \"local\".");
    flag = 1;
  }
}

void kwweakratio(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  int f = 0;
  onereal(buf, m.weakratio, f);
  keepflag(flag, f);
  // weakratiofault gives an empty view for an acceptable ratio and a message otherwise. The
  // message is printed only when the ratio was read.
  if (const std::string_view fault = weakratiofault(m.weakratio); f == 0 && !fault.empty()) {
    errormsg(fault);
    flag = 1;
  }
  if (isblank(buf)) return;
  // The optional second value must be an integer of at least 1.
  oneint(buf, m.setweakcycle, f);
  keepflag(flag, f);
  if (f == 0 && m.setweakcycle < 1) {
    errormsg("Error - the second argument of weakratio must be a positive integer!");
    flag = 1;
  }
  // The third word, if any, chooses the mode; without it the earlier mode stays.
  const std::string mode = restofline(buf);
  if (mode == "relative") {
    m.weakreflmode = WeakMode::relative;
  } else if (mode == "absolute") {
    m.weakreflmode = WeakMode::absolute;
  } else if (!mode.empty()) {
    errormsg("Error, the third parameter of weakratio must be relative or absolute!");
    flag = 1;
  }
}

void kwfdeltaf(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // The keyword alone switches f+deltaf on. The optional weight must not be negative, and 0 is
  // accepted.
  m.fdeltaf = 1;
  if (isblank(buf)) return;
  int f = 0;
  onereal(buf, m.fdeltafw, f);
  keepflag(flag, f);
  if (f == 0 && m.fdeltafw < 0.0f) {
    errormsg("Error - the argument of f+deltaf must be a positive number!");
    flag = 1;
  }
}

void kwcomposition(int pass, int& flag) {
  auto& comp = qx_composition;
  // Read once: the second pass and a repeated line leave the first.
  if (pass != 1 || comp.elnr != 0) return;
  // The element symbols come from the original buffer and are compared with elsmb as written.
  std::string words = input_module.inbufferorig;
  std::vector<std::string> list;
  while (!isblank(words)) {
    const std::size_t before = words.size();
    list.push_back(firstword(words, 1));
    // Stops when firstword consumed nothing, which would otherwise loop forever.
    if (words.size() >= before) break;
  }
  comp.elnr = static_cast<int>(list.size());
  if (comp.elnr == 0) {
    errormsg("Error, no elements found after the keyword composition.");
    flag = 1;
    return;
  }
  // Each element starts with Z 0 and count 1, so 'O' alone counts as one oxygen.
  comp.compos.assign(comp.elnr, {0, 1});
  for (int i = 0; i < comp.elnr; ++i) {
    const std::string& word = list[i];
    // Element symbol, then the count: 'C24' is carbon, 24 atoms.
    const auto digit = word.find_first_of("0123456789");
    const std::string symbol = word.substr(0, digit);
    int z = 0;
    if (symbol == "D") {
      z = 1;  // deuterium scatters X-rays as hydrogen
    } else {
      // Z is the symbol's position in elsmb plus one, so the first entry gives 1; the last match
      // found is kept.
      for (std::size_t k = 0; k < elsmb.size(); ++k)
        if (elsmb[k] == symbol) z = static_cast<int>(k) + 1;
    }
    // An unknown symbol stops the loop, and the elements after it keep their defaults.
    if (z == 0) {
      errormsg("Error, symbol " + symbol + " is not a valid symbol of an element.");
      flag = 1;
      return;
    }
    comp.compos[i][0] = z;
    if (digit == std::string::npos) continue;
    // The count is everything from the first digit on, so 'C24' gives '24'.
    std::string count = word.substr(digit);
    int f = 0;
    oneint(count, comp.compos[i][1], f);
    if (f != 0) {
      errormsg("Error, string " + word +
               " does not have the format \"element symbol and number\".");
      keepflag(flag, f);
    }
  }
}

void kwfips(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  const std::string word = firstword(buf, 0);
  // auto and no take no values; the word is consumed and stored.
  if (word == fips::automatic || word == fips::no) {
    firstword(buf, 1);
    m.fips = word;
    return;
  }
  int f = 0;
  if (word == fips::table) {
    firstword(buf, 1);
    m.fips = fips::table;
    // table reads four reals into fipsparams: the start, end and step of alpha, then the cycle
    // count. The count must be whole to within 1e-5.
    arrayreal(buf, m.fipsparams, f);
    const float cycles = m.fipsparams[3];
    if (f == 0 && std::fabs(cycles - std::round(cycles)) <= 1e-5f) return;
    // A number of cycles that is not whole is reported but not counted.
    errormsg("Error. FIPS table must be followed by three real numbers");
    errormsg("(alpha start, alpha end, alpha step) and one integer (number of FIPS cycles).");
    keepflag(flag, f);
    return;
  }
  // A boost factor and a number of cycles.
  onereal(buf, m.fipsparams[0], f);
  int cycles = 0;
  if (f == 0) oneint(buf, cycles, f);
  if (f == 0) {
    m.fipsparams[1] = static_cast<float>(cycles);
    m.fips = fips::given;
  } else {
    errormsg("Error, keyword FIPS must be followed by 'no', 'auto', 'table',");
    errormsg("or one real and one integer representing the boostfactor and number of cycles.");
    keepflag(flag, f);
  }
}

void kwampformatch(int pass, int& flag) {
  if (pass != 1) return;
  std::string& buf = input_module.inbuffer;
  // The low value is required and the high one optional, and both are read only in the first pass.
  onereal(buf, qx_module.intformatchlow, flag);
  if (isblank(buf)) return;
  int f = 0;
  onereal(buf, qx_module.intformatchhigh, f);
  keepflag(flag, f);
}

}  // namespace qx
