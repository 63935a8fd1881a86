/*
 * Builds the scene inputs from the data engine and gives the POV-Ray and VRML writers the pieces
 * they share: the test for data, the copy of the head file, cell shifts taken from corner atoms,
 * the atoms and bonds in molecule or cell mode, and the element names. The names that are declared
 * (SceneElements) and the names that are used (AtomSceneName, BondEndSymbol) both pass through
 * SceneSymbol and fall back to "Q" in the same way. That shared path is what keeps every name a
 * writer uses among the declared ones.
 */
#include "app/core/scene_export.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "app/core/data_engine.h"
#include "model/notify.h"

namespace dvz {

// The structure and map pointers and the element span point into the engine. A SceneInputs is
// therefore good only as long as the engine's slots and table stay unchanged.
SceneInputs SceneOf(const CDVZDataEngine& engine, const std::array<float, 16>& modelView) {
  SceneInputs scene;
  for (std::size_t s = 0; s < 2; ++s) {
    scene.Structures[s] = engine.Structures[s].get();
    scene.Maps[s] = engine.Maps[s].get();
  }
  scene.Display = engine.Display;
  // The records read; those after them hold nothing.
  const int count = std::clamp(engine.ElementCount, 0, MAXELEMENTS);
  // A count of -1 gives an empty span, and a count above MAXELEMENTS stops at the end of the
  // array, so first() never reaches past it.
  scene.Elements = std::span(engine.Elements).first(static_cast<std::size_t>(count));
  scene.SgSetup = engine.SgSetup;
  scene.MapMode = engine.MapModeBlock;
  scene.modelView = modelView;
  scene.headFolder = engine.Paths().shareDir;
  return scene;
}

bool SceneHasData(const SceneInputs& scene) {
  const bool structures = scene.Structures[0] != nullptr || scene.Structures[1] != nullptr;
  const bool maps = scene.Maps[0] != nullptr || scene.Maps[1] != nullptr;
  if (!structures && !maps) return false;
  // A lone secondary structure or map counts as no data even when the other kind is present. For
  // example, Structures[0] set with only Maps[1] returns false.
  if (scene.Structures[1] != nullptr && scene.Structures[0] == nullptr) return false;
  if (scene.Maps[1] != nullptr && scene.Maps[0] == nullptr) return false;
  return true;
}

// When the output is not open, StartScene returns false without reading the head.
bool StartScene(TextWriter& out, const std::filesystem::path& head) {
  if (!out.is_open()) return false;
  std::ifstream in(head, std::ios::binary);
  if (!in.is_open()) {
    notify("File: " + head.string() + " cannot be read.");
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    // Lines are stripped of a trailing '\r', so a head file with CRLF line ends is copied with
    // '\n' only.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The marker line is not copied. A head file without the marker is copied whole.
    if (line.starts_with("//END OF FILE")) break;
    out.write(line);
    out.write("\n");
  }
  return true;
}

// Corners 1, 2 and 4 minus corner 0 give the a, b and c edge vectors, the same as edges 0, 1 and 4
// of CELLEDGES. For example, ix 1, iy 0, iz -1 gives a - c.
Vec3 CellShift(const CrystalStructure& structure, int ix, int iy, int iz) {
  const Atom& c0 = *structure.GetCornerAtom(0);
  const Atom& c1 = *structure.GetCornerAtom(1);
  const Atom& c2 = *structure.GetCornerAtom(2);
  const Atom& c4 = *structure.GetCornerAtom(4);
  const auto fx = static_cast<float>(ix), fy = static_cast<float>(iy), fz = static_cast<float>(iz);
  return {fx * (c1.x - c0.x) + fy * (c2.x - c0.x) + fz * (c4.x - c0.x),
          fx * (c1.y - c0.y) + fy * (c2.y - c0.y) + fz * (c4.y - c0.y),
          fx * (c1.z - c0.z) + fy * (c2.z - c0.z) + fz * (c4.z - c0.z)};
}

Vec3 Shifted(const Vec3& position, const Vec3& shift) {
  return {position[0] + shift[0], position[1] + shift[1], position[2] + shift[2]};
}

Vec3 ShiftedCorner(const CrystalStructure& structure, int k, const Vec3& shift) {
  const Atom& corner = *structure.GetCornerAtom(k);
  return Shifted({corner.x, corner.y, corner.z}, shift);
}

// The pointers point into the structure. In molecule mode the molecules' atoms follow one another
// in the molecules' order.
std::vector<const Atom*> SceneAtoms(const CrystalStructure& structure) {
  std::vector<const Atom*> atoms;
  if (structure.moleculeMode) {
    for (const auto& molecule : structure.generatedMolecules)
      for (const auto& atom : molecule->atoms) atoms.push_back(atom.get());
  } else {
    for (int i = 0; i < structure.GetCellAtomCount(); ++i) atoms.push_back(structure.GetCellAtom(i));
  }
  return atoms;
}

std::vector<const BondRecord*> SceneBonds(const CrystalStructure& structure) {
  std::vector<const BondRecord*> bonds;
  if (structure.moleculeMode) {
    for (const auto& molecule : structure.generatedMolecules)
      for (const BondRecord& bond : molecule->bondRecords) bonds.push_back(&bond);
  } else {
    for (const BondRecord& bond : structure.cellBonds) bonds.push_back(&bond);
  }
  return bonds;
}

// A symbol shorter than two characters is taken whole: "Cl" gives "CL", "c" gives "C", and ""
// stays empty.
std::string SceneSymbol(std::string_view symbol) {
  std::string name(symbol.substr(0, 2));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

namespace {

// A symbol that an atom's key (the letters of its label) can equal, and so
// a name that POV-Ray and VRML take.
bool wordofletters(std::string_view symbol) {
  // Only ASCII letters count, and an empty symbol is rejected.
  return !symbol.empty() && std::all_of(symbol.begin(), symbol.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The element number is truncated towards zero before the 1-based lookup. For example, 6.7 selects
// record 5, and 0.5 gives -1 and so no record. Only records within the span count.
const ElementRecord* bondrecord(std::span<const ElementRecord> elements, float element) {
  const int record = static_cast<int>(element) - 1;
  if (record < 0 || static_cast<std::size_t>(record) >= elements.size()) return nullptr;
  const ElementRecord& e = elements[static_cast<std::size_t>(record)];
  return wordofletters(e.elementSymbol) ? &e : nullptr;
}

}  // namespace

std::string AtomSceneName(const Atom& atom) {
  const std::string name = SceneSymbol(atom.elementKey);
  return name.empty() ? "Q" : name;
}

std::string BondEndSymbol(std::span<const ElementRecord> elements, float element) {
  const ElementRecord* record = bondrecord(elements, element);
  return record != nullptr ? SceneSymbol(record->elementSymbol) : "Q";
}

// Records are taken without checking for names already given, so two records that give the same
// name both appear. The later use() calls add only names that are not yet in the set.
std::vector<SceneElement> SceneElements(const SceneInputs& scene) {
  std::vector<SceneElement> declared;
  std::set<std::string> names;
  for (const ElementRecord& e : scene.Elements.first(std::min(scene.Elements.size(), SCENEELEMENTS)))
    if (wordofletters(e.elementSymbol)) {
      declared.push_back({SceneSymbol(e.elementSymbol), {e.red, e.green, e.blue}, e.vdwRadius});
      names.insert(declared.back().name);
    }
  const CrystalStructure* primary = scene.Structures[0];
  if (primary == nullptr) return declared;
  // The first atom or bond end to use a name fixes its colour and radius. An atom's colour and
  // radius come from the atom itself, not from its element's record.
  auto use = [&](std::string name, const Vec3& colour, float radius) {
    if (names.insert(name).second) declared.push_back({std::move(name), colour, radius});
  };
  for (const Atom* atom : SceneAtoms(*primary))
    use(AtomSceneName(*atom), {atom->red, atom->green, atom->blue}, atom->vdwRadius);
  for (const BondRecord* bond : SceneBonds(*primary))
    for (float element : {bond->element1, bond->element2}) {
      // This looks up the whole span, not only its first 105 records, so a later record is
      // declared here with its own colour once a bond end uses it.
      const ElementRecord* e = bondrecord(scene.Elements, element);
      if (e != nullptr)
        use(SceneSymbol(e->elementSymbol), {e->red, e->green, e->blue}, e->vdwRadius);
      else
        use("Q", UNKNOWNCOLOUR, UNKNOWNRADIUS);
    }
  return declared;
}

bool SegmentWritten(const ContourSegment& segment) {
  // The threshold is in the same units as the segment's coordinates.
  return Distance(segment.x1, segment.y1, segment.z1, segment.x2, segment.y2, segment.z2) > 0.001f;
}

}  // namespace dvz
