// The crystal that comes with a density map: cell and orthogonalisation,
// space-group operators, the molecules as read (input molecules), cavities,
// and the contents of the unit cell derived from them by symmetry, with
// bonds. SetElementTable writes the global ElementTable; limit messages go
// through the notifier (model/notify.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/element_table.h"
#include "model/geometry.h"
#include "model/molecule.h"
#include "model/space_group_symmetry.h"

namespace dvz {

constexpr int MAXINPUTMOLECULES = 10;
constexpr int MAXGENERATEDMOLECULES = 200;
// What one cell draws is bounded in both modes, whole molecules or the atoms
// of the cell: its atoms, its bond records and its cavities.
constexpr int MAXCELLATOMS = 10000;
constexpr int MAXCELLBONDS = 40000;
constexpr int MAXCELLCAVITIES = 2000;

class CrystalStructure {
 public:
  CrystalStructure();
  CrystalStructure& operator=(const CrystalStructure&) = delete;
  // A structure of its own with the same contents: input, cell and flags.
  std::unique_ptr<CrystalStructure> Copy() const;

  int GetCellAtomCount() const { return static_cast<int>(cellAtoms.size()); }
  Atom* GetCellAtom(int index) const { return cellAtoms[static_cast<std::size_t>(index)]; }
  int GetCellBondCount() const { return static_cast<int>(cellBonds.size()); }
  const Atom* GetCornerAtom(int index) const;

  // fractional = inverseOrthogonalisation . Cartesian + origin
  void CartesianToFractional(float& x, float& y, float& z) const;
  void CartesianToFractional(Atom& atom) const;
  // Cartesian = orthogonalisation . (fractional - origin)
  void FractionalToCartesian(float& x, float& y, float& z) const;
  void FractionalToCartesian(Atom& atom) const;
  void AtomsToFractional();
  void AtomsToCartesian();

  // Orthogonalisation with a along x and b in the x-y plane.
  void ComputeOrthogonalisation();
  void SetSpaceGroup(const std::string& symbol);
  void SetSpaceGroupKeepMatrix(const std::string& symbol);

  // n is 0 ... 9; the Cartesian variants set inputIsCartesian.
  void AddAtomToMolecule(const Atom& atom, int n);
  void AddAtomToMolecule(const std::string& label, float x, float y, float z, int n);
  void AddAtomToMoleculeCartesian(const Atom& atom, int n);
  void AddAtomToMoleculeCartesian(const std::string& label, float x, float y, float z, int n);
  void AddCavity(float x, float y, float z, float radius, float style, const std::string& name);
  // The input cavities under every operator; false, after its message and
  // with the cell's cavities as they were, beyond MAXCELLCAVITIES.
  bool ExpandCavities();

  // Installs the element list (at most 255 records) and looks up the
  // elements of every atom of the structure again.
  void SetElementTable(const ElementRecord* records, int count);
  // The image of an atom (fractional) under an operator, Cartesian.
  Atom ApplySymmetryOperator(const Atom& atom, const SymOperator& op) const;
  // Brings a Cartesian atom into the cell; shift is the move made.
  void MoveIntoCell(Atom& atom, Vec3& shift) const;
  // False when a capacity was reached (after its message): a cell of more
  // than MAXCELLATOMS atoms is refused before anything changes; in molecule
  // mode the filling also ends at more than MAXCELLBONDS bond records in all.
  bool FillInUnitCell();
  void ComputeCellBonds();

  std::vector<BondRecord> cellBonds;  // atom mode only, at most 40000
  bool wrapIntoCell = true;
  bool atomsAsGiven = false;
  bool moleculeMode = true;
  bool spaceGroupSet = false;
  int operatorCount = 0;
  SymOperatorArray operators{};
  std::vector<std::unique_ptr<Molecule>> generatedMolecules;  // at most 200
  Mat3 orthogonalisation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Mat3 inverseOrthogonalisation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 origin{0, 0, 0};
  Vec3 cellLengths{0, 0, 0};
  Vec3 cellAngles{0, 0, 0};  // alpha, beta, gamma in degrees
  std::vector<Cavity> cellCavities;  // Cartesian
  int inputMoleculeCount = 0;
  std::array<std::unique_ptr<Molecule>, MAXINPUTMOLECULES> inputMolecules;
  std::array<Atom, 8> cornerAtoms;
  std::vector<Atom*> cellAtoms;  // the structure's own atoms or, as given, the input atoms
  std::vector<Cavity> inputCavities;  // fractional, as read
  bool inputIsCartesian = false;
  bool cornersConverted = false;
  std::string spaceGroupSymbol;

 private:
  CrystalStructure(const CrystalStructure& other);
  void AddToMolecule(Atom atom, int n, bool cartesian);
  void TakeOperators(const std::string& symbol);
  // Atoms of the filled cell: every input atom once for each operator, or
  // once when the atoms are taken as given.
  std::int64_t FilledAtomCount() const;
  bool FillMolecules();
  bool FillAtoms();
  // Centre of an input molecule (fractional).
  Atom Centre(const Molecule& molecule) const;
  // The move of the copy of a molecule under operator k: the one that brings
  // the image of its centre into the cell.
  Vec3 CopyShift(const Atom& centre, int k) const;
  // The image of an atom under operator k (Cartesian), moved with its copy
  // when atoms are wrapped into the cell.
  Atom CopyAtom(const Atom& atom, int k, const Vec3& shift) const;
  bool StoreCellBond(const Atom& a, float x, float y, float z, float element);

  std::vector<std::unique_ptr<Atom>> ownCellAtoms_;
};

}  // namespace dvz
