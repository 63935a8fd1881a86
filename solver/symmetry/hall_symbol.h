// Hall symbols: a lattice symbol, generator symbols and an optional origin
// shift in twelfths ("-P 2ybc", "P 31 2c (0 0 1)"), interpreted into the
// centering vectors and the operations of a three-dimensional space group.
// An invalid symbol ends the job with a plain stop (screen only).
#pragma once
#include <string>
#include <string_view>

#include "driver/base/symop.h"
#include "symmetry/matrices.h"

namespace qx {

// Builds the group of a Hall symbol: ncenter centering vectors as the columns
// of center (3 x ncenter, zero vector first) and the nops operations without
// centering translations, generators first, translations in [0, 1). The
// symbol is rewritten into its normalised form. nops = 0 when the symbol has
// no generator symbol or an unknown lattice symbol; ops is then left alone
// and center holds the vectors of a known lattice letter (none otherwise).
void sgfromhall(std::string& symbol, int& ncenter, RMatrix& center, int& nops, SymOpList& ops);

// Normalises the symbol (no leading, trailing or repeated blanks, TABs as
// blanks, lower case) and cuts off the origin-shift part, returned in
// fractions of the cell.
void standardizehall(std::string& symbol, RVector& shift);

// The lattice letter of a normalised symbol and whether it is centrosymmetric
// by its leading "-".
char hallcentersmb(std::string_view symbol);
bool hallisinv(std::string_view symbol);
// Number of generator symbols and the k-th of them (k >= 1).
int hallngen(std::string_view symbol);
std::string hallgen(std::string_view symbol, int k);

// Centering vectors of a lattice letter; ncenter = 0 for an unknown letter.
void hallcensmb2centers(char letter, int& ncenter, RMatrix& center);
// The vector of a translation letter (a b c n u v w d); false, and v left
// alone, for any other character.
bool halltranssmb2vec(char letter, RVector& v);
// One generator symbol at position k (1 for the first) into an operation of
// dimension 3; prevorder and prevaxis carry the order and axis character of
// the previous generator, which set the default axes.
void hallgensmb2symop(std::string_view gen, int k, int& prevorder, char& prevaxis, SymOp& op);

}  // namespace qx
