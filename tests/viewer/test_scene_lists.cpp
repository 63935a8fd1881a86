// The scene lists: contour lines and isosurfaces caught in feedback mode
// against the map's own segments projected by the view's matrices, the
// selection names in their order, the unnamed atom and bond lists against the
// named drawing of the pick, the pick's hits against those of a drawing of
// every object, hidden objects and highlights, cell copies drawn
// from one cell's lists and what the lists hold for the largest structure in
// the largest range, cell edges, distance lines, the map value at a point,
// and the font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/core/settings_files.h"
#include "gl/bitmap_font.h"
#include "gl/shapes.h"
#include "model_fixture.h"
#include "scene_fixture.h"

using dvztest::ViewFixture;
using dvztest::WindowMapping;

// Mesa's software renderer keeps some memory of the feedback and selection
// modes until the process ends; the leak checker of the sanitized build is
// told to ignore what that library allocates.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

namespace {

// What a replay sends to the rasteriser, in window coordinates.
struct Feedback {
  std::vector<std::array<float, 6>> lines;
  std::vector<int> polygons;  // vertices of each polygon
  std::vector<std::array<float, 3>> vertices;  // of all polygons
  int bitmaps = 0;
};

// The raw feedback buffer of a replay: window coordinates (GL_3D), and the
// lit colour of each vertex too with GL_3D_COLOR.
std::vector<GLfloat> rawfeedback(GLenum type, const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 22);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  EXPECT_GE(n, 0) << "feedback buffer overflow";
  buffer.resize(static_cast<size_t>(std::max(n, 0)));
  return buffer;
}

Feedback feedback(const std::function<void()>& draw) {
  const std::vector<GLfloat> buffer = rawfeedback(GL_3D, draw);
  const auto n = static_cast<GLint>(buffer.size());
  Feedback f;
  for (GLint i = 0; i < n;) {
    const auto token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
    auto at = [&](int k) { return buffer[static_cast<size_t>(i + k)]; };
    switch (token) {
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        f.lines.push_back({at(0), at(1), at(2), at(3), at(4), at(5)});
        i += 6;
        break;
      case GL_POLYGON_TOKEN: {
        const int count = static_cast<int>(at(0));
        f.polygons.push_back(count);
        for (int v = 0; v < count; ++v) f.vertices.push_back({at(1 + 3 * v), at(2 + 3 * v), at(3 + 3 * v)});
        i += 1 + 3 * count;
        break;
      }
      case GL_BITMAP_TOKEN:
        ++f.bitmaps;
        i += 3;
        break;
      case GL_POINT_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN:
        i += 3;
        break;
      case GL_PASS_THROUGH_TOKEN:
        i += 1;
        break;
      default:
        ADD_FAILURE() << "unknown feedback token " << token;
        return f;
    }
  }
  return f;
}

// The names of the hit records of a selection replay of the whole view.
std::vector<GLuint> selectionnames(dvz::CDVZViewCore& view) {
  std::vector<GLuint> buffer(4096);
  glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(0);
  view.SetProjection(1);
  view.SetModelView();
  view.PickingPass = true;
  view.RebuildScene();
  view.PickingPass = false;
  const GLint hits = glRenderMode(GL_RENDER);
  EXPECT_GE(hits, 0);
  std::vector<GLuint> names;
  size_t i = 0;
  for (GLint h = 0; h < hits; ++h) {
    const GLuint count = buffer[i];
    for (GLuint k = 0; k < count; ++k) names.push_back(buffer[i + 3 + k]);
    i += 3 + count;
  }
  return names;
}

// The hit count and the hit records of a selection pass over the 10 x 10
// pixels about window point (x, y) (from the bottom), as the view's pick
// sets it up: pick matrix, pick eye, the view's model-view matrix.
struct PickResult {
  GLint hits = 0;
  std::vector<GLuint> records;
  bool operator==(const PickResult&) const = default;
};

PickResult pickpass(dvz::CDVZViewCore& view, int x, int y, const std::function<void()>& draw) {
  std::vector<GLuint> buffer(512);
  glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix(x, y, 10, 10, viewport);
  view.SetProjection(0);
  view.SetModelView();
  draw();
  PickResult r;
  r.hits = glRenderMode(GL_RENDER);
  size_t used = 0;
  for (GLint h = 0; h < std::abs(r.hits) && used < buffer.size(); ++h) used += 3 + buffer[used];
  r.records.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(used, buffer.size())));
  return r;
}

