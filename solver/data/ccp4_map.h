// The CCP4 map, the solver's binary density format: a 1024-byte header,
// the symmetry text and the density values, three axes only. Our files are
// little-endian with the first axis fastest; the reader also takes
// big-endian files and any axis order. Reads sdim, nvox, nvoxtot, capvx and
// cell of qx_module; writes the log on failures and warnings.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "data/density_file_io.h"

namespace qx {

// Writes the density (stored as density x voxel volume on the current
// grid) to name, replacing an earlier file. A failure is reported in the
// log and stops the job, or is raised as WriteFailure (on = raise).
void writeccp4(std::span<const float> array, const std::string& name, OnFailure on = OnFailure::stop);

// Fills array, sized by the caller for the file's grid, with the density
// of the file times the voxel volume of that grid.
void readccp4(std::span<float> array, const std::string& name);

// The grid of the file along a, b and c.
void nvoxfromccp4(const std::string& name, std::vector<int>& n);

}  // namespace qx
