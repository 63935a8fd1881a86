/*
 * Atoms get their element data by matching the letters of their labels against the global element
 * table. Molecules own their atoms through unique pointers and use one distance test, Bonded, to
 * build drawing bond records, bond and angle lists, or a plain yes/no. FindBonds and
 * ComputeBondsAndAngles clear their output first, so calling either again replaces its lists.
 */
#include "model/molecule.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "model/element_table.h"
#include "model/geometry.h"
#include "model/notify.h"

namespace dvz {

Atom::Atom(const std::string& label, float x, float y, float z)
    : elementKey(label), label(label), x(x), y(y), z(z), initialised(1) {
  // The initialiser only holds the label here; LookupElement clears elementKey and rebuilds it
  // from the label's letters.
  LookupElement();
}

Atom::Atom(const std::string& label) : elementKey(label), label(label), initialised(1) {
  LookupElement();
}

void Atom::LookupElement() {
  elementKey.clear();
  for (char c : label) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Digits and punctuation are dropped, so "C12A" becomes "ca", which is then compared whole
    // with each symbol.
    if (l >= 'a' && l <= 'z') elementKey += l;
  }
  for (int i = 0; i < ElementTable.elementCount; ++i) {
    ElementRecord& e = ElementTable.records[static_cast<std::size_t>(i)];
    // Each symbol is lower-cased in place in the shared table, so the search itself changes the
    // table.
    for (char& c : e.elementSymbol) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e.elementSymbol == elementKey) {
      elementNumber = i + 1;
      elementFound = true;
      elementSymbol = e.elementSymbol;
      covalentRadius = e.covalentRadius;
      vdwRadius = e.vdwRadius;
      bondTolerance = e.bondTolerance;
      weight = e.weight;
      red = e.red;
      green = e.green;
      blue = e.blue;
      return;
    }
  }
  // With no match, every element field gets the fallback: symbol "q", the unknown radius for all
  // three radii, and the unknown colour.
  elementNumber = ElementTable.elementCount - 1;
  elementFound = false;
  elementSymbol = "q";
  covalentRadius = vdwRadius = bondTolerance = UNKNOWNRADIUS;
  weight = 0.1f;
  red = UNKNOWNCOLOUR[0];
  green = UNKNOWNCOLOUR[1];
  blue = UNKNOWNCOLOUR[2];
}

float ComputeAngle(const Atom& a, const Atom& b, const Atom& c) {
  const float ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z;
  const float vx = c.x - b.x, vy = c.y - b.y, vz = c.z - b.z;
  const float lu = std::sqrt(ux * ux + uy * uy + uz * uz);
  const float lv = std::sqrt(vx * vx + vy * vy + vz * vz);
  if (lu == 0 || lv == 0) return 0;
  // Rounding can push the quotient just past ±1, and clamping keeps acos defined. For example,
  // a=(1,0,0), b at the origin and c=(0,1,0) give cosine 0 and 90 degrees.
  const float cosine = std::clamp((ux * vx + uy * vy + uz * vz) / (lu * lv), -1.0f, 1.0f);
  return std::acos(cosine) * 180.0f / 3.1415927f;
}

std::string NormaliseLabel(const std::string& text) {
  std::string out;
  for (char c : text) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'Z') out += u;
  }
  return out;
}

Molecule::Molecule(const Molecule& other)
    : bondRecords(other.bondRecords),
      initialised(other.initialised),
      bonds(other.bonds),
      angles(other.angles),
      name(other.name) {
  atoms.reserve(other.atoms.size());
  // Each Atom is copied into a new unique_ptr, so the copy's atoms are separate objects from the
  // source's.
  for (const auto& atom : other.atoms) atoms.push_back(std::make_unique<Atom>(*atom));
}

