// Space-group fingerprints: a group, given as its operations (one per
// rotation part) and its centering vectors, is standardised (sorted
// centering vectors, preferred translations, sorted operations, minimal
// generators) and coded as a short text of base-64 digits; the settings
// table is searched by that code. Keeps the error code of the coding for
// the job (sgfp_errorcode); reads the kept tolerance of from0to1vec.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "driver/base/symop.h"
#include "symmetry/matrices.h"
#include "symmetry/sg_table.h"

namespace qx {

// The fingerprint of the group, a blank and the origin text, written into
// text; ops are left unchanged, the columns of centers are sorted in place.
// sgfp_errorcode is cleared first and set when a value cannot be written as
// a base-64 digit: text is then left as given, or holds the header and the
// codes written before the failing one (and no origin).
void sgfp(const SymOpList& ops, RMatrix& centers, const RVector& origin, std::string& text);

// Standardisation steps shared with the privileged-origin search.
// Every translation becomes the representative, modulo centering, whose
// intrinsic part is preferred (not reduced modulo 1).
void standardintrvec(SymOpList& ops, const RMatrix& centers);
// Sorts ops: the inversion first, then higher order, larger fixed space,
// larger matrix elements; the identity last.
void sortsymopsforgen(SymOpList& ops, const RMatrix& centers);
// The first minimal set of generators of the rotation parts (0-based
// indices into ops), tried by size and in odometer order.
std::vector<int> searchgenerators(const SymOpList& ops, const RMatrix& centers);

// The comparisons of the standardisation.
bool firstvecbigger(const RVector& a, const RVector& b);
bool firstintrvecbetter(const RVector& a, const RVector& b);
bool firstsymopbigger(const SymOp& a, int ordera, int ranka, const SymOp& b, int orderb, int rankb);

// The step of the centering shifts along each axis (the smallest positive
// component of the centering vectors, 1 without one) and the range of
// multiples to try, from int(-1/step) to int(1/step) in single precision.
void centeringsteps(const RMatrix& centers, int n, RVector& step, IVector& low, IVector& high);

// The origin text: "(" components "," ")", each "0", num/den, or "(f9.5)"
// for a denominator of 100 or more; no blanks.
std::string vectortostring(const RVector& v);

// Base-64 digits '0'-'9', 'A'-'Z', 'a'-'z', '{', '}'. A character or value
// outside the alphabet sets sgfp_errorcode (-1, -2; the value gives '!').
int char2nr(char c);
// 0 from the start of the job, or the code of the last failure since sgfp
// last cleared it.
int sgfp_errorcode();
char nr2char(int v);
// A digit string in base b as a number (low 32 bits kept), and back.
int string2nr(std::string_view s, int b);
std::string nr2string(int v, int b);
std::string convertbase(std::string_view s, int b1, int b2);
// s right-aligned in L characters, filled with '0' on the left.
std::string padzeroes(std::string_view s, int length);
// Number of base-64 digits of numbers below d^n.
int codelength(int d, int n);

// The fingerprint column of the settings table, one code per row of sglist,
// computed from the rows' Hall symbols at their privileged origins.
extern const std::array<std::string_view, nsglist> sgfingerprint;

// The row (0-based) whose fingerprint equals the code (the text before its
// first blank): the first such row flagged "S", else the first such row;
// -1 when none matches.
int sglistbyfp(std::string_view code);

}  // namespace qx