// What the pick replay reports when every atom and bond of every cell copy
// is drawn one by one, each after its name: the cursor and the peaks first,
// the atoms (radius and resolution by display style, back faces culled) and
// the bonds of the copies in their order, hidden ones drawing nothing, and
// the cell edges last.
void drawevery(dvz::CDVZViewCore& view, const std::vector<dvz::Vec3>& offsets) {
  const dvz::DisplaySettings& d = view.Display;
  const dvz::Molecule& molecule = *view.Structures[0]->generatedMolecules.at(0);
  glEnable(GL_LIGHTING);
  view.DrawCursorAndDistances();
  glCallList(view.SceneList(8));
  glDisable(GL_LIGHTING);
  GLuint name = 0;
  auto hidden = [&] { return view.IsHidden(static_cast<int>(name)); };
  const bool scaled = d.DisplayStyle == 5;
  const int resolution = static_cast<int>(scaled ? d.ScaledBallResolution : d.BallResolution);
  const dvz::SphereShape sphere(resolution, resolution);
  glEnable(GL_CULL_FACE);
  for (const dvz::Vec3& o : offsets)
    for (const auto& atom : molecule.atoms) {
      if (d.DisplayStyle == 0) {
        ++name;
        continue;
      }
      glLoadName(name);
      const float r = scaled ? atom->vdwRadius * d.ScaledFactor : d.DisplayStyle == 2 ? d.CylinderSize : d.BallSize;
      if (!hidden() && d.DisplayStyle >= 2) sphere.Draw({atom->x + o[0], atom->y + o[1], atom->z + o[2]}, r);
      ++name;
    }
  glDisable(GL_CULL_FACE);
  for (const dvz::Vec3& o : offsets)
    for (const dvz::BondRecord& b : molecule.bondRecords) {
      if (d.BondsVisible == 0) break;
      glLoadName(name);
      if (!hidden())
        view.DrawBond({b.x1 + o[0], b.y1 + o[1], b.z1 + o[2]}, {b.x2 + o[0], b.y2 + o[1], b.z2 + o[2]}, {1, 1, 1},
                      {1, 1, 1}, d);
      ++name;
    }
  if (d.UnitCellVisible != 0) glCallList(view.SceneList(6));
}

// Every display list the view holds besides its font and its eight scene
// lists: the lists that the scene lists call.
std::vector<GLuint> calledlists(const dvz::CDVZViewCore& view) {
  std::vector<GLuint> names;
  for (GLuint n = 1; n < 1u << 16; ++n)
    if (glIsList(n) && (n < view.FontBase || n >= view.FontBase + 96) &&
        (n < view.SceneList(1) || n > view.SceneList(8)))
      names.push_back(n);
  return names;
}

// Vertices sent to the rasteriser: of the polygons, and two a line.
size_t vertexcount(const Feedback& f) { return f.vertices.size() + 2 * f.lines.size(); }

// A parallel projection that holds every point within 1000 Angstrom of the
// origin, so that no vertex is clipped away.
void viewall() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
}

std::vector<GLuint> range(GLuint first, GLuint end) {
  std::vector<GLuint> r;
  for (GLuint n = first; n < end; ++n) r.push_back(n);
  return r;
}

}  // namespace

TEST(SceneLists, ContourLinesAreTheMapSegmentsProjectedByTheView) {
  ViewFixture f("scene_contours", 200, 150);
  ASSERT_GL(f);
  dvz::DensityMap& map = f.gaussianmap();
  f.view.Display.UnitCellVisible = 0;
  map.levelVisible = {1, 0, 1};  // level 2 hidden
  f.view.Translation = {0.3f, -0.2f, 0.1f};
  f.view.CurrentRotation = {0.1f, 0.2f, 0.0f, std::sqrt(0.95f)};
  f.view.OnDraw();  // builds the lists

  f.view.SetProjection(1);
  f.view.SetModelView();
  const Feedback lines = feedback([&] { glCallList(f.view.SceneList(2)); });
  const WindowMapping mapping;
  std::vector<std::array<double, 6>> expected;
  for (int level : {0, 2})
    for (const dvz::ContourSegment& s : map.LineMap3D.contourlines[static_cast<size_t>(level)]) {
      const auto a = mapping.window(s.x1, s.y1, s.z1), b = mapping.window(s.x2, s.y2, s.z2);
      expected.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
    }
  ASSERT_GT(map.LineMap3D.count(1), 0);
  ASSERT_EQ(lines.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t c = 0; c < 6; ++c) ASSERT_NEAR(lines.lines[i][c], expected[i][c], c % 3 == 2 ? 1e-5 : 1e-3) << i;
  EXPECT_TRUE(lines.polygons.empty());

  // A 2D map: list 3 holds the lines of its plane and the four frame lines;
  // lists 1 and 2 are empty.
  map.is2D = 1;
  map.section2D = 8;
  f.view.MapListsDirty = 1;
  f.view.OnDraw();
  f.view.SetProjection(1);
  f.view.SetModelView();
  const Feedback plane = feedback([&] { glCallList(f.view.SceneList(3)); });
  const size_t planelines = static_cast<size_t>(map.LineMap2D.count(0) + map.LineMap2D.count(2));
  ASSERT_GT(planelines, 0u);
  ASSERT_EQ(plane.lines.size(), planelines + 4);
  const auto corner = WindowMapping().window(map.planeCorners[0][0], map.planeCorners[0][1], map.planeCorners[0][2]);
  EXPECT_NEAR(plane.lines[planelines][0], corner[0], 1e-3);
  EXPECT_NEAR(plane.lines[planelines][1], corner[1], 1e-3);
  EXPECT_TRUE(feedback([&] { glCallList(f.view.SceneList(2)); }).lines.empty());
}

TEST(SceneLists, IsosurfaceIsOnePrimitivePerTriangle) {
  ViewFixture f("scene_surface", 120, 120);
  ASSERT_GL(f);
  dvz::DensityMap& map = f.gaussianmap();
  f.view.MapMode(0) = 1;
  f.view.OnDraw();
  ASSERT_GT(map.surfaceTriangles.size(), 100u);
  f.view.SetProjection(1);
  f.view.SetModelView();
  Feedback surface = feedback([&] { glCallList(f.view.SceneList(1)); });
  EXPECT_EQ(surface.polygons.size(), map.surfaceTriangles.size());
  EXPECT_TRUE(std::all_of(surface.polygons.begin(), surface.polygons.end(), [](int n) { return n == 3; }));
  EXPECT_TRUE(feedback([&] { glCallList(f.view.SceneList(2)); }).lines.empty());  // no contour lines in mode 1

  // Drawn like lines: the open outline a-b-c of every triangle.
  f.view.SurfaceLikeLines[0] = 1;
  f.view.MapMode(0) = 2;
  f.view.MapListsDirty = 1;
  f.view.OnDraw();
  f.view.SetProjection(1);
  f.view.SetModelView();
  surface = feedback([&] { glCallList(f.view.SceneList(1)); });
  EXPECT_TRUE(surface.polygons.empty());
  EXPECT_EQ(surface.lines.size(), 2 * map.surfaceTriangles.size());
  EXPECT_FALSE(feedback([&] { glCallList(f.view.SceneList(2)); }).lines.empty());
}

