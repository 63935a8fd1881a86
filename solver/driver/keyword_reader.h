// The keyword reader: the command line, the keyword table and its groups,
// the two passes over the input file with the end-of-pass check.
// Reads and writes input_module (keyword table, reading state) and
// qx_module (infile, inmaxcycles, sgcode read at the end of a pass).
//
// A keyword handler is registered by its row of the table in
// keyword_table.cpp (buildkeywordtable): the row's last argument is the
// handler, declared in keyword_handlers.h. A handler reads the rest of the
// line from input_module.inbuffer (lower case) or inbufferorig (as typed),
// takes words off with firstword/oneint/... (value_parsers.h), writes its
// own message through errormsg when it wants one, and sets flag nonzero on
// an error. A block keyword reads the lines of its block itself with
// nextline until its end word. Rows whose handler is not built yet
// (nullptr) are counted and their lines reported as ignored in the last pass.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "driver/state/input_module.h"

namespace qx {

// Appends a group; returns its row.
int newkwdgroup(std::string_view name, int status);
// Appends a keyword of the named group; returns its row.
int newkwd(std::string_view name, std::string_view endword, std::string_view group, KeywordHandler handler);
// Sets the status of every group of that name.
void flagkwdgroup(std::string_view name, int status);
// The row of a keyword, -1 when there is none.
int findkwd(std::string_view name);

// The five groups and 74 keywords of the input file, in table order
// (keyword_table.cpp).
void buildkeywordtable();

// True for the version query "-V" or "--version" as the first argument.
bool versionquery(const std::vector<std::string>& args);

// The command line (arguments without the program name): opens the input
// file named by the first argument, asking for a name on the screen while
// there is none or it can't be opened; the second argument, when present,
// is the maximum number of cycles (inmaxcycles).
void initinput(const std::vector<std::string>& args);

// Reads the input file in its passes, each followed by the end-of-pass
// check and the run set-up (afterpass). Builds the keyword table first when
// it is empty (so that a test may install handlers beforehand).
void input(const std::vector<std::string>& args);

// The next line of the job's input file (input_module.inunit) holding more
// than blanks and comments, read by nextline of value_parsers.h.
void nextline(std::string& line, int& status);

// True when the first word of a block line is the block's end word,
// compared as typed (so an end word is written in lower case).
bool isendword(const std::string& line, std::string_view endword);

// Passes over the rest of a block whose reading failed in the second pass:
// the lines up to and with the end word, or to the end of the file. The
// first pass took them as lines of the block, so the reading loop must not
// meet them as keywords now.
void skipblock(std::string_view endword);

// One pass over the open input file (then rewound).
void readpass(int pass);

// End-of-pass check: repeated and missing compulsory keywords; counts are
// reset; any error counted in the pass ends the program (plain stop).
void errorcheck();

}  // namespace qx
