// Rebuilding and replaying the eight scene lists.
#include <array>

#include "gl/scene_drawing.h"

namespace dvz {

namespace {

constexpr int SCENELISTS = 8;

bool showssurface(int mapmode) { return mapmode == 1 || mapmode == 2; }
bool showslines(int mapmode) { return mapmode == 0 || mapmode == 2; }

void vertex(const Vec3& p) { glVertex3f(p[0], p[1], p[2]); }

}  // namespace

CDVZScene::CDVZScene(SettingsPaths paths) : CDVZDataEngine(std::move(paths)) {}

void CDVZScene::ReserveSceneLists() {
  if (SceneListBase == 0) SceneListBase = glGenLists(SCENELISTS);
}

void CDVZScene::ClearList(int list) {
  // Compiled empty rather than deleted, so the name stays reserved and no
  // later glGenLists (a font) can be handed it.
  glNewList(SceneList(list), GL_COMPILE);
  glEndList();
}

void CDVZScene::RebuildScene() {
  if (DataLoaded == 0) return;
  ReserveSceneLists();
  if (MapListsDirty != 0) {
    for (int list = 1; list <= 3; ++list) ClearList(list);
    BuildMapLists();
    CompileSurfaceAndContourLists();
    Compile2DMapList();
    MapListsDirty = 0;
  }
  if (StructureListsDirty != 0) {
    for (int list = 4; list <= 6; ++list) ClearList(list);
    BuildStructureLists();
    StructureListsDirty = 0;
  }
  ReplayLists();
}

void CDVZScene::ReplayLists() {
  if (SceneDisplayMode == 0) {
    // Antialiased lines in mono only: blending would mix the two eyes of the
    // interlaced modes.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  } else {
    // Also after a mono picture was drawn in a stereo view.
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
  glEnable(GL_LIGHTING);
  DrawCursorAndDistances();
  glCallList(SceneList(8));
  glDisable(GL_LIGHTING);
  if (PickingPass) {
    DrawNamedStructure();
  } else {
    if (Display.DisplayStyle != 0) glCallList(SceneList(4));
    if (Display.BondsVisible != 0) glCallList(SceneList(5));
  }
  if (Display.UnitCellVisible != 0) glCallList(SceneList(6));
  // A selection pick sees only the named objects, the cursor and the cell.
  if (!PickingPass)
    for (int list : {7, 1, 2, 3}) glCallList(SceneList(list));
}

void CDVZScene::BuildMapLists() {
  for (int slot = 0; slot < 2; ++slot)
    if (showssurface(MapMode(slot)) && Maps[static_cast<size_t>(slot)])
      Maps[static_cast<size_t>(slot)]->BuildSurface(ReverseNormals[static_cast<size_t>(slot)] != 0 ? -1 : 1);
  for (int slot = 0; slot < 2; ++slot)
    if (showslines(MapMode(slot)) && Maps[static_cast<size_t>(slot)])
      Maps[static_cast<size_t>(slot)]->ComputeContours();
}

void CDVZScene::CompileSurfaceAndContourLists() {
  ReserveSceneLists();
  glNewList(SceneList(1), GL_COMPILE);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_COLOR_MATERIAL);
  glLineWidth(Display.MapLineSize);
  for (int slot = 0; slot < 2; ++slot) {
    const DensityMap* map = Maps[static_cast<size_t>(slot)].get();
    if (!showssurface(MapMode(slot)) || map == nullptr || map->is2D != 0) continue;
    glColor3fv(map->levelColors[0].data());
    // Every triangle alone: filled, or as the open outline a-b-c. One batch
    // draws the same primitives as one begin and end per triangle, faster.
    const bool outline = SurfaceLikeLines[static_cast<size_t>(slot)] != 0;
    glBegin(outline ? GL_LINES : GL_TRIANGLES);
    for (const SurfaceTriangle& t : map->surfaceTriangles) {
      const std::array<int, 4> corners = {0, 1, 1, 2};
      for (int c = 0; c < (outline ? 4 : 3); ++c) {
        const SurfaceVertex& v = map->surfaceVertices[static_cast<size_t>(t.vertex[static_cast<size_t>(outline ? corners[c] : c)])];
        glNormal3fv(v.normal.data());
        vertex(v.position);
      }
    }
    glEnd();
  }
  glEndList();
  DrawMapLines(2, false);
}

void CDVZScene::Compile2DMapList() {
  ReserveSceneLists();
  DrawMapLines(3, true);
}

// List 2 (every grid plane) or list 3 (the plane of a 2D map, with its frame).
void CDVZScene::DrawMapLines(int list, bool plane) {
  glNewList(SceneList(list), GL_COMPILE);
  glDisable(GL_LIGHTING);
  glDisable(GL_NORMALIZE);
  const bool cylinders = Display.MapDisplayStyle != 0;
  if (cylinders) {
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
  }
  glLineWidth(Display.MapLineSize);
  for (int slot = 0; slot < 2; ++slot) {
    const DensityMap* map = Maps[static_cast<size_t>(slot)].get();
    if (!showslines(MapMode(slot)) || map == nullptr || (map->is2D != 0) != plane) continue;
    const ContourLineSet& lines = plane ? map->LineMap2D : map->LineMap3D;
    for (size_t level = 0; level < 3; ++level) {
      const Vec3& colour = map->levelColors[level];
      glColor3fv(colour.data());
      if (map->levelVisible[level] == 0) continue;
      if (cylinders) {
        for (const ContourSegment& s : lines.contourlines[level])
          DrawCylinder({s.x1, s.y1, s.z1}, {s.x2, s.y2, s.z2}, colour, Display.MapCylinderSize, 6);
      } else {
        glBegin(GL_LINES);
        for (const ContourSegment& s : lines.contourlines[level]) {
          glVertex3f(s.x1, s.y1, s.z1);
          glVertex3f(s.x2, s.y2, s.z2);
        }
        glEnd();
      }
    }
  }
  if (plane) {
    for (int slot = 0; slot < 2; ++slot) {
      const DensityMap* map = Maps[static_cast<size_t>(slot)].get();
      if (!showslines(MapMode(slot)) || map == nullptr || map->is2D == 0) continue;
      const auto& p = map->planeCorners;
      glColor3f(0.8f, 0.8f, 0.8f);
      glBegin(GL_LINES);
      for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {2, 3}, {3, 1}}) {
        vertex(p[static_cast<size_t>(a)]);
        vertex(p[static_cast<size_t>(b)]);
      }
      glEnd();
    }
  }
  glEndList();
}