TEST(SceneLists, SelectionNamesFollowPeaksAtomsBondsInDrawingOrder) {
  ViewFixture f("scene_names", 160, 120);
  ASSERT_GL(f);
  f.carbonpair();
  f.view.SgSetup.To = {1, 0, 0};  // two cells along a
  f.view.Translation = {-4, -2, -2};
  f.view.Peaks->AddAtom("q", 1, 1, 1);
  f.view.Peaks->AddAtom("q", 5, 1, 1);
  const dvz::CrystalStructure& s = *f.view.Structures[0];
  ASSERT_EQ(s.generatedMolecules.size(), 1u);
  const auto atoms = static_cast<GLuint>(s.generatedMolecules[0]->atoms.size());
  const auto bonds = static_cast<GLuint>(s.generatedMolecules[0]->bondRecords.size());
  ASSERT_EQ(atoms, 2u);
  ASSERT_GE(bonds, 1u);
  const GLuint na = 2 * atoms, nb = 2 * bonds;

  // Names are given in compiling order, atoms of all cells, bonds, peaks;
  // the replay draws the peaks first. The cell edges carry the last bond's name.
  std::vector<GLuint> expected = {na + nb, na + nb + 1};
  for (GLuint n : range(0, na + nb)) expected.push_back(n);
  EXPECT_EQ(selectionnames(f.view), expected);
  EXPECT_EQ(f.view.NameCounter, static_cast<int>(na + nb + 2));

  // A hidden atom keeps its name; the names after it do not move.
  f.view.HiddenNames = {1};
  f.view.StructureListsDirty = 1;
  expected.erase(std::find(expected.begin(), expected.end(), 1u));
  EXPECT_EQ(selectionnames(f.view), expected);

  // Display style 0: no atoms and no bonds; without cell edges only peaks.
  f.view.Display.DisplayStyle = 0;
  f.view.Display.UnitCellVisible = 0;
  f.view.StructureListsDirty = 1;
  EXPECT_EQ(selectionnames(f.view), (std::vector<GLuint>{na + nb, na + nb + 1}));

  // 27 cell copies: every atom and bond 27 times, the peaks once.
  f.view.SgSetup.From = {-1, -1, -1};
  f.view.SgSetup.To = {1, 1, 1};
  f.view.StructureListsDirty = 1;
  f.view.OnDraw();
  EXPECT_EQ(f.view.NameCounter, static_cast<int>(27 * (atoms + bonds) + 2));
}

// The atom and bond lists carry no names and set the bond lighting once; the
// named drawing of the selection pick sets it at every bond. Both must send
// the same primitives in the same lit colours, in every display style.
TEST(SceneLists, AtomAndBondListsDrawWhatTheNamedDrawingDraws) {
  ViewFixture f("scene_batches", 160, 120);
  ASSERT_GL(f);
  ASSERT_NO_FATAL_FAILURE(
      f.cubicstructure(5, {{"C1", {0.1f, 0.1f, 0.1f}}, {"C2", {0.4f, 0.1f, 0.1f}}, {"O1", {0.4f, 0.38f, 0.1f}}}));
  const dvz::CrystalStructure& s = *f.view.Structures[0];
  ASSERT_EQ(s.generatedMolecules.size(), 1u);
  ASSERT_EQ(s.generatedMolecules[0]->bondRecords.size(), 2u);
  f.view.SgSetup.To = {1, 0, 0};  // two cells along a
  f.view.Translation = {-5, -1.5f, -1};
  f.view.PickHits = 1;
  f.view.PickedName = 5;        // O1 of the second cell
  f.view.HiddenNames = {1, 7};  // C2 of the first cell, its second bond
  for (int style = 1; style <= 5; ++style)
    for (int colourstyle : {0, 1}) {
      f.view.Display.DisplayStyle = style;
      f.view.Display.BondsColorStyle = colourstyle;
      f.view.StructureListsDirty = 1;
      f.view.OnDraw();
      f.view.SetProjection(1);
      f.view.SetModelView();
      glDisable(GL_LIGHTING);
      const std::vector<GLfloat> lists = rawfeedback(GL_3D_COLOR, [&] {
        glCallList(f.view.SceneList(4));
        glCallList(f.view.SceneList(5));
      });
      glDisable(GL_LIGHTING);
      const std::vector<GLfloat> named = rawfeedback(GL_3D_COLOR, [&] { f.view.DrawNamedStructure(); });
      EXPECT_GT(lists.size(), 40u) << style;
      ASSERT_EQ(lists.size(), named.size()) << style << " " << colourstyle;
      for (size_t i = 0; i < lists.size(); ++i)
        ASSERT_NEAR(lists[i], named[i], 1e-4) << style << " " << colourstyle << " at " << i;
      EXPECT_EQ(f.view.PickedLabel, "O1");  // the named drawing leaves the compiled state alone
      EXPECT_EQ(f.view.NameCounter, 10);
    }
}

