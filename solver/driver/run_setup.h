// Set-up of the run after each pass over the input file. After the first:
// file names, the log with its banner, the compulsory keyword groups, the
// arrays the pass counted and the group of a space-group symbol or number.
// After the second: metric, voxel grids, iteration scheme, the reflection
// list of a job without data (refused for an empty reflection block when
// nothing else gives the amplitudes), the check that a reflection besides
// F(000) is left, density formats, the completed group, the remaining
// automatic defaults and the check of the files the job will write. Reads
// and writes qx_module and qx_convergence (stabicyc).
#pragma once
#include <string>

namespace qx {

// After pass 1 or 2 (called by the keyword reader only); an error found
// here stops the job at the end of the step.
void afterpass(int pass);

// The job's base name: the input file's name up to the last '.' of its
// last path component ("run.2.inp" gives "run.2", "../data/job" stays).
std::string basename(const std::string& infile);

}  // namespace qx
