/*
 * Reads the atom sites of a CIF file into qx_composition and turns them into a density on the
 * current grid. readloops scans the file into loops, each holding its tag codes and raw data
 * lines. readcif takes the first loop that has a label column and rows as the atom list, and that
 * loop's row count fixes the number of atoms. It then walks every loop and fills each atom's
 * fields column by column, matching rows by order or by aniso label. It finishes by supplying
 * missing elements from labels, checking coordinates and expanding isotropic U's. structuredensity
 * and rhofromcif chain readcif, sffromstructure and the FFT into rho.
 */
#include "data/cif_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "data/atomic_model.h"
#include "data/fft_plans.h"
#include "data/grids.h"
#include "driver/base/messages.h"
#include "driver/base/value_parsers.h"
#include "driver/state/qx_composition.h"
#include "driver/state/qx_module.h"

namespace qx {

namespace {

// Tag codes: the place of a tag in this table, 1-based; 0 for any other tag.
constexpr std::array<std::string_view, 17> cifnames{
    "_atom_site_label",          "_atom_site_type_symbol",  "_atom_site_fract_x",
    "_atom_site_fract_y",        "_atom_site_fract_z",      "_atom_site_adp_type",
    "_atom_site_U_iso_or_equiv", "_atom_site_symmetry_multiplicity",
    "_atom_site_occupancy",      "_atom_site_aniso_label",  "_atom_site_aniso_type_symbol",
    "_atom_site_aniso_U_11",     "_atom_site_aniso_U_22",   "_atom_site_aniso_U_33",
    "_atom_site_aniso_U_12",     "_atom_site_aniso_U_13",   "_atom_site_aniso_U_23"};
// Each code equals its 1-based place in cifnames, so tagcode results compare directly.
// fractx..fractz and u11..u23 are consecutive, so subtracting the first code gives 0..2 and 0..5.
enum Code {
  label = 1, typesymbol, fractx, fracty, fractz, adptype, uiso, multiplicity, occupancy,
  anisolabel, anisotype, u11, u22, u33, u12, u13, u23
};
// Words per data row are capped at this count while splitting.
constexpr int maxcolumns = 20;  // columns past the 20th are not read

// Unknown tags get 0, which keeps column positions aligned and falls to the default of the switch
// in readcif.
int tagcode(std::string_view tag) {
  for (size_t k = 0; k < cifnames.size(); ++k)
    if (cifnames[k] == tag) return static_cast<int>(k) + 1;
  return 0;
}

struct CifLoop {
  std::vector<int> columns;         // tag codes in column order
  std::vector<std::string> rows;    // one data line each
  bool has(int code) const { return std::find(columns.begin(), columns.end(), code) != columns.end(); }
};

// firstword gets a copy, so line stays as read whatever firstword does to its argument.
std::string first(const std::string& line) {
  std::string copy = line;
  return firstword(copy, 0);
}

bool blankorcomment(const std::string& line) {
  const size_t p = line.find_first_not_of(" \t");
  return p == std::string::npos || line[p] == '#';
}

// The next line, cut to the line length; a CR of a file with DOS line ends
// is no part of the line.
bool cifline(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > static_cast<size_t>(maxlinelength)) line.resize(maxlinelength);
  return true;
}

// The loops of the file, each with its tag codes and data lines. A loop's
// rows end at a blank or comment line, a tag line, "loop_" (which opens the
// next loop at once) or the end of the file.
std::vector<CifLoop> readloops(std::istream& in) {
  std::vector<CifLoop> loops;
  std::string line;
  bool pending = false;  // line holds a "loop_" not yet handled
  // pending is set when a row scan stopped on a "loop_" line; line already holds it, so the next
  // pass must not read over it.
  while (pending || cifline(in, line)) {
    pending = false;
    // Lines outside loops, such as single tag-value pairs, are skipped.
    if (first(line) != "loop_") continue;
    CifLoop loop;
    bool haverow = false;
    while (cifline(in, line)) {
      const std::string w = first(line);
      if (!w.empty() && w[0] == '_') {
        loop.columns.push_back(tagcode(w));
        continue;
      }
      // The first non-tag line decides the loop's fate: a data row, a blank or comment line (a
      // loop with no rows), or another "loop_".
      haverow = !blankorcomment(line) && w != "loop_";
      pending = w == "loop_";
      break;
    }
    if (haverow) {
      loop.rows.push_back(line);
      while (cifline(in, line)) {
        const std::string w = first(line);
        // blankorcomment comes first, so w[0] is read only on a line that has text.
        if (blankorcomment(line) || w[0] == '_') break;
        if (w == "loop_") {
          pending = true;
          break;
        }
        loop.rows.push_back(line);
      }
    }
    // Loops without rows are kept too; readcif finds nothing to assign from them.
    loops.push_back(std::move(loop));
  }
  return loops;
}

[[noreturn]] void syntaxerror() {
  stopprogram("Syntax error while reading the information about atoms! Please check the CIF file.");
}

// Exact, case-sensitive match against elsmb, 1-based; 0 for an unknown symbol.
int elementnumber(std::string_view symbol) {
  for (size_t i = 0; i < elsmb.size(); ++i)
    if (elsmb[i] == symbol) return static_cast<int>(i) + 1;
  return 0;
}

// The element of an atom label such as C12, Fe1 or O1W: two letters when the
// second is lower case and the pair is an element, else the first letter.
int elementfromlabel(std::string_view lab) {
  // Example: "Fe1" tries "Fe" and finds it. "C12" has a digit second, so it gives "C". "Cx1" falls
  // back to "C" because "Cx" is no element.
  if (lab.empty() || !std::isalpha(static_cast<unsigned char>(lab[0]))) return 0;
  std::string one(1, static_cast<char>(std::toupper(static_cast<unsigned char>(lab[0]))));
  if (lab.size() >= 2 && std::islower(static_cast<unsigned char>(lab[1]))) {
    const int z = elementnumber(one + lab[1]);
    if (z != 0) return z;
  }
  return elementnumber(one);
}

// compindex is the 1-based row of compos whose first entry is z, or 0 when the composition lacks
// the element.
void setelement(ModelAtom& atom, int z) {
  const QxComposition& c = qx_composition;
  atom.elnumber = z;
  atom.compindex = 0;
  for (int e = 0; e < c.elnr; ++e)
    if (c.compos[static_cast<size_t>(e)][0] == z) {
      atom.compindex = e + 1;
      break;
    }
}

}  // namespace