// The lists draw the copies from one cell's lists, translated; the named
// drawing of the pick places every object of every copy itself. A structure
// of two runs of atoms and bonds in six copies, with a hidden atom, a hidden
// bond and a picked atom in different copies, and a cavity: both
// send the same primitives in the same colours, the cell edges and cavities
// lie where each copy's own offset puts them.
TEST(SceneLists, CellCopiesDrawWhatTheNamedDrawingDraws) {
  ViewFixture f("scene_copies", 160, 120);
  ASSERT_GL(f);
  ASSERT_NO_FATAL_FAILURE(f.carbonlattice(5, 3, 0.2f));
  const dvz::CrystalStructure& s = *f.view.Structures[0];
  const int na = static_cast<int>(s.generatedMolecules[0]->atoms.size());
  const int nb = static_cast<int>(s.generatedMolecules[0]->bondRecords.size());
  ASSERT_EQ(na, 75);
  ASSERT_GT(nb, 64);  // two runs of bonds too
  f.view.Structures[0]->cellCavities = {{"V1", 3, 3, 3, 0.7f, 0, 1, 0, 0}};
  f.view.Display.BallResolution = 6;  // within the feedback buffer
  f.view.Display.CylinderResolution = 4;
  f.view.SgSetup.From = {-1, 0, 0};
  f.view.SgSetup.To = {1, 0, 1};  // six copies
  f.view.Translation = {-3, -3, -6};
  f.view.Scale = 0.5f;
  f.view.PickHits = 1;
  // At the ends of runs: the last atom of copy 4, the last atom of the first
  // run of copy 2, the first bond of the second run of copy 1.
  f.view.PickedName = 4 * na + 74;
  f.view.HiddenNames = {2 * na + 63, 6 * na + nb + 64};
  f.view.OnDraw();
  EXPECT_EQ(f.view.PickedLabel, "C75");
  EXPECT_EQ(f.view.NameCounter, 6 * (na + nb));
  f.view.SetProjection(1);
  f.view.SetModelView();
  auto replay = [&](GLenum type, std::initializer_list<int> lists) {
    glDisable(GL_LIGHTING);
    return rawfeedback(type, [&] {
      for (int list : lists) glCallList(f.view.SceneList(list));
    });
  };
  const std::vector<GLfloat> lists = replay(GL_3D_COLOR, {4, 5});
  glDisable(GL_LIGHTING);
  const std::vector<GLfloat> named = rawfeedback(GL_3D_COLOR, [&] { f.view.DrawNamedStructure(); });
  ASSERT_GT(lists.size(), 1000u);
  ASSERT_EQ(lists.size(), named.size());
  for (size_t i = 0; i < lists.size(); ++i) ASSERT_NEAR(lists[i], named[i], 1e-3) << i;

  // Cell edges and cavities, copy by copy at the offsets of the cell corners.
  const auto& c = s.cornerAtoms;
  std::vector<dvz::Vec3> offsets;
  for (float u : {-1.0f, 0.0f, 1.0f})
    for (float w : {0.0f, 1.0f})
      offsets.push_back({u * (c[1].x - c[0].x) + w * (c[4].x - c[0].x), u * (c[1].y - c[0].y) + w * (c[4].y - c[0].y),
                         u * (c[1].z - c[0].z) + w * (c[4].z - c[0].z)});
  ASSERT_NEAR(offsets[5][0], 6, 1e-5);  // a along x, c along z
  ASSERT_NEAR(offsets[5][2], 6, 1e-5);
  // Compiled as well: Mesa keeps degenerate triangles of a list that its
  // direct drawing drops.
  const GLuint copies = glGenLists(1);
  glNewList(copies, GL_COMPILE);
  for (const dvz::Vec3& offset : offsets) f.view.DrawUnitCell(offset);
  for (const dvz::Vec3& offset : offsets) f.view.DrawCavities(offset);
  glEndList();
  const std::vector<GLfloat> placed = rawfeedback(GL_3D, [&] { glCallList(copies); });
  glDeleteLists(copies, 1);
  const std::vector<GLfloat> edgesandcavities = replay(GL_3D, {6, 7});
  EXPECT_GT(edgesandcavities.size(), 6u * 12 * 7);
  ASSERT_EQ(edgesandcavities.size(), placed.size());
  for (size_t i = 0; i < placed.size(); ++i) ASSERT_NEAR(edgesandcavities[i], placed[i], 1e-3) << i;
}

