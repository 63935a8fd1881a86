/*
 * Reads the histogram-matching, symmetry-matching, envelope and symmetry-analysis keywords into
 * qx_module. Each handler takes words from input_module.inbuffer, or from inbufferorig for file
 * names. It reports through errormsg and sets its flag, and keepflag keeps an earlier error on the
 * line from being cleared by later good values. The histogram keyword has three forms. A bare
 * keyword starts a block that is read in two passes: counthistogram sizes it and fillhistogram
 * fills hmgramm. The composition and structure forms store a negative code in hmclasses instead of
 * a class count.
 */
#include "driver/keywords_densmod.h"

#include <string>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keyword_reader.h"
#include "driver/keywords_common.h"
#include "driver/state/input_module.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Histograms from a model are computed for ordinary 3D structures only.
bool ordinary3d(int& flag) {
  // Both the real and the structure dimension must be 3. Otherwise the message is printed and the
  // flag set, and the caller decides whether to go on.
  if (qx_module.rdim == 3 && qx_module.sdim == 3) return true;
  errormsg("Error: Calculation of histogram from composition works only for ordinary 3D "
           "structures. If you want to use the histogram-matching option, please supply an "
           "external histogram");
  flag = 1;
  return false;
}

void histogramfromcomposition(int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // Both checks run before the return, so a job that fails both gets both messages.
  const bool is3d = ordinary3d(flag);
  if (qx_composition.elnr == 0) {
    errormsg("Error: Unknown chemical composition, the histogram cannot be calculated from "
             "composition.Use the keyword \"composition\" to define the type and number of "
             "atoms in the unit cell.");
    flag = 1;
  }
  if (!is3d || qx_composition.elnr == 0) return;
  // Drops the word composition; the next word, if any, is the B value.
  firstword(buf, 1);
  if (isblank(buf) || firstword(buf, 0) == "wilson") {
    m.bisohm = -100.0f;  // the Wilson-plot value
  } else {
    int f = 0;
    onereal(buf, m.bisohm, f);
    if (f != 0) {
      errormsg("Error - the second value after \"histogram composition\" must be either "
               "'wilson' or a real number!");
      keepflag(flag, f);
    }
  }
  // -10 marks a histogram computed from composition in place of a class count. The structure form
  // uses -20, and a block leaves a count of at least 1.
  m.hmclasses = -10;
}

void histogramfromstructure(int& flag) {
  auto& m = qx_module;
  // The dimension check only reports; the file name is still read and hmclasses still set.
  ordinary3d(flag);
  std::string& orig = input_module.inbufferorig;
  // The first word of the original line is the value structure, which is dropped before the file
  // name is taken.
  firstword(orig, 1);
  m.modelstrfile = firstword(orig, 1);
  if (isblank(m.modelstrfile)) {
    errormsg("Error - the keyword \"histogram structure\" must be followed by the name of the "
             "structure file!");
    flag = 1;
  }
  m.hmclasses = -20;
}

// First pass: hmclasses is one less than the number of lines before the end
// word, the number of the highest class.
int counthistogram(const std::string& endword) {
  auto& m = qx_module;
  m.hmclasses = -1;
  for (;;) {
    int status = 0;
    nextline(input_module.inbuffer, status);
    // A negative status means end of file before the end word. A positive one is a read error,
    // reported with the count reached so far.
    if (status < 0) {
      errormsg("Preliminary end of file. No keyword " + endword + " found.");
      return status;
    }
    if (status > 0) {
      errormsg(messageformat("(a,i6)", {"Error reading histogramm class number", m.hmclasses}));
      return status;
    }
    // Example: two class lines and then the end word take the count from -1 to 0, 1 and 2. The
    // decrement leaves 1, the index of the highest class.
    ++m.hmclasses;
    if (isendword(input_module.inbuffer, endword)) {
      --m.hmclasses;
      break;
    }
  }
  // Matching needs a lowest and a highest class; with one line the even
  // fractions would divide by zero.
  if (m.hmclasses < 1) {
    errormsg("Error, the histogram block must hold at least two class lines.");
    return 1;
  }
  return 0;
}

