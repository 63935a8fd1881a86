// The files a job will write by name, checked once its input is read, so
// that a map the job could not save refuses the job before its first cycle
// instead of losing a whole run: the output densities (or the fallback
// names that take the place of existing ones when rewriting is off), the
// kept densities of repeated runs, the full reflection list, the
// maximum-entropy density, the outside viewer's files and the histogram
// exchange file. Reads qx_module.
#pragma once

namespace qx {

// Reports every file the job cannot write, naming it and the reason, and
// sets errflag; a file the job does not write is not looked at.
void checkoutputfiles(int& errflag);

}  // namespace qx