// The pick replay draws only the atoms and bonds that may reach the pick
// region, each as one vertex array a primitive. At every point of the view,
// in every display style, in perspective and parallel projection, turned
// and scaled, with the cursor and its distance lines, peaks, hidden objects
// and cell edges, it reports the hit count and hit records of a replay that
// draws every object of every copy one by one.
TEST(SceneLists, PickReportsWhatTheDrawingOfEveryObjectReports) {
  ViewFixture f("scene_pickregion", 120, 90);
  ASSERT_GL(f);
  ASSERT_NO_FATAL_FAILURE(f.carbonlattice(4, 3, 0.25f));
  const dvz::CrystalStructure& s = *f.view.Structures[0];
  const int na = static_cast<int>(s.generatedMolecules[0]->atoms.size());
  ASSERT_GT(s.generatedMolecules[0]->bondRecords.size(), 40u);
  f.view.SgSetup.From = {-1, 0, 0};
  f.view.SgSetup.To = {0, 0, 1};  // four copies
  std::vector<dvz::Vec3> offsets;
  for (float u : {-6.0f, 0.0f})
    for (float w : {0.0f, 6.0f}) offsets.push_back({u, 0, w});
  f.view.Display.BallResolution = 6;
  f.view.Display.ScaledBallResolution = 5;
  f.view.Display.CylinderResolution = 4;
  f.view.Peaks->AddAtom("q", 1, 2, 3);
  f.view.Peaks->AddAtom("q", -2, 3, 1);
  f.view.HiddenNames = {na + 5, 4 * na + 3};  // an atom of the second copy, a bond of the first
  f.view.PickHits = 1;
  f.view.PickedName = 7;
  f.view.PickPosition = {1.5f, 2, 2};  // the cursor among the atoms, with distance lines
  f.view.Translation = {0, -3, -4};

  struct Case {
    int style, projection;
    float scale;
    dvz::Quaternion rotation;
    int cursor = 0, bonds = 1;
  };
  const Case cases[] = {
      {4, 0, 1.0f, {0, 0, 0, 1}},
      {4, 1, 0.7f, {0.2f, 0.3f, 0.1f, std::sqrt(0.86f)}, 1},
      {1, 0, 1.3f, {0.3f, 0, 0, std::sqrt(0.91f)}},
      {3, 1, 1.0f, {0, 0.4f, 0, std::sqrt(0.84f)}},
      {2, 0, 0.8f, {0.1f, 0.1f, 0.5f, std::sqrt(0.73f)}, 1},
      {5, 0, 1.0f, {0, 0, 0, 1}},
      {4, 0, 1.0f, {0, 0, 0, 1}, 0, 0},  // the cell edges count under the last atom's name
      {0, 1, 1.0f, {0, 0, 0, 1}},        // under the last bond's name, though no bond is drawn
  };
  std::array<int, 3> tally{};
  for (const Case& c : cases) {
    f.view.NewPickPending = c.cursor;
    f.view.Display.DisplayStyle = c.style;
    f.view.Display.BondsVisible = c.bonds;
    f.view.Projection = c.projection;
    f.view.Scale = c.scale;
    f.view.CurrentRotation = c.rotation;
    f.view.StructureListsDirty = 1;
    f.view.OnDraw();
    // Compiled once: Mesa keeps every vertex drawn one by one in selection
    // mode, and of a list only its buffer, once.
    const GLuint every = glGenLists(1);
    glNewList(every, GL_COMPILE);
    drawevery(f.view, offsets);
    glEndList();
    for (int x = 0; x < 120; x += 6)
      for (int y = 0; y < 90; y += 6) {
        const PickResult pick = pickpass(f.view, x, y, [&] {
          f.view.PickingPass = true;
          f.view.RebuildScene();
          f.view.PickingPass = false;
        });
        const PickResult reference = pickpass(f.view, x, y, [&] { glCallList(every); });
        ASSERT_EQ(pick, reference) << "style " << c.style << " projection " << c.projection << " at " << x << ", " << y;
        ++tally[pick.hits < 0 ? 2 : static_cast<size_t>(std::min(pick.hits, 2))];  // below 0: overflow
      }
    glDeleteLists(every, 1);
  }
  // Points with no hit, with one and with several.
  for (int n : tally) EXPECT_GT(n, 20);
}

// The largest structure a .fou holds, 2000 atoms in P1, in the largest range
// that SG Setup takes, 1000 copies: the lists hold what one copy holds, the
// calls of the cell's lists, the twelve edges of each copy, and anew only
// the runs of atoms that hold a hidden or picked atom.
TEST(SceneLists, LargestStructureInTheLargestRangeHoldsOneCell) {
  ViewFixture f("scene_largest", 64, 64);
  ASSERT_GL(f);
  dvztest::MessageRecorder messages;
  ASSERT_TRUE(f.view.LoadFouMap(f.dir.write("largest.fou", dvztest::latticefou()), 0));
  ASSERT_TRUE(messages.messages.empty()) << messages.messages[0];
  const dvz::Molecule& molecule = *f.view.Structures[0]->generatedMolecules.at(0);
  ASSERT_EQ(molecule.atoms.size(), 2000u);
  ASSERT_EQ(molecule.bondRecords.size(), 5500u);  // the lattice's nearest neighbours
  f.view.Display.BallResolution = 6;  // smaller spheres and cylinders, sooner counted
  f.view.Display.CylinderResolution = 4;

  struct Held {
    size_t lists = 0;          // lists called by the scene lists
    size_t calledvertices = 0;  // held in those
    size_t ownvertices = 0;     // held in the scene lists themselves
  };
  auto held = [&](std::array<int, 3> to) {
    f.view.SgSetup.To = to;
    f.view.BuildStructureLists();
    viewall();
    Held h;
    const std::vector<GLuint> called = calledlists(f.view);
    h.lists = called.size();
    for (GLuint n : called) {
      h.calledvertices += vertexcount(feedback([&] { glCallList(n); }));
      glNewList(n, GL_COMPILE);  // emptied: what the scene lists call now draws nothing
      glEndList();
    }
    h.ownvertices = vertexcount(feedback([&] {
      for (int list = 4; list <= 7; ++list) glCallList(f.view.SceneList(list));
    }));
    return h;
  };
  const Held one = held({0, 0, 0});
  EXPECT_GT(one.calledvertices, 2000u * 50);
  ASSERT_EQ(one.ownvertices, 24u);  // the cell edges

  const Held all = held({9, 9, 9});
  EXPECT_EQ(f.view.NameCounter, 1000 * (2000 + 5500));
  EXPECT_EQ(all.lists, one.lists);
  EXPECT_EQ(all.calledvertices, one.calledvertices);
  EXPECT_EQ(all.ownvertices, 24u * 1000);

  // A hidden atom in copy 500, the last atom of the last copy picked: two
  // runs of at most 64 atoms drawn anew, a few percent of one cell.
  f.view.HiddenNames = {500 * 2000 + 5};
  f.view.PickHits = 1;
  f.view.PickedName = 1000 * 2000 - 1;
  const Held special = held({9, 9, 9});
  EXPECT_EQ(f.view.PickedLabel, "C2000");
  EXPECT_EQ(special.calledvertices, one.calledvertices);
  EXPECT_GT(special.ownvertices, all.ownvertices);
  EXPECT_LT(special.ownvertices - all.ownvertices, one.calledvertices / 20);
}

