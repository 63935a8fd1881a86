// Keyword handlers of the density modifications beyond flipping (histogram
// matching with its target histogram, symmetry matching, the envelope step,
// repartition after a model step) and of the symmetry analysis of the solved
// density (search, derivation, agreement formula). Each handler takes the
// rest of the keyword line from input_module, writes qx_module and leaves
// its error flag nonzero on a bad value; the histogram block is read by
// readhistogram from the input file itself.
#pragma once

namespace qx {

void kwhistogram(int pass, int& flag);
void kwhmparameters(int pass, int& flag);
void kwhmwait(int pass, int& flag);
void kwmodelrepartition(int pass, int& flag);
void kwsmparameters(int pass, int& flag);
void kwenvelopeparameters(int pass, int& flag);
void kwsearchsymmetry(int pass, int& flag);
void kwderivesymmetry(int pass, int& flag);
void kwphisymtype(int pass, int& flag);

// The lines of the histogram block up to its end word: counted in the first
// pass (hmclasses), read into hmgramm in the second. Returns the status that
// becomes the handler's error flag.
int readhistogram(int pass);

}  // namespace qx
