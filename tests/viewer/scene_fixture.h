// Helpers of the scene, view and picture tests: a view core drawing on an
// off-screen surface with the shipped default settings, small structures in
// a cubic P1 cell, a Gaussian density map, and the mapping between scene
// points and window coordinates under the matrices in force.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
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

  // The atoms (label, fractional position) in a cubic P1 cell of the given
  // edge, filled into the cell as the display settings draw them.
  void cubicstructure(float edge, const std::vector<std::pair<std::string, dvz::Vec3>>& atoms) {
    dvz::CrystalStructure& s = primary();
    s.cellLengths = {edge, edge, edge};
    s.cellAngles = {90, 90, 90};
    std::streambuf* old = std::cout.rdbuf(nullptr);  // the group listing goes to standard output
    s.SetSpaceGroup("P1");
    std::cout.rdbuf(old);
    for (const auto& [label, p] : atoms) s.AddAtomToMolecule(label, p[0], p[1], p[2], 0);
    s.moleculeMode = view.Display.Organic != 0;
    ASSERT_TRUE(s.FillInUnitCell());
    view.StructureListsDirty = 1;
  }

  // Atoms C1, C2, ... on an n x n x nc lattice in a cubic cell of edge 6,
  // from (0.1, 0.1, 0.2) in fractional steps of `step` along a and b and
  // 0.3 along c.
  void carbonlattice(int n, int nc, float step) {
    std::vector<std::pair<std::string, dvz::Vec3>> atoms;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < nc; ++k)
          atoms.push_back({"C" + std::to_string(atoms.size() + 1),
                           {0.1f + step * static_cast<float>(i), 0.1f + step * static_cast<float>(j),
                            0.2f + 0.3f * static_cast<float>(k)}});
    cubicstructure(6, atoms);
  }

  // Atoms C1 and C2, 1.5 Angstrom apart along a, in a cubic cell of edge 4.
  void carbonpair() { cubicstructure(4, {{"C1", {0.1f, 0.1f, 0.1f}}, {"C2", {0.475f, 0.1f, 0.1f}}}); }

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

// The model-view and projection matrices and the viewport in force when it
// is made: scene points to window coordinates and back.
struct WindowMapping {
  WindowMapping() {
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
  std::array<double, 3> window(double x, double y, double z) const {
    std::array<double, 3> w{};
    gluProject(x, y, z, modelview, projection, viewport, &w[0], &w[1], &w[2]);
    return w;
  }
  std::array<double, 3> scene(double x, double y, double z) const {
    std::array<double, 3> p{};
    gluUnProject(x, y, z, modelview, projection, viewport, &p[0], &p[1], &p[2]);
    return p;
  }
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
};

}  // namespace dvztest

#define ASSERT_GL(fixture) \
  ASSERT_TRUE((fixture).ready()) << "no off-screen OpenGL: " << (fixture).surface.Error()
