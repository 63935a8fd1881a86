// The one entry through which densities leave and enter the solver: the
// format word chooses the extension and the writer, reader or grid reader
// (zelk .m81, xplor .xplor, ccp4 .ccp4, m80 .m80, shelxsym .ins, cif);
// existing files are protected by a fallback name when rewriting is off.
// Also the two outputs that carry no density: the m80 structure-factor file
// and the SHELX instruction file with the job's group. Reads rewriteoutput,
// terminal, sdim, nvox, title, cell, the group (smop, nsym, nsymprim,
// center, ncenter, sgsymbol) and the reflection lists of qx_module.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/density_file_io.h"

namespace qx {

// Extension of a format word with its dot; empty for "cif" and for words
// outside the table.
std::string densityextension(std::string_view format);

// The fallback names of an output that exists while rewriting is off,
// n = 0 .. 99: "qxrho00" .. "qxrho99" with the format's extension.
inline constexpr int nfallbacks = 100;
std::string fallbackname(int n, std::string_view extension);

// Writes array (the current grid) to name in the format. With rewriteoutput
// 0 an existing file is left alone: name becomes the first free
// "qxrho00" .. "qxrho99" with the format's extension, taken by creating it
// exclusively. "none" and "cif" write nothing; an unknown word stops. A
// failure of the writer is reported in the log and stops the job.
void writerho(std::span<const float> array, std::string& name, std::string_view format);
// writerho for a density the job can do without: a failure of the writer
// is reported in the log without the stop, and the result is false.
bool trywriterho(std::span<const float> array, std::string& name, std::string_view format);

// Fills array (sized for the file's grid) from the file: "zelk", "xplor",
// "ccp4", "cif" (the structure's density on the current grid); "m80",
// "shelxsym" and "none" do nothing; unknown words stop.
void readrho(std::span<float> array, const std::string& name, std::string_view format);

// The grid of the file for "zelk", "xplor", "ccp4"; the current nvox for
// "cif"; n unchanged for the formats without a reader; an unknown word
// stops.
void nvoxfromfile(const std::string& name, std::string_view format, std::vector<int>& n);

// The phased structure factors in Zelk's m80 layout: the working list, or,
// when the density was averaged over the symmetry, F(000) and the input
// reflections. Failures as for the density writers.
void writem80(const std::string& name, OnFailure on = OnFailure::stop);

// The SHELX instruction file of the current group: TITL, CELL, LATT, the
// SYMM lines that SHELX does not imply, END. Failures as for the density
// writers.
void writeshelxsym(const std::string& name, OnFailure on = OnFailure::stop);

}  // namespace qx