TEST(SceneLists, PickedObjectsGiveTheirLabelAndPosition) {
  ViewFixture f("scene_picked", 64, 64);
  ASSERT_GL(f);
  f.carbonpair();
  f.view.SgSetup.To = {1, 0, 0};
  f.view.Peaks->AddAtom("q", 1, 1, 1);
  f.view.PickHits = 1;
  f.view.PickedName = 1;  // C2 of the first cell copy, which is not the last one drawn
  f.view.OnDraw();
  EXPECT_EQ(f.view.PickedLabel, "C2");
  EXPECT_NEAR(f.view.PickedAtomPosition[0], 1.9f, 1e-5);  // without the cell offset
  EXPECT_NEAR(f.view.PickedAtomPosition[1], 0.4f, 1e-5);

  const int firstpeak = f.view.NameCounter - 1;
  f.view.PickedName = firstpeak;
  f.view.StructureListsDirty = 1;
  f.view.OnDraw();
  EXPECT_EQ(f.view.PickedLabel, "Peak_0");
  EXPECT_EQ(f.view.PickedAtomPosition, (dvz::Vec3{1, 1, 1}));

  f.view.PickHits = 0;  // no hits, no highlight
  f.view.StructureListsDirty = 1;
  f.view.OnDraw();
  EXPECT_EQ(f.view.PickedLabel, "--");
}

// Cavities are spheres of 20 slices and 20 stacks round their centre: style
// 1 as a wire frame (19 circles of latitude and 20 meridians of 20 lines
// each), any other style filled.
TEST(SceneLists, CavitiesAreWireOrFilledSpheresRoundTheirCentre) {
  ViewFixture f("scene_cavities", 200, 200);
  ASSERT_GL(f);
  f.carbonpair();
  f.view.Projection = 1;
  f.view.Translation = {-2, -2, -2};
  const dvz::Vec3 centre = {1.5f, 2.0f, 2.5f};
  for (float style : {1.0f, 0.0f}) {
    f.view.Structures[0]->cellCavities = {{"V1", centre[0], centre[1], centre[2], 0.7f, style, 1, 0, 0}};
    f.view.StructureListsDirty = 1;
    f.view.OnDraw();
    f.view.SetProjection(1);
    f.view.SetModelView();
    const WindowMapping mapping;
    const Feedback fb = feedback([&] { glCallList(f.view.SceneList(7)); });
    std::vector<std::array<float, 3>> points = fb.vertices;
    for (const auto& l : fb.lines) {
      points.push_back({l[0], l[1], l[2]});
      points.push_back({l[3], l[4], l[5]});
    }
    if (style == 1) {
      EXPECT_EQ(fb.lines.size(), 19u * 20 + 20u * 20);
      EXPECT_TRUE(fb.polygons.empty());
    } else {
      EXPECT_TRUE(fb.lines.empty());
      EXPECT_GE(fb.polygons.size(), 18u * 40);
    }
    for (const auto& w : points) {
      const std::array<double, 3> a = mapping.scene(w[0], w[1], w[2]);
      const double r = std::hypot(a[0] - centre[0], a[1] - centre[1], a[2] - centre[2]);
      ASSERT_NEAR(r, 0.7, 2e-3) << style;
    }
  }
}

TEST(SceneLists, CellEdgesAreTwelveLinesPerCopyExceptForCentredGrids) {
  ViewFixture f("scene_cell", 64, 64);
  ASSERT_GL(f);
  f.carbonpair();
  f.view.Translation = {-2, -2, -2};
  f.view.OnDraw();
  f.view.SetProjection(1);
  f.view.SetModelView();
  EXPECT_EQ(feedback([&] { glCallList(f.view.SceneList(6)); }).lines.size(), 12u);
  f.view.Maps[0]->mapType = 2;  // a centred 2D grid has no cell
  f.view.StructureListsDirty = 1;
  f.view.OnDraw();
  f.view.SetProjection(1);
  f.view.SetModelView();
  EXPECT_TRUE(feedback([&] { glCallList(f.view.SceneList(6)); }).lines.empty());
}