bool Bonded(const Atom& a, const Atom& b) {
  const float d = Distance(a.x, a.y, a.z, b.x, b.y, b.z);
  const float radii = a.covalentRadius + b.covalentRadius;
  const float tolerance = a.bondTolerance + b.bondTolerance;
  // Example: radii summing to 1.5 and tolerances summing to 0.4 accept distances strictly between
  // 1.1 and 1.9.
  return radii - tolerance < d && d < radii + tolerance;
}

float BondElement(const Atom& atom) {
  return atom.elementFound ? static_cast<float>(atom.elementNumber) : 0.0f;
}

void Molecule::GetCentroid(float& x, float& y, float& z) const {
  x = y = z = 0;
  for (const auto& atom : atoms) {
    x += atom->x;
    y += atom->y;
    z += atom->z;
  }
  const float n = static_cast<float>(atoms.size());
  x /= n;
  y /= n;
  z /= n;
}

void Molecule::AddAtom(const std::string& label, float x, float y, float z) {
  // The label is normalised before the Atom is made, so the stored label holds upper-case letters
  // only.
  atoms.push_back(std::make_unique<Atom>(NormaliseLabel(label), x, y, z));
}

void Molecule::AddAtom(const Atom& atom) {
  atoms.push_back(std::make_unique<Atom>(atom.label, atom.x, atom.y, atom.z));
}

bool Molecule::FindBonds() {
  bondRecords.clear();
  for (std::size_t i = 0; i < atoms.size(); ++i)
    for (std::size_t j = i; j < atoms.size(); ++j) {
      const Atom& a = *atoms[i];
      const Atom& b = *atoms[j];
      if (!Bonded(a, b)) continue;
      // The limit is checked before the push, so the list stops at exactly MAXMOLECULEBONDS
      // records and the remaining pairs are not examined.
      if (bondRecords.size() >= MAXMOLECULEBONDS) {
        notify("There is more than 8000 bonds!");
        return false;
      }
      bondRecords.push_back({b.x, b.y, b.z, BondElement(b), a.x, a.y, a.z, BondElement(a)});
    }
  return true;
}

void Molecule::ComputeBondsAndAngles() {
  bonds.clear();
  angles.clear();
  auto known = [&](const BondAngle& angle) {
    return std::any_of(angles.begin(), angles.end(), [&](const BondAngle& other) {
      // Angles are matched by label, not position: same middle label and the same end labels in
      // either order. Each angle is met from both of its bonds with its ends swapped, and this
      // check drops the second one.
      return other.middle.label == angle.middle.label &&
             ((other.first.label == angle.first.label && other.last.label == angle.last.label) ||
              (other.first.label == angle.last.label && other.last.label == angle.first.label));
    });
  };
  auto addangle = [&](const Atom& first, const Atom& middle, const Atom& last) {
    BondAngle angle{first, middle, last, ComputeAngle(first, middle, last)};
    if (!known(angle)) angles.push_back(std::move(angle));
  };
  for (std::size_t i = 0; i < atoms.size(); ++i)
    for (std::size_t b = 0; b < i; ++b) {
      const Atom& ai = *atoms[i];
      const Atom& ab = *atoms[b];
      if (!Bonded(ab, ai)) continue;
      bonds.push_back({ai, ab, Distance(ab.x, ab.y, ab.z, ai.x, ai.y, ai.z)});
      // Every third atom bonded to either end of this bond gives an angle centred on that end.
      for (std::size_t h = 0; h < atoms.size(); ++h) {
        if (h == b || h == i) continue;
        const Atom& ah = *atoms[h];
        if (Bonded(ah, ab)) addangle(ah, ab, ai);
        if (Bonded(ah, ai)) addangle(ah, ai, ab);
      }
    }
}

bool Molecule::HasBond() const {
  for (std::size_t i = 0; i < atoms.size(); ++i)
    for (std::size_t b = 0; b < i; ++b)
      if (Bonded(*atoms[b], *atoms[i])) return true;
  return false;
}

}  // namespace dvz
