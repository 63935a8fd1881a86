// Atoms, bonds, bond angles, cavities and molecules of the viewer's crystal
// model. Atoms find their element in the global ElementTable (read, and its
// symbols turned to lower case by the search).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dvz {

class Atom {
 public:
  Atom() = default;
  Atom(const std::string& label, float x, float y, float z);
  explicit Atom(const std::string& label);

  // Element from the letters of the label, lower-cased ("C12A" gives "ca");
  // an element that is not in the table gives "q" in grey.
  void LookupElement();

  int elementNumber = 0;   // 1-based position in ElementTable
  std::string elementKey;  // lower-case letters of the label after look-up
  std::string label;
  float x = 0, y = 0, z = 0;  // fractional or Cartesian, by context
  int initialised = 0;        // 1 once made from a label or copied with look-up
  bool elementFound = false;  // the look-up found the element in the table
  std::string elementSymbol;
  float covalentRadius = 0, vdwRadius = 0, bondTolerance = 0, weight = 0;
  float red = 0, green = 0, blue = 0;
};

// The drawing form of a bond. element1 and element2 are the atoms' element
// numbers, 0 for an atom whose element is not in the table.
struct BondRecord {
  float x1, y1, z1, element1;
  float x2, y2, z2, element2;
};

struct Bond {
  Atom first, second;
  float length;  // Angstrom
};

struct BondAngle {
  Atom first, middle, last;
  float angle;  // degrees, at middle
};

struct Cavity {
  std::string name;
  float x, y, z;
  float radius;
  float style;  // 1 wire sphere, else solid
  float red, green, blue;
};

// Angle at b between the directions to a and to c, in degrees; 0 when
// either direction has length 0.
float ComputeAngle(const Atom& a, const Atom& b, const Atom& c);
// Upper-cased, letters A ... Z only.
std::string NormaliseLabel(const std::string& text);
// (r1 + r2) - (t1 + t2) < d < (r1 + r2) + (t1 + t2)
bool Bonded(const Atom& a, const Atom& b);

constexpr int MAXMOLECULEBONDS = 8000;

class Molecule {
 public:
  explicit Molecule(std::string name) : name(std::move(name)) {}
  // A copy with atoms of its own.
  Molecule(const Molecule& other);
  Molecule& operator=(const Molecule&) = delete;

  int GetAtomCount() const { return static_cast<int>(atoms.size()); }
  Atom* GetAtom(int index) { return atoms[static_cast<std::size_t>(index)].get(); }
  const Atom* GetAtom(int index) const { return atoms[static_cast<std::size_t>(index)].get(); }
  const std::string& GetName() const { return name; }
  void GetCentroid(float& x, float& y, float& z) const;

  void AddAtom(const std::string& label, float x, float y, float z);
  // A copy of the atom's label and position; its element is looked up again.
  void AddAtom(const Atom& atom);

  // The drawing bonds; false (after a message) at 8000 records.
  bool FindBonds();
  // The bond and angle lists of the restraint export, made afresh.
  void ComputeBondsAndAngles();
  // Some two atoms are bonded, so that ComputeBondsAndAngles finds a bond.
  bool HasBond() const;

  std::vector<BondRecord> bondRecords;  // at most 8000
  int initialised = 1;
  std::vector<Bond> bonds;
  std::vector<BondAngle> angles;
  std::string name;  // "0", "1" ... for input molecules, "peaks" for the peak list
  std::vector<std::unique_ptr<Atom>> atoms;  // at most 2000, kept to by the callers
};

// Element number as a bond record carries it.
float BondElement(const Atom& atom);

}  // namespace dvz