TEST(SceneLists, DistanceLinesOnlyBelowTheLimit) {
  ViewFixture f("scene_distances", 64, 64);
  ASSERT_GL(f);
  f.carbonpair();
  f.view.Translation = {-1, -0.4f, -0.4f};
  f.view.OnDraw();
  const dvz::Atom& c1 = *f.view.Structures[0]->generatedMolecules[0]->atoms[0];
  const dvz::Atom& c2 = *f.view.Structures[0]->generatedMolecules[0]->atoms[1];
  f.view.PickPosition = {c1.x, c1.y, c1.z};
  f.view.NewPickPending = 1;
  const float d = dvz::Distance(c1.x, c1.y, c1.z, c2.x, c2.y, c2.z);
  ASSERT_NEAR(d, 1.5f, 1e-5);
  const std::string position = "position: 0.100, 0.100, 0.100";
  struct Case {
    float limit;
    size_t distancelines;
  };
  // Cursor lines 3, then one line and a five-character length per atom
  // nearer than the limit; C1 lies at the cursor itself.
  for (const Case& c : {Case{d, 1}, Case{std::nextafter(d, 2.0f), 2}, Case{0, 0}}) {
    f.view.DistanceLimit = c.limit;
    f.view.SetProjection(1);
    f.view.SetModelView();
    const Feedback fb = feedback([&] { f.view.DrawCursorAndDistances(); });
    EXPECT_EQ(fb.lines.size(), 3 + c.distancelines) << c.limit;
    EXPECT_EQ(fb.bitmaps, static_cast<int>(5 * c.distancelines + position.size())) << c.limit;
  }
  f.view.NewPickPending = 0;  // no cursor, nothing drawn
  EXPECT_TRUE(feedback([&] { f.view.DrawCursorAndDistances(); }).lines.empty());
}

TEST(SceneLists, MapValueAtTheNearestGridPoint) {
  ViewFixture f("scene_mapvalue", 16, 16);
  ASSERT_GL(f);
  EXPECT_EQ(f.view.MapValueAt(0, 0, 0), -10000.0f);  // no map
  const dvz::DensityMap& map = f.gaussianmap();     // -4 ... 4, step 0.5
  EXPECT_EQ(f.view.MapValueAt(0.2f, 0.3f, -0.1f), map.at(8, 9, 8));
  EXPECT_EQ(f.view.MapValueAt(-4.3f, 0, 4.2f), map.at(0, 8, 16));  // -0.1 truncates to 0
  for (const dvz::Vec3& p : {dvz::Vec3{4.3f, 0, 0}, dvz::Vec3{-4.8f, 0, 0}, dvz::Vec3{0, 0, 1e30f},
                             dvz::Vec3{std::nanf(""), 0, 0}})
    EXPECT_EQ(f.view.MapValueAt(p[0], p[1], p[2]), -10000.0f) << p[0] << " " << p[2];
}

TEST(SceneLists, FontGlyphsAndSceneListsDoNotOverlap) {
  ViewFixture f("scene_font", 640, 480);
  ASSERT_GL(f);
  dvz::DensityMap& map = f.gaussianmap();
  f.view.MapMode(0) = 1;
  f.view.OnDraw();
  ASSERT_NE(f.view.FontBase, 0u);
  ASSERT_NE(f.view.SceneListBase, 0u);
  for (int list = 1; list <= 8; ++list) {
    const GLuint name = f.view.SceneList(list);
    EXPECT_TRUE(glIsList(name)) << list;
    EXPECT_TRUE(name < f.view.FontBase || name >= f.view.FontBase + 96) << list;
  }
  ASSERT_FALSE(map.surfaceTriangles.empty());
  // A byte outside the font draws '?', never a scene list.
  const Feedback text = feedback([&] {
    glRasterPos2f(0, 0);
    f.view.DrawText3D("\x80\xff" "A");
  });
  EXPECT_EQ(text.bitmaps, 3);
  EXPECT_TRUE(text.polygons.empty());

  // 'A' on the 640 x 480 overlay: its bits, bottom row at the base line
  // minus the descent.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  f.view.DrawText2D(100, 100, "A");
  const auto rgb = f.surface.ReadPixels();
  const dvz::Glyph& glyph = dvz::FONTGLYPHS['A' - dvz::FONTFIRST];
  int set = 0;
  for (int row = 0; row < dvz::FONTHEIGHT; ++row)
    for (int x = 0; x < dvz::FONTWIDTH; ++x) {
      const int bits = glyph[static_cast<size_t>(2 * row)] << 8 | glyph[static_cast<size_t>(2 * row + 1)];
      const bool on = (bits & (0x8000 >> x)) != 0;
      set += on;
      EXPECT_EQ(dvztest::lit(dvztest::pixel(rgb, 640, 100 + x, 100 - dvz::FONTDESCENT + row)), on) << x << ", " << row;
    }
  EXPECT_GT(set, 20);
}

