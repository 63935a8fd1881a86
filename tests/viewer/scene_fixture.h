// Helpers of the scene, view and picture tests: a view core drawing on an
// off-screen surface with the shipped default settings, a small structure of
// two bonded carbon atoms in a cubic P1 cell, and a Gaussian density map.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "density_map_fields.h"
#include "gl/offscreen_surface.h"
#include "gl/view_core.h"
#include "reader_fixture.h"

namespace dvztest {

struct ViewFixture {
  ViewFixture(const std::string& name, int width, int height, int mode = dvz::MONO)
      : dir(name), surface(width, height), view({viewershare(), dir.path / "config"}) {
    view.ActualDisplayMode = mode;
    if (!surface.Valid()) return;
    view.InitOpenGL(&surface);
    view.OnSize(width, height);
  }
  bool ready() const { return surface.Valid(); }

  // Slot 0 made anew (structure and empty map), the scene marked loaded.
  dvz::CrystalStructure& primary() {
    if (!view.Structures[0]) view.ResetMapSlot(0);
    view.DataLoaded = 1;
    return *view.Structures[0];
  }

  // Atoms C1 and C2, 1.5 Angstrom apart along a, in a cubic cell of edge 4.
  void carbonpair() {
    dvz::CrystalStructure& s = primary();
    s.cellLengths = {4, 4, 4};
    s.cellAngles = {90, 90, 90};
    std::streambuf* old = std::cout.rdbuf(nullptr);  // the group listing goes to standard output
    s.SetSpaceGroup("P1");
    std::cout.rdbuf(old);
    s.AddAtomToMolecule("C1", 0.1f, 0.1f, 0.1f, 0);
    s.AddAtomToMolecule("C2", 0.475f, 0.1f, 0.1f, 0);
    s.moleculeMode = view.Display.Organic != 0;
    ASSERT_TRUE(s.FillInUnitCell());
    view.StructureListsDirty = 1;
  }

  // A Gaussian of width 1.2 at the origin on a 17^3 grid from -4 to 4.
  dvz::DensityMap& gaussianmap() {
    primary();
    dvz::DensityMap& map = *view.Maps[0];
    dvz::testing::placeorthogonal(map, {-4, -4, -4}, {0.5f, 0.5f, 0.5f});
    dvz::testing::fillmap(map, 17, 17, 17, dvz::testing::gaussian({0, 0, 0}, 1.2f));
    map.SetLevelColors(view.Display.PrimaryLayerColor);
    view.MapListsDirty = 1;
    return map;
  }

  ScratchDir dir;
  dvz::OffscreenSurface surface;
  dvz::CDVZViewCore view;
};

// Red, green, blue of pixel (x, y), y from the bottom.
inline std::array<int, 3> pixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
  const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

inline bool lit(const std::array<int, 3>& p) { return p[0] + p[1] + p[2] > 0; }

}  // namespace dvztest

#define ASSERT_GL(fixture) \
  ASSERT_TRUE((fixture).ready()) << "no off-screen OpenGL: " << (fixture).surface.Error()