// Second pass: either every line holds the fraction and the target density,
// or every line the density alone with fractions running evenly from 0 to 1;
// the first line decides. A line that fails ends the reading, and the rest
// of the block is passed over.
int fillhistogram(const std::string& endword) {
  auto& m = qx_module;
  // Nothing is read when the first pass found fewer than two class lines; that pass already
  // reported it.
  if (m.hmclasses < 1) return 0;
  // Indices run from 0 to hmclasses, one entry per class line. The loop reads exactly that many
  // lines and leaves the end-word line unread.
  m.hmgramm.resize(m.hmclasses + 1);
  bool twovalues = false;
  for (int i = 0; i <= m.hmclasses; ++i) {
    int status = 0;
    nextline(input_module.inbuffer, status);
    if (status != 0) return status;
    std::string& buf = input_module.inbuffer;
    HistogramClass& cls = m.hmgramm[i];
    if (i == 0) {
      // A copy is tested so that buf keeps its first word for onereal. If a word remains after the
      // first is dropped, each line holds two values.
      std::string words = buf;
      firstword(words, 1);
      twovalues = !isblank(words);
    }
    int f = 0;
    if (twovalues) {
      onereal(buf, cls.fraction, f);
      if (f == 0) onereal(buf, cls.target, f);
    } else {
      onereal(buf, cls.target, f);
      // Example: with hmclasses 4, class i gets the fraction i/4, that is 0, 0.25, 0.5, 0.75 and
      // 1.
      cls.fraction = static_cast<float>(i) / static_cast<float>(m.hmclasses);
    }
    if (f != 0) {
      skipblock(endword);
      return f;
    }
  }
  return 0;
}

// hmparameters and smparameters: start cycle, period, and optionally
// whether the reflection groups are repartitioned afterwards.
void cycleparameters(const char* name, int& start, int& step, int& repart, int& flag) {
  std::string& buf = input_module.inbuffer;
  const std::string keyword = name;
  // The start and the period are both required. A missing or unreadable one ends the handler
  // before the range test.
  for (int* value : {&start, &step}) {
    if (isblank(buf)) {
      errormsg("Error, two values expected after the keyword " + keyword + "!");
      flag = 1;
      return;
    }
    int f = 0;
    oneint(buf, *value, f);
    if (f != 0) {
      keepflag(flag, f);
      return;
    }
  }
  // A start of 0 switches the step off, whatever its period.
  if (start < 0 || (start != 0 && step < 1)) {
    errormsg("Error, both values of " + keyword + " must be positive!");
    flag = 1;
  }
  if (isblank(buf)) return;
  int f = 0;
  // The optional third value goes to repart.
  yesno(buf, repart, f);
  if (f != 0) {
    errormsg("Error, the third value of " + keyword + " must be yes or no!");
    keepflag(flag, f);
  }
}

}  // namespace

int readhistogram(int pass) {
  // The end word comes from the keyword table entry of histogram, so both passes stop at the same
  // word.
  const std::string endword = input_module.kwd[findkwd("histogram")].endword;
  return pass == 1 ? counthistogram(endword) : fillhistogram(endword);
}

void kwhistogram(int pass, int& flag) {
  // The first word is only looked at here. The composition and structure readers drop it
  // themselves.
  const std::string word = firstword(input_module.inbuffer, 0);
  if (isblank(word)) {
    // An empty rest of line means the block follows. The status of reading it becomes the flag
    // without clearing an earlier error.
    keepflag(flag, readhistogram(pass));
  } else if (word == "composition") {
    histogramfromcomposition(flag);
  } else if (word == "structure") {
    histogramfromstructure(flag);
  } else {
    errormsg("Error - the allowed first value of the keyword histogram is composition or "
             "structure.");
    flag = 1;
  }
}

void kwhmwait(int, int& flag) { yesno(input_module.inbuffer, qx_module.hmwait, flag); }

void kwmodelrepartition(int, int& flag) {
  yesno(input_module.inbuffer, qx_module.modelrepart, flag);
}

void kwhmparameters(int, int& flag) {
  auto& m = qx_module;
  cycleparameters("hmparameters", m.inhmstartc, m.inhmstepc, m.hmrepart, flag);
}

