/*
 * Holds a crystal's cell, its space-group operators and its input molecules, and fills the unit
 * cell from them. Input atoms are added under a molecule index in fractional or Cartesian
 * coordinates. SetSpaceGroup takes the operators and builds the orthogonalisation matrix and its
 * inverse, which the coordinate conversions use. FillInUnitCell either keeps the input as given or
 * applies each operator to each molecule, moving the copy by the shift that brings its centre into
 * the cell. It produces either whole molecules with their own bonds or a flat list of cell atoms
 * with bonds computed between them; cavities are expanded separately.
 */
#include "model/crystal_structure.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/notify.h"

namespace dvz {

namespace {

// Fractional corners of the cell, in the order the drawing expects.
constexpr float CORNERS[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

// Into (0, 1] from above and [0, 1) from below; values in [0, 1] stay.
// One step in place of repeated steps of 1, so that a far-off coordinate
// cannot stall the filling.
float intocell(float f) {
  // Examples: 3.25 becomes 3.25 − 3 = 0.25 and an exact 2 becomes 1; −0.25 becomes 0.75 and −1
  // becomes 0.
  if (f > 1) return f - (std::ceil(f) - 1);
  if (f < 0) return f + std::ceil(-f);
  return f;
}

}  // namespace

// The corner atoms start fractional; FillInUnitCell converts them to Cartesian on its first run,
// once the cell matrix is known.
CrystalStructure::CrystalStructure() {
  for (int k = 0; k < 8; ++k)
    cornerAtoms[k] = Atom("point", CORNERS[k][0], CORNERS[k][1], CORNERS[k][2]);
}

// Owned molecules and atoms are cloned. cellAtoms points either into the input molecules or into
// ownCellAtoms_, so it is rebuilt through a map from each source atom to its clone.
CrystalStructure::CrystalStructure(const CrystalStructure& other)
    : cellBonds(other.cellBonds),
      wrapIntoCell(other.wrapIntoCell),
      atomsAsGiven(other.atomsAsGiven),
      moleculeMode(other.moleculeMode),
      spaceGroupSet(other.spaceGroupSet),
      operatorCount(other.operatorCount),
      operators(other.operators),
      orthogonalisation(other.orthogonalisation),
      inverseOrthogonalisation(other.inverseOrthogonalisation),
      origin(other.origin),
      cellLengths(other.cellLengths),
      cellAngles(other.cellAngles),
      cellCavities(other.cellCavities),
      inputMoleculeCount(other.inputMoleculeCount),
      cornerAtoms(other.cornerAtoms),
      inputCavities(other.inputCavities),
      inputIsCartesian(other.inputIsCartesian),
      cornersConverted(other.cornersConverted),
      spaceGroupSymbol(other.spaceGroupSymbol) {
  for (const auto& molecule : other.generatedMolecules)
    generatedMolecules.push_back(std::make_unique<Molecule>(*molecule));
  // The cell atoms are the structure's own or, as given, the input atoms:
  // each points to its counterpart in the copy.
  std::unordered_map<const Atom*, Atom*> counterpart;
  for (std::size_t n = 0; n < inputMolecules.size(); ++n) {
    const Molecule* input = other.inputMolecules[n].get();
    if (input == nullptr) continue;
    inputMolecules[n] = std::make_unique<Molecule>(*input);
    // Atoms are paired by their position in the atoms list of the source and of the clone.
    for (std::size_t i = 0; i < input->atoms.size(); ++i)
      counterpart[input->atoms[i].get()] = inputMolecules[n]->atoms[i].get();
  }
  for (const auto& atom : other.ownCellAtoms_) {
    ownCellAtoms_.push_back(std::make_unique<Atom>(*atom));
    counterpart[atom.get()] = ownCellAtoms_.back().get();
  }
  cellAtoms.reserve(other.cellAtoms.size());
  // at() throws when a cell atom belongs to neither the input molecules nor ownCellAtoms_.
  for (const Atom* atom : other.cellAtoms) cellAtoms.push_back(counterpart.at(atom));
}

std::unique_ptr<CrystalStructure> CrystalStructure::Copy() const {
  return std::unique_ptr<CrystalStructure>(new CrystalStructure(*this));
}

const Atom* CrystalStructure::GetCornerAtom(int index) const {
  if (index < 0 || index >= 8) return nullptr;
  return &cornerAtoms[static_cast<std::size_t>(index)];
}

// The inverse matrix gives the offset in fractional units, and origin is then added;
// FractionalToCartesian subtracts origin before multiplying, so each conversion undoes the other.
void CrystalStructure::CartesianToFractional(float& x, float& y, float& z) const {
  const Vec3 f = multiply(inverseOrthogonalisation, {x, y, z});
  x = f[0] + origin[0];
  y = f[1] + origin[1];
  z = f[2] + origin[2];
}

void CrystalStructure::CartesianToFractional(Atom& atom) const {
  CartesianToFractional(atom.x, atom.y, atom.z);
}

void CrystalStructure::FractionalToCartesian(float& x, float& y, float& z) const {
  const Vec3 c = multiply(orthogonalisation, {x - origin[0], y - origin[1], z - origin[2]});
  x = c[0];
  y = c[1];
  z = c[2];
}

void CrystalStructure::FractionalToCartesian(Atom& atom) const {
  FractionalToCartesian(atom.x, atom.y, atom.z);
}

// A single flag covers every input molecule, so repeated fills convert only once.
void CrystalStructure::AtomsToFractional() {
  if (!inputIsCartesian) return;
  for (auto& molecule : inputMolecules)
    if (molecule)
      for (auto& atom : molecule->atoms) CartesianToFractional(*atom);
  inputIsCartesian = false;
}

void CrystalStructure::AtomsToCartesian() {
  if (inputIsCartesian) return;
  for (auto& molecule : inputMolecules)
    if (molecule)
      for (auto& atom : molecule->atoms) FractionalToCartesian(*atom);
  inputIsCartesian = true;
}

// The matrix is upper triangular, with a along x and b in the xy plane. For a cubic cell of side 5
// the cosines are close to 0 and sin γ close to 1, so the matrix is close to diag(5, 5, 5).
void CrystalStructure::ComputeOrthogonalisation() {
  // Converts the cell angles, given in degrees, to radians for cos and sin.
  constexpr double DEGREE = 0.017453292519444445;
  const float a = cellLengths[0], b = cellLengths[1], c = cellLengths[2];
  const float ca = static_cast<float>(std::cos(cellAngles[0] * DEGREE));
  const float cb = static_cast<float>(std::cos(cellAngles[1] * DEGREE));
  const float cg = static_cast<float>(std::cos(cellAngles[2] * DEGREE));
  const float sg = static_cast<float>(std::sin(cellAngles[2] * DEGREE));
  orthogonalisation = {a,
                       b * cg,
                       c * cb,
                       0,
                       b * sg,
                       c * (ca - cb * cg) / sg,
                       0,
                       0,
                       c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg) / sg};
  inverseOrthogonalisation = Invert3x3(orthogonalisation);
}

// The space-group object lives only for this call; the operators and their count are copied out of
// it.
void CrystalStructure::TakeOperators(const std::string& symbol) {
  spaceGroupSymbol = symbol;
  const auto group = std::make_unique<SpaceGroupSymmetry>(symbol);
  operatorCount = group->CopySymmetryOperations(operators);
}

void CrystalStructure::SetSpaceGroup(const std::string& symbol) {
  TakeOperators(symbol);
  ComputeOrthogonalisation();
  spaceGroupSet = true;
}

// Unlike SetSpaceGroup, this leaves orthogonalisation and its inverse as they were.
void CrystalStructure::SetSpaceGroupKeepMatrix(const std::string& symbol) {
  TakeOperators(symbol);
  spaceGroupSet = true;
}

// Indices outside 0 ... MAXINPUTMOLECULES − 1 are ignored. A molecule is created, named by its
// index and counted when its first atom arrives.
void CrystalStructure::AddToMolecule(Atom atom, int n, bool cartesian) {
  if (n < 0 || n >= MAXINPUTMOLECULES) return;
  auto& molecule = inputMolecules[static_cast<std::size_t>(n)];
  if (!molecule) {
    molecule = std::make_unique<Molecule>(std::to_string(n));
    ++inputMoleculeCount;
  }
  molecule->AddAtom(atom);
  // Each added atom sets the flag for all input molecules, so the last call decides how
  // AtomsToFractional treats them.
  inputIsCartesian = cartesian;
}

void CrystalStructure::AddAtomToMolecule(const Atom& atom, int n) { AddToMolecule(atom, n, false); }

void CrystalStructure::AddAtomToMolecule(const std::string& label, float x, float y, float z, int n) {
  AddToMolecule(Atom(label, x, y, z), n, false);
}

void CrystalStructure::AddAtomToMoleculeCartesian(const Atom& atom, int n) {
  AddToMolecule(atom, n, true);
}

void CrystalStructure::AddAtomToMoleculeCartesian(const std::string& label, float x, float y,
                                                  float z, int n) {
  AddToMolecule(Atom(label, x, y, z), n, true);
}

void CrystalStructure::AddCavity(float x, float y, float z, float radius, float style,
                                 const std::string& name) {
  // An empty name falls back to the label "q", and the cavity takes its colours from that Atom.
  const Atom element(name.empty() ? "q" : name);
  inputCavities.push_back({element.label, x, y, z, radius, style, element.red, element.green,
                           element.blue});
}

bool CrystalStructure::ExpandCavities() {
  // The product is taken in 64 bits so it cannot overflow, and the check comes before the clear,
  // so a refused expansion keeps the previous cavities.
  if (static_cast<std::int64_t>(inputCavities.size()) * operatorCount > MAXCELLCAVITIES) {
    notify("There is more than 2000 cavities in unit cell!");
    return false;
  }
  cellCavities.clear();
  for (const Cavity& cavity : inputCavities)
    for (int k = 0; k < operatorCount; ++k) {
      // The cavity travels through the operator as a temporary atom, which also converts it to
      // Cartesian.
      Atom image = ApplySymmetryOperator(Atom("q", cavity.x, cavity.y, cavity.z), operators[k]);
      Vec3 shift;
      MoveIntoCell(image, shift);
      Cavity copy = cavity;
      copy.x = image.x;
      copy.y = image.y;
      copy.z = image.z;
      // MoveIntoCell always brings the image into the cell; without wrapping, the shift is
      // subtracted again, so the cavity stays where the operator put it.
      if (!wrapIntoCell) {
        copy.x -= shift[0];
        copy.y -= shift[1];
        copy.z -= shift[2];
      }
      cellCavities.push_back(copy);
    }
  return true;
}

void CrystalStructure::SetElementTable(const ElementRecord* records, int count) {
  // The count is clamped to 0 ... MAXELEMENTS before copying. Every atom held, whether in the
  // cell, the generated molecules or the input, then looks up its element again in the new table.
  count = std::clamp(count, 0, MAXELEMENTS);
  std::copy_n(records, count, ElementTable.records.begin());
  ElementTable.elementCount = count;
  for (Atom* atom : cellAtoms) atom->LookupElement();
  for (auto& molecule : generatedMolecules)
    for (auto& atom : molecule->atoms) atom->LookupElement();
  for (auto& molecule : inputMolecules)
    if (molecule)
      for (auto& atom : molecule->atoms) atom->LookupElement();
}

Atom CrystalStructure::ApplySymmetryOperator(const Atom& atom, const SymOperator& op) const {
  // The image keeps the element of the atom as it stands (label, number,
  // symbol and properties); only the position changes.
  Atom image = atom;
  // The operator acts on fractional coordinates as a 3 × 4 matrix, rotation plus translation
  // column, so the atom must be fractional on entry; the image returned is Cartesian.
  image.initialised = 1;
  image.x = op[0][0] * atom.x + op[0][1] * atom.y + op[0][2] * atom.z + op[0][3];
  image.y = op[1][0] * atom.x + op[1][1] * atom.y + op[1][2] * atom.z + op[1][3];
  image.z = op[2][0] * atom.x + op[2][1] * atom.y + op[2][2] * atom.z + op[2][3];
  FractionalToCartesian(image);
  return image;
}

// P1 is never wrapped, so its shift stays zero. Otherwise the atom goes to fractional, each
// coordinate into the cell, and back, and shift is the Cartesian move. Fractional x = 1.5 becomes
// 0.5, so the shift is minus one cell vector a.
void CrystalStructure::MoveIntoCell(Atom& atom, Vec3& shift) const {
  shift = {0, 0, 0};
  if (spaceGroupSymbol == "P1") return;
  const Vec3 before = {atom.x, atom.y, atom.z};
  CartesianToFractional(atom);
  atom.x = intocell(atom.x);
  atom.y = intocell(atom.y);
  atom.z = intocell(atom.z);
  FractionalToCartesian(atom);
  shift = {atom.x - before[0], atom.y - before[1], atom.z - before[2]};
}

Atom CrystalStructure::Centre(const Molecule& molecule) const {
  float x, y, z;
  // By the time this is called the input molecule is fractional, so the centroid is fractional
  // too.
  molecule.GetCentroid(x, y, z);
  return Atom("center", x, y, z);
}

Vec3 CrystalStructure::CopyShift(const Atom& centre, int k) const {
  // The whole copy moves with its centre, so it stays together in the cell.
  Atom moved = ApplySymmetryOperator(centre, operators[k]);
  Vec3 shift;
  MoveIntoCell(moved, shift);
  return shift;
}

Atom CrystalStructure::CopyAtom(const Atom& atom, int k, const Vec3& shift) const {
  Atom image = ApplySymmetryOperator(atom, operators[k]);
  // Only with wrapping does the atom follow its centre's shift; otherwise it stays where the
  // operator put it.
  if (wrapIntoCell) {
    image.x += shift[0];
    image.y += shift[1];
    image.z += shift[2];
  }
  return image;
}

std::int64_t CrystalStructure::FilledAtomCount() const {
  std::int64_t atoms = 0;
  for (const auto& input : inputMolecules)
    if (input) atoms += static_cast<std::int64_t>(input->atoms.size());
  // Counted in 64 bits: 3 molecules of 20 atoms under 8 operators count 480, and as given only 60.
  return atomsAsGiven ? atoms : atoms * operatorCount;
}

bool CrystalStructure::FillInUnitCell() {
  // Counted before anything is made: the lists of a cell hold a sphere for
  // each of its atoms, in either mode.
  if (FilledAtomCount() > MAXCELLATOMS) {
    notify("There is more than 10000 atoms in unit cell!");
    return false;
  }
  // The old lists are dropped only after the count has passed, so a refused fill keeps the
  // previous cell.
  cellAtoms.clear();
  ownCellAtoms_.clear();
  // Converted on the first fill only; the flag is copied along with the structure.
  if (!cornersConverted) {
    for (Atom& corner : cornerAtoms) FractionalToCartesian(corner);
    cornersConverted = true;
  }
  return moleculeMode ? FillMolecules() : FillAtoms();
}

bool CrystalStructure::FillMolecules() {
  generatedMolecules.clear();
  std::size_t records = 0;
  // Appends a molecule whose bonds were found; false beyond the bond records
  // of a cell, which atom mode keeps to as well.
  auto keep = [&](std::unique_ptr<Molecule> molecule) {
    // The molecule is appended before the check, so on refusal the molecule that crossed the limit
    // stays in the list.
    records += molecule->bondRecords.size();
    generatedMolecules.push_back(std::move(molecule));
    if (records <= MAXCELLBONDS) return true;
    notify("There is more than 40000 bonds in unit cell!");
    return false;
  };
  for (auto& input : inputMolecules) {
    if (!input) continue;
    // Molecules as given are copied in the coordinates they have, with no operator applied.
    if (atomsAsGiven) {
      auto molecule = std::make_unique<Molecule>(input->name);
      for (auto& atom : input->atoms) molecule->AddAtom(*atom);
      if (!molecule->FindBonds() || !keep(std::move(molecule))) return false;
      continue;
    }
    // Called inside the loop, but the flag makes it convert only once.
    AtomsToFractional();
    const Atom centre = Centre(*input);
    for (int k = 0; k < operatorCount; ++k) {
      // Checked before each operator copy; an early return keeps the molecules made so far.
      if (generatedMolecules.size() >= MAXGENERATEDMOLECULES) {
        notify("There is more than 200 molecules in unit cell!");
        return false;
      }
      auto molecule = std::make_unique<Molecule>(input->name);
      const Vec3 shift = CopyShift(centre, k);
      for (auto& atom : input->atoms) molecule->AddAtom(CopyAtom(*atom, k, shift));
      // The fill stops at the first molecule whose bonds cannot be found or that crosses the bond
      // limit.
      if (!molecule->FindBonds() || !keep(std::move(molecule))) return false;
    }
  }
  return true;
}

bool CrystalStructure::FillAtoms() {
  // Here the cell atoms point into the input molecules and ownCellAtoms_ stays empty; the copy
  // constructor maps pointers of either kind.
  if (atomsAsGiven) {
    for (auto& input : inputMolecules)
      if (input)
        for (auto& atom : input->atoms) cellAtoms.push_back(atom.get());
    // The cavities as given too, but Cartesian like those of every cell and
    // in a list made anew, so that filling again does not add them once more.
    cellCavities.clear();
    // The cavity is taken by value, so the input cavity keeps its coordinates.
    for (Cavity cavity : inputCavities) {
      FractionalToCartesian(cavity.x, cavity.y, cavity.z);
      cellCavities.push_back(cavity);
    }
  } else {
    for (auto& input : inputMolecules) {
      if (!input) continue;
      AtomsToFractional();
      const Atom centre = Centre(*input);
      for (int k = 0; k < operatorCount; ++k) {
        const Vec3 shift = CopyShift(centre, k);
        for (auto& atom : input->atoms) {
          // Each generated atom is owned by ownCellAtoms_ and referenced from cellAtoms, in the
          // same order.
          auto image = std::make_unique<Atom>(CopyAtom(*atom, k, shift));
          cellAtoms.push_back(image.get());
          ownCellAtoms_.push_back(std::move(image));
        }
      }
    }
  }
  // Both branches end with the cell bonds; FillMolecules relies on each molecule's FindBonds
  // instead.
  ComputeCellBonds();
  return true;
}

bool CrystalStructure::StoreCellBond(const Atom& a, float x, float y, float z, float element) {
  // Refused once MAXCELLBONDS bonds are stored; the first end is atom a, the second the given
  // point with its element value.
  if (cellBonds.size() >= MAXCELLBONDS) {
    notify("There is more than 40000 bonds in unit cell!");
    return false;
  }
  cellBonds.push_back({a.x, a.y, a.z, BondElement(a), x, y, z, element});
  return true;
}

// Pairs start at j = i, so each unordered pair is tested once, and j = i also pairs an atom with
// itself, which is left to Bonded. A refused store stops the whole search and keeps the bonds
// found so far.
void CrystalStructure::ComputeCellBonds() {
  cellBonds.clear();
  const std::size_t n = cellAtoms.size();
  if (!wrapIntoCell) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i; j < n; ++j) {
        const Atom& ai = *cellAtoms[i];
        const Atom& aj = *cellAtoms[j];
        if (ai.covalentRadius > 0.001f && aj.covalentRadius > 0.001f && Bonded(aj, ai) &&
            !StoreCellBond(aj, ai.x, ai.y, ai.z, BondElement(ai)))
          return;
      }
    return;
  }
  // Periodic bonds: each atom also bonds to the images of the others in the
  // 26 neighbouring cells.
  for (std::size_t i = 0; i < n; ++i)
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          // The image of atom i moves by whole cells in fractional coordinates and is converted
          // back, so bonds can cross the cell faces; dx = dy = dz = 0 is the atom itself. With n
          // atoms there are 27·n(n + 1)/2 tests, so 100 atoms give 136350.
          Atom image = *cellAtoms[i];
          CartesianToFractional(image);
          image.x += static_cast<float>(dx);
          image.y += static_cast<float>(dy);
          image.z += static_cast<float>(dz);
          FractionalToCartesian(image);
          for (std::size_t j = i; j < n; ++j) {
            const Atom& aj = *cellAtoms[j];
            if (image.covalentRadius > 0.002f && aj.covalentRadius > 0.002f && Bonded(aj, image) &&
                !StoreCellBond(aj, image.x, image.y, image.z, BondElement(image)))
              return;
          }
        }
}

}  // namespace dvz
