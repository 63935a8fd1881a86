// Frame rate of the scene replay with Mesa's software renderer on one core:
// 10,000 atoms in chains (one bond an atom) drawn in the shipped display
// style, and the isosurface of a 96^3 map, in an 800 x 600 off-screen view.
// Not a test: run by hand; prints the time to build the lists and the frames
// per second of the replay (the median frame of several). The environment
// may change the scene: BENCH_STYLE (display style), BENCH_BALLRES (ball
// resolution), BENCH_CYLRES (cylinder resolution), BENCH_MAPMODE (1 surface, 3 no map), BENCH_BONDS (0 hides them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "../viewer/density_map_fields.h"
#include "gl/offscreen_surface.h"
#include "gl/view_core.h"

namespace {

double ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Chains along a, atoms 1.5 Angstrom apart, chains 3.5 apart: 10 molecules
// of 1000 atoms each.
void buildstructure(dvz::CDVZViewCore& view) {
  view.ResetMapSlot(0);
  dvz::CrystalStructure& s = *view.Structures[0];
  for (int m = 0; m < 10; ++m) {
    auto molecule = std::make_unique<dvz::Molecule>(std::to_string(m));
    for (int i = 0; i < 1000; ++i) {
      const int chain = m * 1000 / 25 + i / 25;
      molecule->AddAtom("C" + std::to_string(i + 1), -18.0f + 1.5f * static_cast<float>(i % 25),
                        -10.5f + 3.5f * static_cast<float>(chain % 7), -14.0f + 3.5f * static_cast<float>(chain / 7));
    }
    molecule->FindBonds();
    s.generatedMolecules.push_back(std::move(molecule));
  }
}

}  // namespace

int main() {
  setenv("LP_NUM_THREADS", "1", 1);  // one core for the rasteriser too
  dvz::OffscreenSurface surface(800, 600);
  if (!surface.Valid()) {
    std::fprintf(stderr, "no off-screen OpenGL: %s\n", surface.Error().c_str());
    return 1;
  }
  const auto config = std::filesystem::temp_directory_path() / "dvz_bench_scene";
  dvz::CDVZViewCore view({DVZ_SHARE_DIR, config});
  view.InitOpenGL(&surface);
  view.OnSize(800, 600);
  buildstructure(view);
  dvz::DensityMap& map = *view.Maps[0];
  dvz::testing::placeorthogonal(map, {-12, -12, -12}, {0.25f, 0.25f, 0.25f});
  dvz::testing::fillmap(map, 96, 96, 96, [](const dvz::Vec3& p) {
    return dvz::testing::gaussian({-4, 0, 0}, 3)(p) + dvz::testing::gaussian({5, 2, 1}, 2.5f)(p);
  });
  map.SetLevelColors(view.Display.PrimaryLayerColor);
  view.MapMode(0) = 1;
  view.DataLoaded = 1;
  view.Scale = 0.4f;
  view.CurrentRotation = {0.2f, 0.3f, 0.1f, 0.927f};
  if (const char* s = std::getenv("BENCH_STYLE")) view.Display.DisplayStyle = std::atoi(s);
  if (const char* s = std::getenv("BENCH_BALLRES")) view.Display.BallResolution = std::atof(s);
  if (const char* s = std::getenv("BENCH_CYLRES")) view.Display.CylinderResolution = std::atof(s);
  if (const char* s = std::getenv("BENCH_MAPMODE")) view.MapMode(0) = std::atoi(s);
  if (const char* s = std::getenv("BENCH_BONDS")) view.Display.BondsVisible = std::atoi(s);

  size_t bonds = 0;
  for (const auto& m : view.Structures[0]->generatedMolecules) bonds += m->bondRecords.size();
  auto start = std::chrono::steady_clock::now();
  view.OnDraw();
  const double build = ms(start);
  std::printf("atoms 10000, bonds %zu, surface triangles %zu, display style %d, ball resolution %g\n", bonds,
              map.surfaceTriangles.size(), view.Display.DisplayStyle, view.Display.BallResolution);
  std::printf("first frame (lists built): %.1f ms\n", build);
  std::vector<double> frames;
  for (int i = 0; i < 15; ++i) {
    start = std::chrono::steady_clock::now();
    view.OnDraw();
    frames.push_back(ms(start));
  }
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  std::printf("replay: median frame %.1f ms, %.1f frames per second\n", median, 1000.0 / median);
  return 0;
}
