// Reflection input: the lines of the reflection block (inline or in an
// external file, free format or fixed columns) parsed into refl, the
// resolution limits, and the overlap groups from peak widths. Reads the
// reflection-line description of input_module; writes refl and the
// reflection settings of qx_module.
#pragma once
#include <istream>
#include <string>
#include <string_view>

namespace qx {

// The reflection block of fbegin: inline up to endf, or from the open
// external file (between reflstartline and reflendline when they are
// given). Pass 1 counts the lines into totalf; pass 2 parses exactly that
// many into refl (allocated by the set-up after pass 1) and leaves the
// accepted ones in refl[0 .. totalf - 1], counting the lines other than
// F(000) that the limits drop. A job whose reflections all lie outside the
// resolution limits is an error.
void readrefl(int pass, std::istream& file, int& flag);

// Where the job's reflections were read, as messages name it: "the
// reflection file NAME" or "the input file".
std::string reflectionsource();

// Parses one reflection line into refl[index - 1] (index 1-based, the
// number of accepted reflections plus one). accepted becomes 0 when the
// reflection lies outside the resolution limits; maxinputsthl grows also
// for those, nonzeroread only for an accepted one other than F(000) whose
// value is not 0. A line that does not read sets flag 100 after its message.
void onerefl(std::string_view line, int index, int& flag, int& accepted);

// The limits of reslimit, in the units of resunits, turned into both the
// sin(theta)/lambda range and the d range; the limit of missing into
// sin(theta)/lambda.
void convertresolution();

// Groups of overlapping reflections from their peak widths (held in the
// current A while the input is set up): refl is sorted by 2 theta, and runs
// of neighbours closer than fwhmlim times their mean width form the groups
// 1, 2, ... (ngroups). Fewer than two reflections make no groups; a
// reflection beyond the reach of the wavelength sets flag 100.
void fwhm2groups(int& flag);

}  // namespace qx
