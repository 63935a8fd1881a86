// The tiny scene of the exporter tests: a carbon and an oxygen atom 1.2 A
// apart in a cubic P1 cell of 6 A, and a 4 x 4 x 4 map of unit steps whose
// only non-zero value sits at grid point (1, 1, 1); the identity view.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/scene_export.h"
#include "model/crystal_structure.h"
#include "model/density_map.h"
#include "reader_fixture.h"

namespace dvztest {

inline std::filesystem::path exportdata() { return std::filesystem::path(QX_TEST_DATA) / "viewer" / "export"; }

inline std::vector<std::string> readlines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(readtext(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int countof(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

struct TinyScene {
  // Radii in A: covalent, van der Waals; tolerance 0.2 A; colours 0 ... 1.
  std::vector<dvz::ElementRecord> elements = {
      {"H", 0.31f, 1.20f, 0.2f, 1.008f, 1.0f, 1.0f, 1.0f},
      {"C", 0.76f, 1.70f, 0.2f, 12.011f, 0.5f, 0.5f, 0.5f},
      {"O", 0.66f, 1.52f, 0.2f, 15.999f, 1.0f, 0.0f, 0.0f},
      {"Cl", 1.02f, 1.75f, 0.2f, 35.45f, 0.0f, 1.0f, 0.0f},
  };
  std::unique_ptr<dvz::CrystalStructure> structure = std::make_unique<dvz::CrystalStructure>();
  std::unique_ptr<dvz::DensityMap> map = std::make_unique<dvz::DensityMap>();
  dvz::SceneInputs scene;

  explicit TinyScene(std::filesystem::path headFolder = exportdata()) {
    dvz::CrystalStructure& s = *structure;
    s.SetElementTable(elements.data(), static_cast<int>(elements.size()));
    s.cellLengths = {6, 6, 6};
    s.cellAngles = {90, 90, 90};
    s.SetSpaceGroup("P1");
    s.AddAtomToMolecule("C1", 0.4f, 0.5f, 0.5f, 0);
    s.AddAtomToMolecule("O1", 0.6f, 0.5f, 0.5f, 0);
    s.moleculeMode = true;
    s.AtomsToCartesian();
    s.FillInUnitCell();

    dvz::DensityMap& m = *map;
    m.mapType = 0;
    m.nx = m.ny = m.nz = 4;
    for (auto& axis : m.axes) axis.step = 1;
    m.AllocateGrid();
    m.at(1, 1, 1) = 1;
    m.ComputeMinMax();
    m.SetLevelColors(std::array<float, 9>{0, 0, 1, 0, 1, 0, 1, 0, 0});
    m.ComputeContours();
    m.BuildSurface(1);

    scene.Structures = {structure.get(), nullptr};
    scene.Maps = {map.get(), nullptr};
    scene.Elements = elements;
    scene.MapMode = {2, 0, 0, 0};
    scene.headFolder = std::move(headFolder);
  }
};

}  // namespace dvztest
