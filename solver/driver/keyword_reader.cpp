/*
 * Builds and searches the keyword table in input_module, opens the input file named on the command
 * line or asked for on the screen, and reads that file in input_module.passnr passes. Each pass
 * takes the first word of every line, in lower case, as the keyword. It counts that word in its
 * row and calls the row's handler, counting an error when the handler leaves flag nonzero. After
 * the last line, readpass checks centers against sgcode. Then errorcheck reports repeated and
 * missing compulsory keywords and resets the counts, afterpass runs, and the file is rewound for
 * the next pass.
 */
#include "driver/keyword_reader.h"

#include <filesystem>
#include <iostream>

#include "driver/base/fortran_format.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/keywords_method.h"
#include "driver/run_setup.h"
#include "driver/state/qx_module.h"

namespace qx {

// Groups must be added before the keywords that name them, because newkwd turns the group name
// into a row number at the moment it is called.
int newkwdgroup(std::string_view name, int status) {
  input_module.kwdgroup.push_back(KeywordGroup{std::string(name), status});
  return static_cast<int>(input_module.kwdgroup.size()) - 1;
}

int newkwd(std::string_view name, std::string_view endword, std::string_view group, KeywordHandler handler) {
  KeywordEntry entry;
  entry.name = std::string(name);
  entry.endword = std::string(endword);
  entry.handler = handler;
  // A group name with no row leaves -1, and errorcheck then never treats the keyword as
  // compulsory. With duplicate group names the loop does not stop early, so the last matching row
  // wins.
  entry.group = -1;
  for (size_t g = 0; g < input_module.kwdgroup.size(); ++g)
    if (input_module.kwdgroup[g].name == group) entry.group = static_cast<int>(g);
  input_module.kwd.push_back(entry);
  return static_cast<int>(input_module.kwd.size()) - 1;
}

// Changes only the group rows; errorcheck reads the status when it runs, so a new status takes
// effect at the next end-of-pass check.
void flagkwdgroup(std::string_view name, int status) {
  for (KeywordGroup& g : input_module.kwdgroup)
    if (g.name == name) g.status = status;
}

// Exact, case-sensitive match: readpass lowers the word before the look-up, since the table names
// are lower case. With duplicate names the first row wins.
int findkwd(std::string_view name) {
  for (size_t k = 0; k < input_module.kwd.size(); ++k)
    if (input_module.kwd[k].name == name) return static_cast<int>(k);
  return -1;
}

bool versionquery(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "-V" || args[0] == "--version");
}

namespace {

bool openinputfile(const std::string& name) {
  // Closing and clearing first lets a second attempt open cleanly after a failed open has left
  // fail bits set.
  input_module.inunit.close();
  input_module.inunit.clear();
  std::error_code ec;
  // A directory is refused so that the loop asks again; the error-code overload keeps is_directory
  // from throwing on a path it cannot examine.
  if (std::filesystem::is_directory(name, ec)) return false;
  input_module.inunit.open(name);
  return input_module.inunit.is_open();
}

}  // namespace

void initinput(const std::vector<std::string>& args) {
  std::string& infile = qx_module.infile;
  infile = args.empty() ? std::string() : args[0];
  for (;;) {
    if (trimright(infile).empty()) {
      std::cout << "Please, give the name of the input file: " << std::flush;
      if (!std::getline(std::cin, infile))
        stopprogram("Error, no input file was given (end of the keyboard input).");
      // Drops the carriage return left by keyboard input with CRLF line ends.
      if (!infile.empty() && infile.back() == '\r') infile.pop_back();
      continue;
    }
    infile = std::string(trimright(infile));
    if (openinputfile(infile)) break;
    errormsg("Error, can't open file \"" + infile + "\".");
    infile.clear();
  }
  // A blank second argument counts as absent and leaves inmaxcycles as it was.
  if (args.size() >= 2 && !trimright(args[1]).empty()) {
    std::string word = args[1];
    int flag = 0;
    oneint(word, qx_module.inmaxcycles, flag);
    // "0" reads with flag 0 but fails the test below 1, so it stops the program like an unreadable
    // word does.
    if (flag != 0 || qx_module.inmaxcycles < 1) {
      errormsg("Error: The second program argument (maximum number of cycles) could not be read properly.");
      stopprogram(maxcyclesbelowone);
    }
  }
}

namespace {

// The error total of a pass, and the end of the program.
[[noreturn]] void stopaftererrors() {
  errormsg(messageformat("(a,i3,a)", {"There were", input_module.errnr, " errors in the input file."}));
  errormsg("Please check the input file and try again.");
  plainstop("");
}

}  // namespace

