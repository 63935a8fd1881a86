// Keyword handlers of the crystal: dimensions, cell, q-vectors, the
// symmetry, test-symmetry and twin blocks (or a space-group symbol on their
// line) and the centering vectors; and their part of the set-up after each
// pass (array sizes, metric). Each handler takes the rest of its line from
// input_module, writes qx_module and leaves its error flag nonzero on an
// error; the blocks are read from the input file by the handlers.
#pragma once

namespace qx {

void kwdimension(int pass, int& flag);
void kwrealdimension(int pass, int& flag);
void kwcell(int pass, int& flag);
void kwqvectors(int pass, int& flag);
void kwsymmetry(int pass, int& flag);
void kwtestsymmetry(int pass, int& flag);
void kwtwin(int pass, int& flag);
void kwcenters(int pass, int& flag);

// After pass 1: cell and q-vector arrays, and for typed operations the
// operation list and the centering vectors; a symbol in a job that is not
// three-dimensional is refused. After pass 2: the metric, when no fbegin
// line computed it. Sets flag nonzero on an error (after its message).
void setupcellsymmetry(int pass, int& flag);

}  // namespace qx