void CDVZScene::BuildStructureLists() {
  ReserveSceneLists();
  NameCounter = 0;
  // Once per build, not per cell copy, so that a picked atom of any copy
  // keeps its label.
  PickedLabel = "--";
  if (!Structures[0]) {
    // Nothing to draw: no stale cavities or peaks of an earlier structure.
    ClearList(7);
    ClearList(8);
    return;
  }
  for (int list = 4; list <= 7; ++list) {
    glNewList(SceneList(list), GL_COMPILE);
    DrawStructureList(list);
    glEndList();
  }
  glNewList(SceneList(8), GL_COMPILE);
  DrawPeaks();
  glEndList();
}

void CDVZScene::DrawStructureList(int list) {
  using Draw = void (CDVZScene::*)(const Vec3&);
  const std::array<Draw, 4> contents = {&CDVZScene::DrawAtoms, &CDVZScene::DrawBonds, &CDVZScene::DrawUnitCell,
                                        &CDVZScene::DrawCavities};
  const Draw draw = contents[static_cast<size_t>(list - 4)];
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_COLOR_MATERIAL);
  // The atoms are closed spheres: their far halves can never show, and
  // skipping them nearly halves the work of a large structure.
  if (list == 4) glEnable(GL_CULL_FACE);
  ForEachCellOffset([&](const Vec3& offset) {
    glPushMatrix();
    (this->*draw)(offset);
    glPopMatrix();
  });
  if (list == 4) glDisable(GL_CULL_FACE);
}

int CDVZScene::AtomCopies() const {
  int atoms = 0, cells = 0;
  ForEachSceneAtom([&](const Atom&) { ++atoms; });
  ForEachCellOffset([&](const Vec3&) { ++cells; });
  return atoms * cells;
}

void CDVZScene::DrawNamedStructure() {
  if (!Structures[0]) return;
  const int counter = NameCounter;
  const std::string label = PickedLabel;
  const Vec3 picked = PickedAtomPosition;
  namingObjects_ = true;
  // The names as the lists were compiled: all atom copies, then all bond
  // copies; the replay calls the atom list only when atoms are drawn.
  NameCounter = 0;
  if (Display.DisplayStyle != 0)
    DrawStructureList(4);
  else
    NameCounter = AtomCopies();
  if (Display.BondsVisible != 0) DrawStructureList(5);
  namingObjects_ = false;
  NameCounter = counter;
  PickedLabel = label;
  PickedAtomPosition = picked;
}

}  // namespace dvz
