// Generators of the job's group and the automatic voxel division of its
// grid. findgenerators reads smop, nsym, nsymprim, center, ncenter and
// writes generators, ngen, gencenters, ngcenter of qx_module; getautovoxels
// reads the group, refl, cell, rcell and fillmissingsthl.
#pragma once
#include <vector>

#include "symmetry/matrices.h"

namespace qx {

// Column k (0-based) of the centering vectors center of qx_module.
RVector centervector(int k);

// A small set of operations (and of centering vectors) from which the group
// is rebuilt by products (and sums).
void findgenerators();

// Voxel division for a resolution in A (<= 0.00001: only the data and
// fillmissingsthl count) and a sampling factor: along each axis a product
// of 2, 3 and 5 times the common denominator of the translations, above
// 2 + hmax * shannonfactor and at least 8. Coupled axes get one division.
void getautovoxels(std::vector<int>& nvox, float resolution, float shannonfactor);

}  // namespace qx
