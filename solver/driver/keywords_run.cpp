#include "driver/keywords_run.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keywords_common.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

constexpr std::size_t textwidth = 256;

bool oneof(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Keywords whose value is the whole rest of the line as typed: a file name
// may hold blanks without quotes; a line with the keyword alone gives blank.
void restastyped(std::string& field) {
  field = cut(restofline(input_module.inbufferorig), textwidth);
}

void onedensityformat(std::string& type, int& flag) {
  type = cut(restofline(input_module.inbuffer), textwidth);
  if (!oneof(type, {rhotype::zelk, rhotype::xplor, rhotype::m80, rhotype::cif, rhotype::ccp4})) {
    errormsg("Sorry, " + type + " is not a known format.");
    flag = 1;
  }
}

}  // namespace

void kwperform(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  const std::string mode = firstword(buf, 1);
  m.inperform = cut(mode, textwidth);
  if (!oneof(mode, {perform::cf, perform::lde, perform::dm, perform::aar, perform::fourier, perform::symmetry,
                    perform::workcode, perform::general, perform::clusters})) {
    errormsg("The value of the keyword perform must be CF, AAR, LDE, dm, general, fourier or "
             "symmetry.");
    flag = 1;
  }
  if (mode != perform::workcode) {
    m.randfourierfactor = 0.0f;
  } else {
    int f = 0;
    if (!isblank(buf)) onereal(buf, m.randfourierfactor, f);
    if (f == 0 && !isblank(buf)) oneint(buf, m.largegraph, f);
    if (f == 0 && !isblank(buf)) onereal(buf, m.connstdevfac, f);
    if (f != 0) {
      errormsg("Error reading randfourierfactor.");
      keepflag(flag, f);
    }
  }
  if (mode == perform::general) {
    // The six coefficients stay as typed for the set-up of the iteration
    // scheme; they must read here, or that set-up would silently keep the
    // coefficients of an earlier scheme.
    const std::string coefficients = restofline(buf);
    m.inperform = cut(restofline("general " + coefficients), textwidth);
    // Free format: commas separate numbers as blanks do.
    std::string copy = coefficients;
    std::replace(copy.begin(), copy.end(), ',', ' ');
    std::array<float, 6> g{};
    int f = 0;
    arrayreal(copy, g, f);
    keepflag(flag, f);
  }
  if (mode == perform::clusters) m.clusan = 1;
}

void kwtitle(int, int&) { restastyped(qx_module.title); }
void kwfilebase(int, int&) { restastyped(qx_module.filebase); }
void kwfullreflections(int, int&) { restastyped(qx_module.expreffile); }
void kwreferencefile(int, int&) { restastyped(qx_module.refrhofile); }
void kwenvelopefile(int, int&) { restastyped(qx_module.envrhofile); }
void kwcommandfile(int, int&) { restastyped(qx_module.comfile); }

void kwexpandedlog(int, int& flag) { yesno(input_module.inbuffer, qx_module.expandedlog, flag); }
void kwcoverage(int, int& flag) { yesno(input_module.inbuffer, qx_module.calccoverage, flag); }
void kwrewriteoutput(int, int& flag) {
  yesno(input_module.inbuffer, qx_module.rewriteoutput, flag);
}
void kwanalyzepeaks(int, int& flag) { yesno(input_module.inbuffer, qx_module.analpeaks, flag); }
void kwclusteranalysis(int, int& flag) { yesno(input_module.inbuffer, qx_module.clusan, flag); }
void kwdetailedphases(int, int& flag) {
  oneint(input_module.inbuffer, qx_module.detailedphases, flag);
}

void kwterminal(int, int& flag) {
  std::string& buf = input_module.inbuffer;
  int f = 0;
  yesno(buf, qx_module.terminal, f);
  keepflag(flag, f);
  firstword(buf, 1);
  const std::string second = firstword(buf, 1);
  if (second == "keep") {
    qx_module.keepwindow = 1;
  } else if (!isblank(second)) {
    errormsg("Error, the second value of terminal must be \"keep\" (or blank)!");
    flag = 1;
  }
}

