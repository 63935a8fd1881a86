#include "app/core/scene_export.h"

#include <cctype>
#include <string>

#include "app/core/data_engine.h"
#include "model/notify.h"

namespace dvz {

SceneInputs SceneOf(const CDVZDataEngine& engine, const std::array<float, 16>& modelView) {
  SceneInputs scene;
  for (std::size_t s = 0; s < 2; ++s) {
    scene.Structures[s] = engine.Structures[s].get();
    scene.Maps[s] = engine.Maps[s].get();
  }
  scene.Display = engine.Display;
  scene.Elements = engine.Elements;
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
  if (scene.Structures[1] != nullptr && scene.Structures[0] == nullptr) return false;
  if (scene.Maps[1] != nullptr && scene.Maps[0] == nullptr) return false;
  return true;
}

bool StartScene(TextWriter& out, const std::filesystem::path& head) {
  if (!out.is_open()) return false;
  std::ifstream in(head, std::ios::binary);
  if (!in.is_open()) {
    notify("File: " + head.string() + " cannot be read.");
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("//END OF FILE")) break;
    out.write(line);
    out.write("\n");
  }
  return true;
}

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

std::string SceneSymbol(std::string_view symbol) {
  std::string name(symbol.substr(0, 2));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string BondEndSymbol(std::span<const ElementRecord> elements, float element) {
  const int record = static_cast<int>(element) - 1;
  if (record < 0 || static_cast<std::size_t>(record) >= elements.size()) return "Q";
  return SceneSymbol(elements[static_cast<std::size_t>(record)].elementSymbol);
}

bool SegmentWritten(const ContourSegment& segment) {
  return Distance(segment.x1, segment.y1, segment.z1, segment.x2, segment.y2, segment.z2) > 0.001f;
}

}  // namespace dvz