void kwsmparameters(int, int& flag) {
  auto& m = qx_module;
  // The keyword switches symmetry matching on even when its values fail.
  m.symmatch = 1;
  cycleparameters("smparameters", m.insmstartc, m.insmstepc, m.smrepart, flag);
}

void kwenvelopeparameters(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  int f = 0;
  // Unlike cycleparameters, both values must be at least 1. f carries a failure out of the loop so
  // that the range test is skipped.
  for (int* value : {&m.envstartc, &m.envstepc}) {
    if (isblank(buf)) {
      errormsg("Error, at least two values expected after the keyword envelopeparameters!");
      flag = 1;
      f = 1;
      break;
    }
    oneint(buf, *value, f);
    keepflag(flag, f);
    if (f != 0) break;
  }
  if (f == 0 && (m.envstartc < 1 || m.envstepc < 1)) {
    errormsg("Error, both values of envelopeparameters must be positive integers!");
    flag = 1;
  }
  // The third and fourth values are read even after a failure of the first
  // two, which keeps the line an error all the same.
  if (isblank(buf)) return;
  onereal(buf, m.envzerolevel, f);
  if (f != 0) {
    errormsg("Error, cannot read the third parameter of the keyword envelopeparameters!");
    keepflag(flag, f);
  }
  if (isblank(buf)) return;
  onereal(buf, m.envcutmin, f);
  if (f != 0) {
    errormsg("Error, cannot read the fourth parameter of the keyword envelopeparameters!");
    keepflag(flag, f);
  }
}

void kwsearchsymmetry(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // The mode word is consumed. A blank line leaves both switches as they were.
  const std::string mode = firstword(buf, 1);
  // searchsym: origin search after a run; averagesym: averaging over the
  // symmetry found.
  if (mode == "no") {
    m.searchsym = 0, m.averagesym = 0;
  } else if (mode == "shift") {
    m.searchsym = 1, m.averagesym = 0;
  } else if (mode == "average") {
    m.searchsym = 1, m.averagesym = 1;
  } else if (mode == "fixaverage") {
    m.searchsym = 0, m.averagesym = 1;
  } else if (!isblank(mode)) {
    errormsg("Error: Wrong value of keyword searchsymmetry. The allowed values are \"no\", "
             "\"shift\", or \"average\"!");
    flag = 1;
  }
  if (isblank(buf)) return;
  // The second word is cut to three characters before the comparison, so for example 'newest' is
  // read as new.
  m.symroutine = cut(firstword(buf, 1), 3);
  if (m.symroutine != "old" && m.symroutine != "new") {
    errormsg("Error: Wrong value of keyword searchsymmetry. The second string can be \"old\" or "
             "\"new\"!");
    flag = 1;
  }
}

void kwderivesymmetry(int, int& flag) {
  auto& m = qx_module;
  std::string& buf = input_module.inbuffer;
  // The word is cut to three characters before it is compared with the derivesym constants.
  m.derivesym = cut(firstword(buf, 1), 3);
  if (m.derivesym != derivesym::no && m.derivesym != derivesym::yes && m.derivesym != derivesym::use) {
    errormsg("Error: Wrong value of keyword derivesymmetry. The allowed values are \"no\", "
             "\"yes\", or \"use\"!");
    flag = 1;
    return;
  }
  // The agreement limit is read only after yes or use; after no, any further word is ignored.
  if (m.derivesym == derivesym::no || isblank(buf)) return;
  int f = 0;
  onereal(buf, m.limitagrfac, f);
  if (f != 0) {
    errormsg("Error, 'derivesymmetry yes|use' can be followed only by a real number.");
    keepflag(flag, f);
  }
}

void kwphisymtype(int, int& flag) {
  int f = 0;
  oneint(input_module.inbuffer, qx_module.coinccode, f);
  keepflag(flag, f);
  const int code = qx_module.coinccode;
  // The code is checked against QxModule's mean-square and correlation codes only when it was
  // read.
  if (f == 0 && code != QxModule::coincmeansquare && code != QxModule::coinccorrelation) {
    errormsg("Error, the value of phisymtype must be 1 or 2!");
    flag = 1;
  }
}

}  // namespace qx