void readrhofiles() {
  auto& m = qx_module;
  std::string& buf = input_module.inbufferorig;
  m.outrhonr = 0;
  while (!isblank(buf)) {
    ++m.outrhonr;
    if (m.outrhonr > QxModule::maxoutrho) {
      errormsg("Warning, maximum number of allowed density files exceeded. Only the first" +
               fortranformat("(i3)", {QxModule::maxoutrho}) + " will be considered.");
      m.outrhonr = QxModule::maxoutrho;
      buf.clear();
      break;
    }
    const std::size_t before = buf.size();
    m.outrhofile[m.outrhonr - 1] = firstword(buf, 1);
    // An unclosed quote gives a blank name that can't be taken off: keep
    // it once (the set-up step then finds no format for it) and stop.
    if (buf.size() >= before) break;
  }
}

void kwoutputfile(int pass, int&) {
  if (pass == 1) readrhofiles();
}

void kwoutputformat(int pass, int& flag) {
  if (pass != 2) return;
  auto& m = qx_module;
  for (int i = 0; i < m.outrhonr; ++i) {
    std::string word = firstword(input_module.inbuffer, 1);
    if (isblank(word)) word = rhotype::none;
    m.outrhotype[i] = word;
    if (!oneof(word, {rhotype::none, rhotype::zelk, rhotype::xplor, rhotype::m80, rhotype::shelxsym, rhotype::ccp4})) {
      errormsg("Sorry, " + word + " is not a known density format.");
      flag = 1;
    }
  }
}

void kwreferenceformat(int, int& flag) { onedensityformat(qx_module.refrhotype, flag); }
void kwmodelformat(int, int& flag) { onedensityformat(qx_module.modelrhotype, flag); }
void kwenvelopeformat(int, int& flag) { onedensityformat(qx_module.envrhotype, flag); }

void kwmodelfile(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbufferorig;
  m.modelrhofile = firstword(buf, 1);
  // A few words name a start computed by the program instead of a file.
  const std::string word = tolow(m.modelrhofile);
  if (word == "patterson") {
    m.modelrhofile = m.modelrhotype = rhotype::patterson;
  } else if (word == "superposition") {
    m.modelrhofile = m.modelrhotype = rhotype::supminfunction;
  } else if (word == "random") {
    m.modelrhofile = m.modelrhotype = rhotype::random;
  }
  if (!isblank(buf)) onereal(buf, m.randmodelfactor, flag);
}

void kwbestdensities(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  int f = 0;
  oneint(buf, m.nbestrho, f);
  keepflag(flag, f);
  // The kept densities are each a record in memory and a set of files;
  // their count is shown in three digits.
  constexpr int maxbestrho = 999;
  if (f == 0 && m.nbestrho < 1) {
    errormsg("Error, the value of bestdensities must be positive!");
    flag = 1;
  } else if (f == 0 && m.nbestrho > maxbestrho) {
    errormsg(fortranformat("(a,i3,a)", {"Error, the value of bestdensities must not exceed ", maxbestrho, "!"}));
    flag = 1;
  }
  const std::string fom = restofline(buf);
  if (fom.empty()) return;
  constexpr std::array<std::string_view, 4> foms = {"rvalue", "reference", "symmetry",
                                                    "peakiness"};
  const auto it = std::find(foms.begin(), foms.end(), fom);
  if (it != foms.end()) {
    m.saverhofom = static_cast<int>(it - foms.begin());
  } else {
    errormsg("Error, the second value of bestdensities must be rvalue, reference or symmetry!");
    flag = 1;
  }
}

