// The XPLOR map, the solver's text density format: writer, reader of
// densities and of amplitude grids (a grid point stands for the reflection
// indices start + point), and the grid of a file. Reads sdim, rdim, nvox,
// nvoxtot, capvx, cell, ncellpar and title of qx_module; readhklfromxplor
// fills refl through hklrho from input_module.externreflfile.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "data/density_file_io.h"

namespace qx {

// Writes the density (stored as density x voxel volume on the current
// grid) to name, replacing an earlier file. A failure is reported in the
// log and stops the job, or is raised as WriteFailure (on = raise).
void writexplor(std::span<const float> array, const std::string& name, OnFailure on = OnFailure::stop);

// Fills array, sized by the caller for the file's grid. mode 0: a density,
// multiplied by the cell volume over the number of grid points, with the
// checks of the cell and of the section numbers; mode 1: an amplitude
// grid, values as they stand.
void readxplor(std::span<float> array, const std::string& name, int mode);

// The grid of the file: the first integer of each triple of the grid line.
void nvoxfromxplor(const std::string& name, std::vector<int>& n);

// Reflections from the amplitude grid of externreflfile. count 0: reads
// the grid into hklrho and sets count to the number of entries (F(000) and
// every other point with a value >= 0); otherwise fills refl from its first
// entry, F(000) first, with the points within the resolution limits
// (counting the others in droppedbylimits, and those above 0 in
// nonzeroread), sets count to the entries filled and frees hklrho.
void readhklfromxplor(int& count);

// The reflection block when dataformat is xplor: pass 1 counts the
// reflections into totalf, pass 2 fills refl[0 .. totalf - 1] with those
// the resolution limits keep (F(000) always).
void readreflfromxplorgrid(int pass);

}  // namespace qx
