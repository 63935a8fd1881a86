// The m81 density file of the program Zelk: binary, little-endian, fixed
// records of 4 max(P, 35) bytes (P points of the a-b plane a section), with
// up to six axes, so superspace densities keep every dimension. Reads sdim,
// rdim, nvox, nvoxtot, capvx and cell of qx_module; writes the log.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "data/density_file_io.h"

namespace qx {

// Writes the density (stored as density x voxel volume on the current
// grid) to name, replacing an earlier file. A failure is reported in the
// log and stops the job, or is raised as WriteFailure (on = raise).
void writezelk(std::span<const float> array, const std::string& name, OnFailure on = OnFailure::stop);

// Fills array, sized by the caller for the file's grid, with the density
// of the file times the voxel volume of that grid.
void readzelk(std::span<float> array, const std::string& name);

// The first sdim grid sizes of the file's header.
void nvoxfromzelk(const std::string& name, std::vector<int>& n);

}  // namespace qx