void kwrepeatmode(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  m.repeatmode = cut(firstword(buf, 0), 9);
  if (oneof(m.repeatmode, {repeatmode::never, repeatmode::nosuccess, repeatmode::always})) return;
  int f = 0;
  oneint(buf, m.repeatattempts, f);
  if (f == 0) {
    m.repeatmode = repeatmode::number;
  } else {
    errormsg("Error: Wrong value of keyword repeatmode. The allowed values are \"never\", "
             "\"nosuccess\", \"always\" or an integer number of repetitions!");
    keepflag(flag, f);
  }
  // Summing is asked only together with a number of runs; a bad word here
  // is reported but does not count as an input error.
  const std::string sum = restofline(buf);
  if (sum == "sumgood") {
    m.wantsumrho = SumMode::converged;
  } else if (sum == "sumall") {
    m.wantsumrho = SumMode::all;
  } else if (!sum.empty()) {
    errormsg("Error: Wrong second value of keyword repeatmode. The allowed values are sumall or "
             "sumgood!");
  }
}

void kwviewprogress(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  const std::string viewer = firstword(buf, 1);
  if (viewer == "no") {
    m.viewprogress = ProgressViewer::none;
  } else if (viewer == "chimera") {
    m.viewprogress = ProgressViewer::chimera;
  } else if (viewer == "vesta") {
    m.viewprogress = ProgressViewer::vesta;
  } else {
    errormsg("Error: The only allowed value of viewprogress is currently \"chimera\" and "
             "\"vesta\".");
    flag = 1;
  }
  if (isblank(buf)) return;
  int f = 0;
  oneint(buf, m.viewprogressperiod, f);
  // A period below 1 is reported only: the engine then never updates.
  if (f != 0 || m.viewprogressperiod < 1)
    errormsg("Error, the second value of viewprogress must be a positive integer");
  keepflag(flag, f);
}

void kwpresentationmode(int pass, int& flag) {
  if (pass != 1) return;
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  int count = 0;
  while (!isblank(buf)) {
    const std::size_t before = buf.size();
    firstword(buf, 1);
    ++count;
    // An unclosed quote is a word that cannot be taken off: count it and
    // let the number reader below reject it, instead of looping forever.
    if (buf.size() >= before) break;
  }
  if (count % 2 != 0) {
    errormsg("Error: Even number of parameters expected after presentationmode");
    flag = 1;
    return;
  }
  // A repeated line replaces the pairs of the first (and is an error of
  // the end-of-pass check anyway).
  m.presmodenr = count / 2;
  m.presmodelimits.assign(m.presmodenr, 0);
  m.presmodetimes.assign(m.presmodenr, 0);
  std::vector<int> values(count);
  int f = 0;
  arrayint(input_module.inbufferorig, values, f);
  keepflag(flag, f);
  if (f != 0) return;
  for (int i = 0; i < m.presmodenr; ++i) {
    m.presmodelimits[i] = values[2 * i];
    m.presmodetimes[i] = values[2 * i + 1];
  }
}

void kwmem(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  int f = 0;
  yesno(buf, m.mem, f);
  keepflag(flag, f);
  firstword(buf, 1);
  if (!isblank(buf)) {
    oneint(buf, m.memcycles, f);
    keepflag(flag, f);
  }
  if (!isblank(buf)) {
    onereal(buf, m.memlimit, f);
    keepflag(flag, f);
  }
}

void guesstype(const std::string& name, std::string& format) {
  const std::string trimmed = restofline(name);
  const auto dot = trimmed.rfind('.');
  if (dot == std::string::npos) return;
  const std::string_view ext = std::string_view(trimmed).substr(dot + 1);
  // Compared as typed: "map.XPLOR" is no known extension.
  if (ext == "ccp4") format = rhotype::ccp4;
  else if (ext == "cif") format = rhotype::cif;
  else if (ext == "ins") format = rhotype::shelxsym;
  else if (ext == "m80") format = rhotype::m80;
  else if (ext == "m81") format = rhotype::zelk;
  else if (ext == "xplor") format = rhotype::xplor;
  else format = rhotype::unknown;
}

}  // namespace qx
