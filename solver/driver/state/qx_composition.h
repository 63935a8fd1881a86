// qx_composition: chemical composition of the cell, form-factor table,
// atoms of model structures and Wilson-plot results.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Element symbols in the order of atomic number, H (1) to Cf (98).
inline constexpr std::array<std::string_view, 98> elsmb = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni",
    "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo",
    "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba",
    "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
    "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf"};

// One atom of a model: its place in compos (1-based, 0 when its element is
// not part of the composition), element number 1..98, fractional coordinates
// (not reduced into the cell), U11, U22, U33, U12, U13, U23 in A^2 (an
// isotropic U has U cos(angle between a*_i and a*_j) in the cross terms),
// and the occupancy.
struct ModelAtom {
  int compindex = 0;
  int elnumber = 0;
  std::array<float, 3> x{};
  std::array<float, 6> u{};
  float occupancy = 1.0f;
};

struct QxComposition {
  // chemical composition of the cell (keyword composition): per element its
  // atomic number (1..98) and its count in the cell
  int elnr = 0;
  std::vector<std::array<int, 2>> compos;

  // Wilson-plot results (0 until the plot has run): slope -2B and intercept
  // ln K^2 of the fit, B, the amplitude scale K of F_obs = K F_abs, and the
  // form-factor sum of the composition at the plot's last shell
  float m2bisowp = 0.0f;
  float lnkwp = 0.0f;
  float bisowp = 0.0f;
  float scalewp = 0.0f;
  float sumfwp = 0.0f;

  // the current atomic model (random structure or CIF atoms); strsymmetry 1:
  // the structure factors apply the job's operations to the atoms
  std::vector<ModelAtom> atoms;
  int totatoms = 0;
  int strsymmetry = 0;
};

extern QxComposition qx_composition;

}  // namespace qx
