// Keyword handlers of the diffraction data: the layout of the reflection
// lines (dataformat, dataitemwidths, reflstartline, reflendline), their
// source and block (fbegin), merging (reflectionlist), resolution limits
// (reslimit, resunits) and missing reflections (missing); and their part of
// the set-up after each pass. Each handler takes the rest of its line from
// input_module, writes qx_module and input_module and leaves its error flag
// nonzero on an error.
#pragma once

namespace qx {

void kwdataformat(int pass, int& flag);
void kwdataitemwidths(int pass, int& flag);
void kwreflstartline(int pass, int& flag);
void kwreflendline(int pass, int& flag);
void kwreflectionlist(int pass, int& flag);
void kwfbegin(int pass, int& flag);
void kwreslimit(int pass, int& flag);
void kwresunits(int pass, int& flag);
void kwmissing(int pass, int& flag);

// After pass 1: resolution limits, the room for the reflections and the
// columns of fixed-column lines. After pass 2: the limit of missing
// reflections, overlap groups from peak widths, the treatment of missing
// reflections, and the columns are released. Sets flag nonzero on an error
// (after its message).
void setupreflections(int pass, int& flag);

}  // namespace qx
