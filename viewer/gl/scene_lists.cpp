// Rebuilding and replaying the eight scene lists.
#include <algorithm>
#include <array>

#include "gl/scene_drawing.h"

namespace dvz {

namespace {

constexpr int SCENELISTS = 8;

// Atoms and bonds of one cell are compiled in runs of this many, each run its
// own list: a cell copy that holds a hidden or highlighted object draws the
// runs that hold one anew and calls the others.
constexpr std::size_t CELLRUN = 64;

GLuint runs(std::size_t objects) { return static_cast<GLuint>((objects + CELLRUN - 1) / CELLRUN); }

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
  feed_ = PickingPass ? VertexFeed::Arrays : VertexFeed::OneByOne;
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
  if (PickingPass) {
    // A selection pick sees only the named objects, the cursor and the cell.
    DrawSelectedLists();
  } else {
    glCallList(SceneList(8));
    glDisable(GL_LIGHTING);
    if (Display.DisplayStyle != 0) glCallList(SceneList(4));
    if (Display.BondsVisible != 0) glCallList(SceneList(5));
    if (Display.UnitCellVisible != 0) glCallList(SceneList(6));
    for (int list : {7, 1, 2, 3}) glCallList(SceneList(list));
  }
  feed_ = VertexFeed::OneByOne;
}

void CDVZScene::DrawSelectedLists() {
  // Mesa's selection mode takes a reference to the buffer that holds a
  // list's vertices each time it draws the list, and never gives it back:
  // once the lists are compiled anew, as after every click, the old buffer
  // (1 MB at least, shared by the lists compiled beside it) stays for good.
  // So the pick calls no list: it draws what lists 8, 4, 5 and 6 hold
  // itself, from memory of its own, with the names and state they hold.
  KeepingCompiledState([&] {
    const bool structure = Structures[0] != nullptr;  // lists 4 to 8 are empty without one
    if (structure) {
      NameCounter = peakNames_;
      DrawPeaks();
    }
    glDisable(GL_LIGHTING);
    if (!structure) return;
    DrawNamedObjects();
    if (Display.UnitCellVisible != 0) DrawStructureList(6, {}, {});
  });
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

std::vector<const Atom*> CDVZScene::SceneAtoms() const {
  std::vector<const Atom*> atoms;
  ForEachSceneAtom([&](const Atom& atom) { atoms.push_back(&atom); });
  return atoms;
}

std::vector<const BondRecord*> CDVZScene::SceneBonds() const {
  std::vector<const BondRecord*> bonds;
  const CrystalStructure& primary = *Structures[0];
  if (Display.Organic != 0) {
    for (const auto& molecule : primary.generatedMolecules)
      for (const BondRecord& r : molecule->bondRecords) bonds.push_back(&r);
  } else {
    for (const BondRecord& r : primary.cellBonds) bonds.push_back(&r);
  }
  return bonds;
}

void CDVZScene::BuildStructureLists() {
  ReserveSceneLists();
  NameCounter = 0;
  // Once per build, not per cell copy, so that a picked atom of any copy
  // keeps its label.
  PickedLabel = "--";
  ReleaseCellLists();
  if (!Structures[0]) {
    // Nothing to draw: no stale cavities or peaks of an earlier structure,
    // and no call of a released cell list.
    for (int list = 4; list <= 8; ++list) ClearList(list);
    return;
  }
  const std::vector<const Atom*> atoms = SceneAtoms();
  const std::vector<const BondRecord*> bonds = SceneBonds();
  CompileCellLists(atoms, bonds);
  specialNames_ = HiddenNames;
  if (PickHits > 0) specialNames_.push_back(PickedName);
  std::sort(specialNames_.begin(), specialNames_.end());
  for (int list = 4; list <= 7; ++list) {
    glNewList(SceneList(list), GL_COMPILE);
    DrawStructureList(list, atoms, bonds);
    glEndList();
  }
  peakNames_ = NameCounter;
  glNewList(SceneList(8), GL_COMPILE);
  DrawPeaks();
  glEndList();
}

void CDVZScene::CompileCellLists(std::span<const Atom* const> atoms, std::span<const BondRecord* const> bonds) {
  const GLuint count = runs(atoms.size()) + runs(bonds.size()) + 1;
  const GLuint first = glGenLists(static_cast<GLsizei>(count));
  if (first == 0) return;  // no names left: nothing of the structure is drawn
  cellLists_ = first;
  cellListCount_ = static_cast<GLsizei>(count);
  atomRuns_ = first;
  bondRuns_ = first + runs(atoms.size());
  GLuint list = first;
  auto compile = [&](auto draw) {
    glNewList(list++, GL_COMPILE);
    draw();
    glEndList();
  };
  const int counter = NameCounter;
  plainObjects_ = true;
  const Vec3 origin = {0, 0, 0};
  for (std::size_t a = 0; a < atoms.size(); a += CELLRUN)
    compile([&] { DrawAtoms(origin, atoms.subspan(a, std::min(CELLRUN, atoms.size() - a))); });
  for (std::size_t b = 0; b < bonds.size(); b += CELLRUN)
    compile([&] { DrawBonds(origin, bonds.subspan(b, std::min(CELLRUN, bonds.size() - b))); });
  compile([&] { DrawCavities(origin); });
  plainObjects_ = false;
  NameCounter = counter;
}

void CDVZScene::ReleaseCellLists() {
  if (cellLists_ != 0) glDeleteLists(cellLists_, cellListCount_);
  cellLists_ = 0;
  cellListCount_ = 0;
  atomRuns_ = bondRuns_ = 0;
}

void CDVZScene::DrawStructureList(int list, std::span<const Atom* const> atoms,
                                  std::span<const BondRecord* const> bonds) {
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_COLOR_MATERIAL);
  // The atoms are closed spheres: their far halves can never show, and
  // skipping them nearly halves the work of a large structure.
  if (list == 4) glEnable(GL_CULL_FACE);
  const GLuint cavities = cellLists_ + static_cast<GLuint>(cellListCount_) - 1;
  ForEachCellOffset([&](const Vec3& offset) {
    glPushMatrix();
    if (namingObjects_) {
      // A copy that lies wholly outside the pick volume only uses up its names.
      if (!InPickReach(list == 4 ? cellAtoms_ : cellBonds_, offset))
        NameCounter += static_cast<int>(list == 4 ? atoms.size() : bonds.size());
      else if (list == 4)
        DrawAtoms(offset, atoms);
      else if (list == 5)
        DrawBonds(offset, bonds);
    } else if (list == 6) {
      // Twelve lines a copy, placed as they are: the edges that neighbouring
      // copies share then meet at exactly the same depth, and the first
      // drawn keeps its colour.
      DrawUnitCell(offset);
    } else if (cellLists_ != 0) {
      glTranslatef(offset[0], offset[1], offset[2]);
      if (list == 4) DrawCopyRuns(atoms, atomRuns_, &CDVZScene::DrawAtoms);
      if (list == 5) DrawCopyRuns(bonds, bondRuns_, &CDVZScene::DrawBonds);
      if (list == 7) glCallList(cavities);
    }
    glPopMatrix();
  });
  if (list == 4) glDisable(GL_CULL_FACE);
}

template <class Object>
void CDVZScene::DrawCopyRuns(std::span<const Object* const> objects, GLuint firstlist,
                             void (CDVZScene::*draw)(const Vec3&, std::span<const Object* const>)) {
  for (std::size_t first = 0; first < objects.size(); first += CELLRUN) {
    const std::size_t count = std::min(CELLRUN, objects.size() - first);
    if (SpecialNameIn(NameCounter, count)) {
      (this->*draw)({0, 0, 0}, objects.subspan(first, count));  // names its objects as it goes
    } else {
      glCallList(firstlist + static_cast<GLuint>(first / CELLRUN));
      NameCounter += static_cast<int>(count);
    }
  }
}

bool CDVZScene::SpecialNameIn(int first, std::size_t count) const {
  const auto special = std::lower_bound(specialNames_.begin(), specialNames_.end(), first);
  return special != specialNames_.end() && static_cast<std::size_t>(*special - first) < count;
}

void CDVZScene::DrawNamedStructure() {
  if (Structures[0]) KeepingCompiledState([&] { DrawNamedObjects(); });
}

void CDVZScene::DrawNamedObjects() {
  std::array<double, 16> projection{}, modelview{};
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
  pickVolume_.emplace(projection, modelview);
  loadedName_ = -1;
  namingObjects_ = true;
  feed_ = VertexFeed::Arrays;
  // The names as the lists were compiled: all atom copies, then all bond
  // copies; the replay calls the atom list only when atoms are drawn.
  NameCounter = 0;
  const std::vector<const Atom*> atoms = SceneAtoms();
  const std::vector<const BondRecord*> bonds = SceneBonds();
  std::vector<Ball> balls;
  for (const Atom* atom : atoms) balls.push_back(AtomBall(*atom));
  cellAtoms_ = Enclosing(balls);
  balls.clear();
  for (const BondRecord* bond : bonds) balls.push_back(BondBall(*bond));
  cellBonds_ = Enclosing(balls);
  int last = -1;  // the last name the drawing of every object loads
  auto named = [&](int list) {
    const int first = NameCounter;
    DrawStructureList(list, atoms, bonds);
    if (NameCounter > first) last = NameCounter - 1;
  };
  if (Display.DisplayStyle != 0) {
    named(4);
  } else {
    int cells = 0;
    ForEachCellOffset([&](const Vec3&) { ++cells; });
    NameCounter = static_cast<int>(atoms.size()) * cells;
  }
  if (Display.BondsVisible != 0) named(5);
  // What follows (the cell edges) counts its hits under this name.
  if (last >= 0 && loadedName_ != last) glLoadName(static_cast<GLuint>(last));
  namingObjects_ = false;
  pickVolume_.reset();
}

}  // namespace dvz