TEST(SceneLists, CylinderRunsFromTheFirstPointToTheSecond) {
  ViewFixture f("scene_cylinder", 200, 200);
  ASSERT_GL(f);
  f.view.Projection = 1;
  f.view.SetProjection(1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const WindowMapping mapping;
  // Any direction, also straight down the z axis, where the half turn about
  // the bisector of z and the direction has no axis.
  // The orthographic view of a square window spans -2 ... 2.
  for (auto [p, q] : {std::pair{dvz::Vec3{-1, -0.5f, 0.5f}, dvz::Vec3{1.2f, 0.8f, -1}},
                      {dvz::Vec3{0, 0, 2}, dvz::Vec3{0, 0, -2}}, {dvz::Vec3{1, 0, -2}, dvz::Vec3{1, 0, 2}},
                      {dvz::Vec3{0, 1, 1}, dvz::Vec3{0, -1, 1}}}) {
    const Feedback fb = feedback([&] { f.view.DrawCylinder(p, q, {1, 1, 1}, 0.3f, 12); });
    ASSERT_EQ(fb.polygons.size(), 24u);
    const dvz::Vec3 d = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double tmin = 1, tmax = 0;
    for (const auto& w : fb.vertices) {
      const std::array<double, 3> a = mapping.scene(w[0], w[1], w[2]);
      const std::array<double, 3> r = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
      const double t = (r[0] * d[0] + r[1] * d[1] + r[2] * d[2]) / length2;
      const double off2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - t * t * length2;
      EXPECT_NEAR(std::sqrt(std::max(off2, 0.0)), 0.3, 1e-3) << p[2] << " " << q[2];
      tmin = std::min(tmin, t);
      tmax = std::max(tmax, t);
    }
    EXPECT_NEAR(tmin, 0, 1e-4);
    EXPECT_NEAR(tmax, 1, 1e-4);
  }
  EXPECT_TRUE(feedback([&] { f.view.DrawCylinder({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0.3f, 12); }).polygons.empty());
}

TEST(SceneLists, SizesOfASettingsFileOutOfRangeAreHeldAndDrawWithoutError) {
  // Every line width, radius, factor and resolution of Settings.txt set to
  // one value: what is no finite number from its least value to its bound is
  // brought into range when read (a number beyond every float lies above the
  // bound, one below the least value or no number reads as the built-in
  // default), so that no style draws with an OpenGL error or draws atoms of
  // no facets; written back, the values taken read back as they were taken,
  // the smallest size too.
  ViewFixture f("scene_sizes", 64, 64);
  ASSERT_GL(f);
  const dvz::DisplaySettings builtin;
  const std::string shipped = dvztest::readtext(dvztest::viewershare() / "DefaultSettings.txt");
  struct Size {
    const char* key;
    float dvz::DisplaySettings::*field;
    float least;  // taken from here on; 0: any number above 0
    float bound;  // pixels for line widths, Angstrom for radii, slices for resolutions
  };
  const Size sizes[] = {{"LineSize", &dvz::DisplaySettings::LineSize, 0, 100},
                        {"BallSize", &dvz::DisplaySettings::BallSize, 0, 10},
                        {"CylinderSize", &dvz::DisplaySettings::CylinderSize, 0, 10},
                        {"ScaledFactor", &dvz::DisplaySettings::ScaledFactor, 0, 10},
                        {"MapLineSize", &dvz::DisplaySettings::MapLineSize, 0, 100},
                        {"MapCylinderSize", &dvz::DisplaySettings::MapCylinderSize, 0, 10},
                        {"UnitCellLineSize", &dvz::DisplaySettings::UnitCellLineSize, 0, 100},
                        {"BallResolution", &dvz::DisplaySettings::BallResolution, 3, 24},
                        {"CylinderResolution", &dvz::DisplaySettings::CylinderResolution, 3, 16},
                        {"ScaledBallResolution", &dvz::DisplaySettings::ScaledBallResolution, 3, 24},
                        {"MapCylinderResolution", &dvz::DisplaySettings::MapCylinderResolution, 3, 16}};
  struct Row {
    const char* text;
    float value;  // as a number; NaN for text that is none
  };
  const float none = std::nanf("");
  const float infinite = std::numeric_limits<float>::infinity();
  const Row rows[] = {{"0", 0},       {"-5", -5},          {"-1", -1},        {"nan", none},    {"-inf", -infinite},
                      {"wide", none}, {"1e-50", 0},        {"1e30", 1e30f},   {"inf", infinite}, {"1e50", infinite},
                      {"256", 256},   {"0.5", 0.5f},       {"1e-7", 1e-7f},   {"2.9", 2.9f},    {"3", 3},
                      {"16", 16},     {"20", 20},          {"24", 24}};
  f.carbonpair();
  f.gaussianmap();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string text = shipped;
    for (const Size& s : sizes) {
      const std::size_t key = text.find(std::string("\n") + s.key + "\t");
      ASSERT_NE(key, std::string::npos) << s.key;
      const std::size_t value = text.find_first_not_of('\t', key + 1 + std::string(s.key).size());
      text.replace(value, text.find('\n', value) - value, row.text);
    }
    f.dir.write("config/Settings.txt", text);
    dvztest::MessageRecorder messages;
    f.view.Display = builtin;  // as at the start, whatever the row before took
    f.view.LoadSettings();
    for (const Size& s : sizes) {
      const bool taken = s.least > 0 ? row.value >= s.least : row.value > 0;
      const float expected = row.value > s.bound ? s.bound : taken ? row.value : builtin.*s.field;
      EXPECT_EQ(f.view.Display.*s.field, expected) << s.key;
    }
    const dvz::DisplaySettings taken = f.view.Display;
    ASSERT_TRUE(dvz::WriteDisplayStyle(f.dir.path / "config" / "Settings.txt", dvz::DisplayStyleOf(taken)));
    f.view.LoadSettings();
    for (const Size& s : sizes) EXPECT_EQ(f.view.Display.*s.field, taken.*s.field) << s.key << " read back";
    for (const auto& [style, mapstyle] : {std::pair{1, 0}, {4, 1}, {5, 0}, {3, 1}}) {
      f.view.Display.DisplayStyle = style;
      f.view.Display.MapDisplayStyle = mapstyle;
      f.view.MapListsDirty = 1;
      f.view.StructureListsDirty = 1;
      f.view.OnDraw();
    }
    EXPECT_TRUE(messages.messages.empty()) << (messages.messages.empty() ? "" : messages.messages[0]);
  }
}
