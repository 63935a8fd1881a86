// Symmetry operations typed as coordinate triplets ("-x+1/2, y, z",
// "x1,x2,x3,x4+1/2") and centering vectors ("1/2 1/2 0"), parsed into
// matrices and translations of dimension sdim (read from qx_module).
// Errors are reported through errormsg and set flag to 100.
#pragma once
#include <string_view>

#include "driver/base/symop.h"
#include "symmetry/matrices.h"

namespace qx {

// Parses one operation (lower case) into op, sized here to sdim; number is
// the operation's 1-based number within its block, named in the messages.
// Translations are stored as typed, not reduced modulo 1.
void onesym(std::string_view line, SymOp& op, int number, int& flag);

// Parses one centering vector into column `column` (0-based) of center,
// which holds sdim rows.
void onecen(std::string_view line, RMatrix& center, int column, int& flag);

// True when every word of the line reads as a real within 1e-5 of zero (a
// fraction does not read, so "0/1" is not the zero vector).
bool iszerocenter(std::string_view line);

}  // namespace qx