void errorcheck() {
  int& errnr = input_module.errnr;
  for (KeywordEntry& k : input_module.kwd) {
    if (k.count > 1) {
      // A keyword typed twice gives count 2 and one error, not one error per extra line.
      ++errnr;
      errormsg(messageformat("(3a,i2,a)", {"Error, keyword ", k.name, " occured ", k.count, " times in the input file."}));
      errormsg("");
    }
    // Rows with group -1 are skipped. Compulsory means a group status of 1 at the time of this
    // check.
    if (k.count == 0 && k.group >= 0 && input_module.kwdgroup[static_cast<size_t>(k.group)].status == 1) {
      ++errnr;
      errormsg("Error, the compulsory keyword " + k.name + " is missing in the input file.");
    }
    // Reset for every row so that the next pass counts afresh.
    k.count = 0;
  }
  // errnr already holds the handler errors of this pass, so any one of them stops the program here
  // too.
  if (errnr > 0) stopaftererrors();
}

void nextline(std::string& line, int& status) { nextline(input_module.inunit, line, status); }

bool isendword(const std::string& line, std::string_view endword) {
  std::string copy = line;
  return firstword(copy, 0) == endword;
}

void skipblock(std::string_view endword) {
  std::string line;
  int status = 0;
  while (true) {
    nextline(line, status);
    if (status != 0 || isendword(line, endword)) return;
  }
}

void readpass(int pass) {
  InputModule& in = input_module;
  // Errors are counted per pass, so errors of pass 1 are not carried into pass 2.
  in.errnr = 0;
  for (;;) {
    int status = 0;
    nextline(in.inbufferorig, status);
    if (status > 0) {
      // A read error ends the pass; errors counted before it are still
      // reported with it (the rest of the file is unread, so no check of
      // missing keywords).
      std::string message = "Error reading the input file " + qx_module.infile + ".";
      // A read error with no earlier error stops the program at once, without the error total.
      if (in.errnr == 0) stopprogram(message);
      errormsg(message);
      ++in.errnr;
      stopaftererrors();
    }
    if (status < 0) break;
    // The keyword is cut to 30 characters, so a longer first word matches no row. firstword takes
    // the keyword off inbufferorig, so inbuffer, lowered after it, holds only the rest of the
    // line.
    in.curkwd = tolow(firstword(in.inbufferorig, 1).substr(0, 30));
    in.inbuffer = tolow(in.inbufferorig);
    in.curkwdid = findkwd(in.curkwd);
    if (in.curkwdid < 0) continue;  // no keyword: skipped without a message
    KeywordEntry& row = in.kwd[static_cast<size_t>(in.curkwdid)];
    // Counted before the handler test, so rows without a handler still take part in the repeated
    // and compulsory checks.
    ++row.count;
    if (row.handler == nullptr) {
      // reported once, in the pass whose messages also reach the log
      if (pass == input_module.passnr)
        errormsg("Keyword " + row.name + " is not available in this version yet; the line is ignored.");
      continue;
    }
    int flag = 0;
    row.handler(pass, flag);
    if (flag != 0) {
      errormsg("Error reading keyword " + row.name + ".");
      errormsg("");
      ++in.errnr;
    }
  }
  int centers = findkwd("centers");
  // Tested only at count 1; a repeated centers is reported by errorcheck instead.
  if (centers >= 0 && in.kwd[static_cast<size_t>(centers)].count == 1 && qx_module.sgcode != SgCode::operations) {
    errormsg("Error, keyword centers must not be present, if symmetry is given by a symbol or space-group number!");
    ++in.errnr;
  }
  errorcheck();
  // Reached only when errorcheck found no error, because errorcheck ends the program otherwise.
  afterpass(pass);
  // The end of file leaves fail bits, and seekg would fail on that stream, so the stream is
  // cleared before the rewind.
  in.inunit.clear();
  in.inunit.seekg(0);
}

void input(const std::vector<std::string>& args) {
  initinput(args);
  std::cout << "Reading the input file " << qx_module.infile << "." << std::endl;
  if (input_module.kwd.empty()) buildkeywordtable();
  // Each pass reads the whole file from the start, with the stream rewound by the pass before it.
  for (int pass = 1; pass <= input_module.passnr; ++pass) readpass(pass);
  if (qx_module.terminal != 0)
    std::cout << "The input file " << qx_module.infile << " was succesfully read." << std::endl;
  input_module.inunit.close();
}

}  // namespace qx
