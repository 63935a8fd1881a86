// Reader of GSAS binary Fourier maps (.fob, .del, .fcl, .pts, .2fd): the
// sections of the map file, the first phase of the experiment file beside it
// (cell and atoms), and the resampling of the map's (possibly oblique) grid
// onto an orthogonal grid in Angstrom by trilinear interpolation.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/crystal_structure.h"
#include "model/density_map.h"
#include "model/geometry.h"

namespace dvz {

// At most 10 phases of at most 1000 atoms each are taken from an experiment file.
constexpr int MAXGSASPHASES = 10;
constexpr int MAXGSASATOMS = 1000;

// One phase of the experiment file: cell, atoms and its orthogonalisation.
struct GsasPhaseRecord {
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;  // degrees
  int32_t atomCount = 0;
  std::vector<std::string> elementType;  // columns 15-16 of the atom's first record
  std::vector<float> x, y, z;            // fractional
  Mat3 matrix{};
  Vec3 origin{0, 0, 0};
  Mat3 inverse{};
};

// Header of the map file. The map's columns, rows and sections run along the
// cell axes that msect gives: 1 (y, z, x), 2 (z, x, y), 3 (x, y, z).
struct GsasMapHeader {
  int32_t d1 = 0, d2 = 0, d3 = 0;  // cell divisions along columns, rows, sections
  int32_t s1 = 0, s2 = 0, s3 = 0;  // index of the first grid point
  int32_t p1 = 0, p2 = 0, p3 = 0;  // grid points; p3 sections
  int32_t msect = 0;
  int32_t valuesPerSection = 0;
};

// One section: value (column i, row j) at i + p1 j.
struct GsasSection {
  std::vector<float> values;
  float trailer[2] = {0, 0};  // the two words after the values, not used
};

// Fills the map (type 0, resampled) and the structure (cell, orthogonalisation,
// space group P1, the phase's atoms in molecule 0). False, after a message,
// for a missing or damaged map or experiment file.
bool ReadGsasFourierMap(const std::filesystem::path& path, CrystalStructure* structure, DensityMap* map);

// The experiment file is the map's path with the extension "exp", else
// "EXP". The first phase goes into `phase`. False after a message when
// neither opens, a phase has too many atoms, the file ends inside a phase or
// an atom of the first phase has no x, y, z.
bool ReadGsasExperiment(const std::filesystem::path& mappath, GsasPhaseRecord& phase);

// Sets matrix, origin and inverse of the phase; false (after a message) when
// the cell has no volume.
bool GsasPhaseOrthogonalisation(GsasPhaseRecord& phase);

struct GsasBoundingBox {
  Vec3 minimum{}, step{}, maximum{};
};
GsasBoundingBox GsasMapBoundingBox(const GsasPhaseRecord& phase, const GsasMapHeader& hdr);
Vec3 GsasGridToFractional(const GsasPhaseRecord& phase, const GsasMapHeader& hdr, float column, float row,
                          float section);
// Column, row and section index of the grid cell holding the fractional
// point, or -1, -1, -1 when the cell is not wholly inside the map.
std::array<int32_t, 3> GsasFractionalToCell(const GsasPhaseRecord& phase, const GsasMapHeader& hdr, const Vec3& f);
// Trilinear value at a Cartesian point; 0 outside the map.
float InterpolateGsasMap(const GsasPhaseRecord& phase, const GsasMapHeader& hdr,
                         const std::vector<GsasSection>& sections, float x, float y, float z);
// Builds the orthogonal map and the structure from the phase and the sections.
bool ResampleGsasMap(GsasPhaseRecord& phase, const GsasMapHeader& hdr, const std::vector<GsasSection>& sections,
                     CrystalStructure& structure, DensityMap& map);

}  // namespace dvz
