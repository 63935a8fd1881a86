// Atom sites of a CIF file: element, fractional coordinates, displacement
// parameters and occupancy, read into atoms and totatoms of qx_composition
// (cell and symmetry are the job's); and the density of such a structure on
// the current grid. Reads compos, nsym, terminal; rhofromcif also writes
// strsymmetry, sf and rho of qx_module, as does structuredensity.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace qx {

// Reads the atoms of the first loop holding _atom_site_label (one row per
// line). Later loops add their columns to the same atoms: an anisotropic
// loop by _atom_site_aniso_label, or by order when it has no labels. An atom
// without a type symbol takes its element from its label. Stops on a file
// that can't be opened, no atoms, an unknown element, missing coordinates
// or a value that is no number.
void readcif(const std::string& file);

// rho := the density of the file's structure (with the job's symmetry) on
// the current grid, sf := its structure factors; the atoms stay. Stops when
// the atoms give no finite density (absurd occupancies or displacements).
void structuredensity(const std::string& file);

// array := the density of the file's structure (with the job's symmetry) on
// the current grid; rho and sf are left holding that density and its
// structure factors, the atoms are freed.
void rhofromcif(std::span<float> array, const std::string& file);

// A CIF number without its standard uncertainty: 0.1234(5) -> 0.1234.
// Stops when what is left is no number.
float stripbrackets(std::string_view value);

}  // namespace qx