// Example: "0.1234(5)" parses as 0.1234; "(5)" alone leaves an empty text, and parsereal decides
// that case.
float stripbrackets(std::string_view value) {
  const size_t bracket = value.find('(');
  if (bracket != std::string_view::npos) value = value.substr(0, bracket);
  float v = 0.0f;
  if (!parsereal(value, v)) syntaxerror();
  return v;
}

void readcif(const std::string& file) {
  const QxModule& m = qx_module;
  QxComposition& c = qx_composition;
  const std::string name(trimright(file));
  std::ifstream in(name);
  if (!in.is_open()) stopprogram("Error opening cif file " + name + "! Check the file please.");
  const std::vector<CifLoop> loops = readloops(in);

  // The first loop with a label column and at least one row is the atom list.
  const auto atomloop = std::find_if(loops.begin(), loops.end(),
                                     [](const CifLoop& l) { return l.has(label) && !l.rows.empty(); });
  if (atomloop == loops.end()) stopprogram("Error, no atoms found in the CIF file! Stopping.");
  c.totatoms = static_cast<int>(atomloop->rows.size());
  c.atoms.assign(static_cast<size_t>(c.totatoms), ModelAtom{});
  std::vector<std::string> labels(static_cast<size_t>(c.totatoms));
  std::vector<std::array<bool, 3>> havex(static_cast<size_t>(c.totatoms));

  const auto readerror = [&]() { errormsg("Error reading the CIF file, " + name); };
  // Every loop is visited, including those before the atom list; a loop without tags is skipped.
  for (auto loop = loops.begin(); loop != loops.end(); ++loop) {
    if (loop->columns.empty()) continue;
    const bool firstatomloop = loop == atomloop;
    // an anisotropic loop goes to its atoms by label when it has labels
    const auto lab = std::find(loop->columns.begin(), loop->columns.end(), static_cast<int>(anisolabel));
    // Label matching is used only for loops after the atom list, because labels are filled only
    // while that loop is read. Earlier loops go by row order.
    const std::ptrdiff_t labcolumn = lab == loop->columns.end() || loop < atomloop ? -1 : lab - loop->columns.begin();
    for (size_t r = 0; r < loop->rows.size(); ++r) {
      std::string buffer = loop->rows[r];
      std::vector<std::string> words;
      // firstword(buffer, 1) yields successive words until it returns an empty one or 20 are
      // taken.
      for (std::string w = firstword(buffer, 1); !w.empty() && words.size() < maxcolumns; w = firstword(buffer, 1))
        words.push_back(w);
      size_t entry = r;
      // A row too short to reach the label column falls back to row order.
      if (labcolumn >= 0 && static_cast<size_t>(labcolumn) < words.size()) {
        const auto it = std::find(labels.begin(), labels.end(), words[static_cast<size_t>(labcolumn)]);
        if (it == labels.end()) {
          readerror();
          stopprogram("The anisotropic parameters of " + words[static_cast<size_t>(labcolumn)] +
                      " belong to no atom of the atom list. Check the file please! Stopping.");
        }
        entry = static_cast<size_t>(it - labels.begin());
      }
      if (entry >= c.atoms.size()) continue;  // rows beyond the atom list
      ModelAtom& atom = c.atoms[entry];
      // Words beyond the tags are ignored, and tags beyond the words leave fields as they were.
      for (size_t k = 0; k < words.size() && k < loop->columns.size(); ++k) {
        const std::string& w = words[k];
        // "?" leaves the field unchanged.
        if (w == "?") continue;
        switch (loop->columns[k]) {
          case label:
            // Only the atom list writes labels, so label columns of other loops never rename
            // atoms.
            if (firstatomloop) labels[entry] = w;
            break;
          case typesymbol: {
            const int z = elementnumber(w);
            if (z == 0) {
              if (m.terminal != 0) std::cout << '\n';
              readerror();
              stopprogram(w + " is an unknown atomic type. Check the file please! Stopping.");
            }
            setelement(atom, z);
            break;
          }
          case fractx:
          case fracty:
          case fractz: {
            // 0, 1, 2 for x, y, z.
            const int i = loop->columns[k] - fractx;
            atom.x[static_cast<size_t>(i)] = stripbrackets(w);
            havex[entry][static_cast<size_t>(i)] = true;
            break;
          }
          case uiso:
            // u[0] is taken only while still 0, so an earlier-read U11 keeps its value.
            if (atom.u[0] == 0.0f) atom.u[0] = stripbrackets(w);
            break;
          case multiplicity: {
            int mult = 0;
            if (!parseint(w, mult)) syntaxerror();
            // Example: nsym 4 and multiplicity 2 scale occupancy by 0.5. Both factors multiply, so
            // column order does not matter.
            atom.occupancy *= static_cast<float>(mult) / static_cast<float>(m.nsym);
            break;
          }
          case occupancy:
            atom.occupancy *= stripbrackets(w);
            break;
          case u11:
          case u22:
          case u33:
          case u12:
          case u13:
          case u23:
            // u11..u23 map to u[0..5].
            atom.u[static_cast<size_t>(loop->columns[k] - u11)] = stripbrackets(w);
            break;
          default:
            break;
        }
      }
    }
  }

  for (size_t a = 0; a < c.atoms.size(); ++a) {
    ModelAtom& atom = c.atoms[a];
    const std::string shown = labels[a].empty() ? "number " + std::to_string(a + 1) : labels[a];
    // An element from a type symbol takes precedence; the label is consulted only when none was
    // set.
    if (atom.elnumber == 0) {
      const int z = elementfromlabel(labels[a]);
      if (z == 0) {
        readerror();
        stopprogram("The element of atom " + shown + " is given neither by a type symbol nor by its label. Check the file please! Stopping.");
      }
      setelement(atom, z);
    }
    if (!havex[a][0] || !havex[a][1] || !havex[a][2]) {
      readerror();
      stopprogram("Atom " + shown + " has no fractional coordinates. Check the file please! Stopping.");
    }
    // an isotropic atom: its U as the tensor of the cell
    if (atom.u[1] == 0.0f && atom.u[2] == 0.0f) atom.u = isotropicu(atom.u[0]);
  }
}

