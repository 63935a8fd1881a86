// The drawing side of the data engine: the scene of the two map slots, the
// peak list, the cavities and the display settings compiled into eight
// OpenGL display lists (1 isosurfaces, 2 contour lines, 3 the 2D-map plane,
// 4 atoms, 5 bonds, 6 cell edges, 7 cavities, 8 peaks), rebuilt when marked
// dirty and replayed in a fixed order, with the live parts (3D cursor,
// distances, position text) drawn every frame. Atoms, bonds and peaks have
// selection names for picking. The atoms, bonds and cavities of one cell are
// compiled once into cell lists, which lists 4, 5 and 7 call translated into
// every visible cell copy, so that the memory of the lists does not grow with
// the number of copies. Every operation needs the view's OpenGL
// context current; the display lists and the font lists are reserved from
// that context, so they never overwrite each other.
#pragma once

#include <GL/gl.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/core/data_engine.h"
#include "gl/clip_volume.h"
#include "gl/shapes.h"

namespace dvz {

class CDVZScene : public CDVZDataEngine {
 public:
  explicit CDVZScene(SettingsPaths paths);

  // Rebuilds the dirty lists, then replays the scene; nothing before a map
  // was loaded.
  void RebuildScene();
  // Calls the lists in their fixed order and draws the cursor.
  void ReplayLists();
  // Isosurfaces and contour lines of both maps.
  void BuildMapLists();
  void CompileSurfaceAndContourLists();  // lists 1 and 2
  void Compile2DMapList();               // list 3
  void BuildStructureLists();            // lists 4 to 8
  // What lists 4 and 5 draw, drawn directly with a selection name loaded
  // before every atom and bond: the selection pick draws this in place of
  // the two lists, which carry no names so that they replay in large
  // batches. Only the objects that may reach the clip volume in force (the
  // pick region) are drawn and named, as vertex arrays; the name stack is
  // left holding the last name, as a drawing of every object leaves it, so
  // that the hits are those of every object drawn. Leaves the compiled state
  // (name counter, picked label) as it was.
  void DrawNamedStructure();

  // Contents of lists 4 to 7 for one cell copy (offset Cartesian): the atoms
  // and bonds given (of those the display settings draw), whose selection
  // names run on from NameCounter, the cell edges, the cavities; and of list 8.
  void DrawAtoms(const Vec3& offset, std::span<const Atom* const> atoms);
  void DrawBonds(const Vec3& offset, std::span<const BondRecord* const> bonds);
  void DrawUnitCell(const Vec3& offset);
  void DrawCavities(const Vec3& offset);
  void DrawPeaks();
  // One bond between two end points (Cartesian, cell offset included).
  void DrawBond(const Vec3& first, const Vec3& second, const Vec3& firstcolour, const Vec3& secondcolour,
                DisplaySettings display);
  // Cylinder of radius r from p to q in the given colour, one stack.
  void DrawCylinder(const Vec3& p, const Vec3& q, const Vec3& colour, float radius, int slices);
  void DrawAtomCylinder(const Atom& p, const Atom& q, const Vec3& colour, float radius, int slices);
  // 3D cursor, distance lines with their lengths, position text.
  void DrawCursorAndDistances();

  // The 96 glyph lists of the built-in font (characters 32 to 127).
  void CreateBitmapFont();
  // Text at the current raster position; at most 255 characters are drawn.
  void DrawText3D(std::string_view text);
  // Text at (x, y) of a 640 x 480 overlay of the viewport.
  void DrawText2D(float x, float y, std::string_view text);

  // Value of the primary map at the grid point nearest to the Cartesian
  // point, -10000 outside the grid.
  float MapValueAt(float x, float y, float z) const;
  bool IsHidden(int name) const;

  // The OpenGL name of scene list 1 ... 8 (0 before the lists were reserved).
  GLuint SceneList(int list) const { return SceneListBase == 0 ? 0 : SceneListBase + static_cast<GLuint>(list) - 1; }

  GLuint FontBase = 0;       // first of the 96 font lists
  GLuint SceneListBase = 0;  // first of the 8 scene lists

