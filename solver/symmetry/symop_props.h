// What a single symmetry operation is: its properties (rank of R - I,
// determinant, order, intrinsic translation and its order, screw sense,
// trace, axis), its short Hermann-Mauguin-like symbol and its coordinate
// triplet. fillsymprops keeps 0.00001 as the tolerance of rdeterminant.
#pragma once
#include <string>

#include "driver/base/symop.h"
#include "symmetry/matrices.h"

namespace qx {

// Properties of the leading n x n block of op (n = rdim); the intrinsic
// translation uses the projector of the whole rotation.
void fillsymprops(const SymOp& op, SymOpProps& props, int n);

// The intrinsic (screw or glide) translation over all components of op,
// the modulation coordinates included: P t, P the projector of the whole
// rotation, shortened by lattice vectors as in fillsymprops.
RVector intrinsictranslation(const SymOp& op);

// Order of a translation: the smallest k >= 1 with k w integral within 0.03.
int translationorder(const RVector& w);

// Symbol of an operation ("  1", " -1", "  21", "  m", "c", " -3", ...);
// style 1 short, style 2 with the screw hand and the axis ("  3+_1(0,0,1)").
// A (3+1)-dimensional operation gets its superspace letter after "|".
// Blank for n other than 3.
std::string symopsymbol(const SymOp& op, const SymOpProps& props, int n, int style);

// The operation as coordinate triplets: style "x123" names coordinates
// x1, x2, ...; a style beginning with "xyz" names them x, y, z, t, u, v, q,
// r, s and separates the rows by commas (-x,1/2+y,1/2-z once blanks are
// removed).
std::string symopinttab(const SymOp& op, std::string_view style);

}  // namespace qx