void structuredensity(const std::string& file) {
  QxModule& m = qx_module;
  readcif(file);
  // Set before sffromstructure so each atom is summed over all nsym operations.
  qx_composition.strsymmetry = 1;
  sffromstructure();
  fft(m.sf2rho);
  // The count of voxels checked is clamped to 0..size of rho, so an out-of-range nvoxtot never
  // reads past rho.
  const auto used = static_cast<size_t>(std::clamp<int64_t>(m.nvoxtot, 0, std::ssize(m.rho)));
  if (!finitedensity(std::span<const float>(m.rho).first(used))) {
    errormsg("Error reading the CIF file, " + std::string(trimright(file)));
    stopprogram("The atoms of the CIF file give a density that is no finite number. Check their occupancies and "
                "displacement parameters please! Stopping.");
  }
}

void rhofromcif(std::span<float> array, const std::string& file) {
  QxModule& m = qx_module;
  QxComposition& c = qx_composition;
  structuredensity(file);
  const size_t n = std::min(array.size(), m.rho.size());
  // Copies only as many values as both spans hold.
  std::copy(m.rho.begin(), m.rho.begin() + static_cast<std::ptrdiff_t>(n), array.begin());
  // Only the atoms are released; rho and sf keep the structure's density and structure factors.
  c.atoms.clear();
  c.totatoms = 0;
}

}  // namespace qx