 private:
  // The selection pick's replay of lists 8, 4, 5 and 6: what they hold,
  // drawn directly as vertex arrays, with their names; no list is called.
  void DrawSelectedLists();
  // DrawNamedStructure with a primary structure, leaving the name counter,
  // the picked label and position and the vertex feed changed.
  void DrawNamedObjects();
  // Runs draw, then puts back what the compiling of the lists set: the name
  // counter, the picked label and position, and the vertex feed.
  template <class F>
  void KeepingCompiledState(F draw);
  // Reserves the eight scene lists once.
  void ReserveSceneLists();
  // Empties a scene list; its name stays reserved.
  void ClearList(int list);
  // Atoms drawn and measured: the generated molecules or the cell atoms.
  template <class F>
  void ForEachSceneAtom(F f) const;
  // The atoms and bonds of one cell that the display settings draw, in the
  // order of their selection names.
  std::vector<const Atom*> SceneAtoms() const;
  std::vector<const BondRecord*> SceneBonds() const;
  // Cartesian offsets of the visible cell copies: along a outermost, c innermost.
  template <class F>
  void ForEachCellOffset(F f) const;
  void SetMaterial();
  bool Highlighted(int name) const { return !plainObjects_ && name == PickedName && PickHits > 0; }
  bool Hidden(int name) const { return !plainObjects_ && IsHidden(name); }
  Vec3 ElementColour(float element) const;
  void DrawMapLines(int list, bool plane);
  // The cell lists: the runs of atoms, the runs of bonds and the cavities of
  // one cell at the origin, none hidden or highlighted. The lists of the
  // previous build are released.
  void CompileCellLists(std::span<const Atom* const> atoms, std::span<const BondRecord* const> bonds);
  void ReleaseCellLists();
  // The content of list 4, 5, 6 or 7 over every visible cell copy: the cell
  // lists translated (the cell edges placed), or, while naming objects,
  // every atom or bond drawn at its place in the copy.
  void DrawStructureList(int list, std::span<const Atom* const> atoms, std::span<const BondRecord* const> bonds);
  // One copy of the atoms or bonds of the cell (the matrix translated to
  // it): the run lists from firstlist on, and anew every run that holds a
  // hidden or highlighted name.
  template <class Object>
  void DrawCopyRuns(std::span<const Object* const> objects, GLuint firstlist,
                    void (CDVZScene::*draw)(const Vec3&, std::span<const Object* const>));
  // Whether a name from first to first + count - 1 is hidden or highlighted.
  bool SpecialNameIn(int first, std::size_t count) const;
  // A ball about an object's place in the cell (Cartesian) that holds all
  // that is drawn of it; radius below 0 when nothing is drawn.
  struct Ball {
    Vec3 centre;
    float radius;
  };
  float AtomRadius(const Atom& atom) const;  // of its sphere, by display style
  Ball AtomBall(const Atom& atom) const;
  Ball BondBall(const BondRecord& bond) const;
  // A ball that holds the balls of the objects drawn; infinite when a radius
  // is no number.
  static Ball Enclosing(const std::vector<Ball>& balls);
  // While naming objects: whether the ball, moved by the offset, may reach
  // the pick volume; for an object that may, its name is loaded.
  bool InPickReach(const Ball& ball, const Vec3& offset) const;
  bool NamedInPick(int name, const Ball& ball, const Vec3& offset);
  enum class BondState { Unknown, Lines, Cylinders };
  // Lighting (and line width) of a bond style; inside DrawBonds only when it changes.
  void SetBondState(BondState state, float linewidth);

  bool namingObjects_ = false;  // load a selection name before each atom and bond
  std::optional<ClipVolume> pickVolume_;  // while naming objects
  Ball cellAtoms_{}, cellBonds_{};        // holding the atoms and the bonds of a cell, while naming
  int loadedName_ = -1;                   // the last name loaded while naming objects
  // One by one, but as arrays while the selection pick draws.
  VertexFeed feed_ = VertexFeed::OneByOne;
  bool plainObjects_ = false;   // compiling the cell lists: nothing hidden or highlighted
  bool trackBondState_ = false;
  BondState bondState_ = BondState::Unknown;
  // The cell lists: atom runs, bond runs, cavities.
  GLuint cellLists_ = 0;
  GLsizei cellListCount_ = 0;
  GLuint atomRuns_ = 0, bondRuns_ = 0;
  std::vector<int> specialNames_;  // hidden and highlighted names of the build, sorted
  int peakNames_ = 0;              // the name of the first peak in list 8
};

template <class F>
void CDVZScene::KeepingCompiledState(F draw) {
  const int counter = NameCounter;
  const std::string label = PickedLabel;
  const Vec3 picked = PickedAtomPosition;
  const VertexFeed feed = feed_;
  draw();
  NameCounter = counter;
  PickedLabel = label;
  PickedAtomPosition = picked;
  feed_ = feed;
}

template <class F>
void CDVZScene::ForEachSceneAtom(F f) const {
  const CrystalStructure& primary = *Structures[0];
  if (Display.Organic != 0) {
    for (const auto& molecule : primary.generatedMolecules)
      for (const auto& atom : molecule->atoms) f(*atom);
  } else {
    for (const Atom* atom : primary.cellAtoms) f(*atom);
  }
}

template <class F>
void CDVZScene::ForEachCellOffset(F f) const {
  const auto& c = Structures[0]->cornerAtoms;
  const Vec3 a = {c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
  const Vec3 b = {c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
  const Vec3 cc = {c[4].x - c[0].x, c[4].y - c[0].y, c[4].z - c[0].z};
  ForEachCellCopy(SgSetup, [&](int u, int v, int w) {
    Vec3 offset;
    for (size_t i = 0; i < 3; ++i) offset[i] = static_cast<float>(u) * a[i] + static_cast<float>(v) * b[i] + static_cast<float>(w) * cc[i];
    f(offset);
  });
}

}  // namespace dvz
