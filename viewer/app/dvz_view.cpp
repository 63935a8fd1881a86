/*
 * Implements the view's interaction: mouse drags turn a trackball or zoom, the right button either
 * selects through an OpenGL select-mode redraw or places a 3D cursor along the mouse ray, keys
 * move the model or hide picked names, and menu commands are dispatched after their enabling
 * rules. The viewport and matrices saved by RememberMatrices after each paint are shared by both
 * picks and by the scene exports, so a pick assumes a paint has already happened. Changes set
 * StructureListsDirty or MapListsDirty so lists are recompiled, and Invalidate asks the window to
 * repaint. The level dialogs get their values in OnLevelControl and hand them back in
 * OnLevelsApply.
 */
#include "app/dvz_view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "app/core/command_line.h"
#include "app/command_table.h"
#include "app/core/pov_export.h"
#include "app/core/scene_export.h"
#include "app/core/vrml_export.h"
#include "formats/crystals_export.h"
#include "formats/restraints_export.h"
#include "model/notify.h"

namespace dvz {

namespace {

// Each arrow, A or Z press moves Translation this far along one screen axis, expressed in model
// coordinates.
constexpr float KEYSTEP = 0.5f;     // Angstrom per key press
// If the hits overflow this buffer, glRenderMode returns a negative count.
constexpr int SELECTBUFFER = 512;   // words of the selection buffer
// Width and height of the pick region centred on the cursor.
constexpr double PICKREGION = 10;   // pixels each way
// Along a ray from depth 0 to 1 this gives about a thousand samples.
constexpr float RAYSTEP = 0.001f;   // window depth between samples of the add-atom ray

// Pairs of description and patterns separated by '|', ending in '||'; the secondary filter differs
// only in the GSAS label.
const char* const PRIMARYFILTER =
    "Molecule files (*.fou,*.grd,*.fob,*.del,*.fcl,*.pts,*.2fd)|*.fou;*.grd;*.fob;*.del;*.fcl;*.pts;*.2fd|"
    "Asci FOU Files (*.fou)|*.fou|GSAS GRD Files (*.grd)|*.grd|"
    "GSAS EXP Files (*.fob,*.del,*.fcl,*.pts,*.2fd)|*.fob;*.del;*.fcl;*.pts;*.2fd|XD GRD Files (*.grd)|*.grd|"
    "All Files (*.*)|*.*||";
const char* const SECONDARYFILTER =
    "Molecule files (*.fou,*.grd,*.fob,*.del,*.fcl,*.pts,*.2fd)|*.fou;*.grd;*.fob;*.del;*.fcl;*.pts;*.2fd|"
    "Asci FOU Files (*.fou)|*.fou|GSAS GRD Files (*.grd)|*.grd|"
    "GSAS FOBS Files (*.fob,*.del,*.fcl,*.pts,*.2fd)|*.fob;*.del;*.fcl;*.pts;*.2fd|XD GRD Files (*.grd)|*.grd|"
    "All Files (*.*)|*.*||";

// Extension, default file name and filter for the bitmap save dialog.
constexpr ExportFileChoice BMPFILE = {"bmp", "DVZimage.bmp", "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*| |"};

// An export or save with nothing to write says so, rather than write no
// file, or an empty one, without a word.
void nothingto(const char* action, const std::string& why) {
  // For example nothingto("save", NOPRIMARYMAP) reports "There is nothing to save: no map is open
  // in the primary slot."
  notify(std::string("There is nothing to ") + action + ": " + why + ".");
}
void nothingtoexport(const std::string& why) { nothingto("export", why); }
constexpr const char* NOPRIMARYMAP = "no map is open in the primary slot";

// Maps window coordinates and a depth (0 near plane, 1 far plane) to model coordinates using the
// matrices remembered from the last paint rather than the current GL state; if GLU fails the
// result stays at the origin.
Vec3 unproject(double wx, double wy, double depth, const CDVZView& view) {
  double x = 0, y = 0, z = 0;
  gluUnProject(wx, wy, depth, view.LastModelView.data(), view.LastProjection.data(), view.LastViewport.data(), &x,
               &y, &z);
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace

// Names shorter than four characters are compared whole, so they never match. "map.GRD" gives 2,
// while "x.Fob" gives 0 because mixed case is not listed.
int MenuMapLoader(const std::string& path) {
  const std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  if (ending == ".grd" || ending == ".GRD") return 2;
  for (const char* gsas : {".fob", ".FOB", ".del", ".DEL", ".fcl", ".FCL", ".pts", ".PTS", ".2fd", ".2FD"})
    if (ending == gsas) return 1;
  return 0;
}

CDVZView::CDVZView(SettingsPaths paths, const std::vector<std::string>& arguments, ViewDialogs& dialogs,
                   std::ostream& out)
    : CDVZViewCore(std::move(paths)), dialogs_(dialogs) {
  // Yes/no questions from the core are routed to the dialogs object, and the command line is read
  // only after the base class has been built.
  AskYesNo = [this](const std::string& title, const std::string& text) { return dialogs_.AskYesNo(title, text); };
  ReadCommandLineArguments(arguments, *this, ActualDisplayMode, out);
}

// False when there is no surface yet, so callers skip OpenGL work and leave dirty flags for the
// next paint.
bool CDVZView::MakeCurrent() { return Surface != nullptr && Surface->MakeCurrent(); }

void CDVZView::RememberMatrices() {
  // Reads the live GL state, so it must run with the context current, right after the eye is
  // drawn.
  glGetIntegerv(GL_VIEWPORT, LastViewport.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, LastModelView.data());
  glGetDoublev(GL_PROJECTION_MATRIX, LastProjection.data());
}

// Trackball and zoom.

void CDVZView::OnLButtonDown(int x, int y, bool shift) {
  ButtonDown = true;
  // A new press stops any spin left over from the previous drag.
  Spinning = false;
  LastMouse = {x, y};
  ShiftZoom = shift;
}

void CDVZView::OnLButtonUp() {
  ButtonDown = false;
  ShiftZoom = false;  // Spinning stays: a drag released while moving keeps turning under Animation
}

void CDVZView::OnMouseMove(int x, int y) {
  const auto w = static_cast<float>(ViewportWidth), h = static_cast<float>(ViewportHeight);
  if (ShiftZoom) {
    // With h = 300, dragging up 30 pixels multiplies Scale by 1.1.
    Scale *= 1 + static_cast<float>(LastMouse[1] - y) / h;  // moving up enlarges
    LastMouse = {x, y};
    SpinStep();
  } else if (ButtonDown) {
    // Both ends of the drag are mapped to -1 ... 1 with y flipped so that up is positive; with w =
    // 300, x = 150 maps to 0.
    LastRotation = TrackballRotation((2 * static_cast<float>(LastMouse[0]) - w) / w,
                                     (h - 2 * static_cast<float>(LastMouse[1])) / h,
                                     (2 * static_cast<float>(x) - w) / w, (h - 2 * static_cast<float>(y)) / h);
    LastMouse = {x, y};
    Spinning = true;
    SpinStep();
  }
}

void CDVZView::SpinStep() {
  // Applies the last drag increment on top of the current rotation; OnTimer repeats this, so a
  // spin released in motion keeps turning.
  if (!ShiftZoom && Spinning) CurrentRotation = AddQuaternions(LastRotation, CurrentRotation);
  Invalidate();
}

void CDVZView::OnTimer() {
  if (Animation) SpinStep();
}

void CDVZView::OnMouseWheel(int delta) {
  // ShiftZoom is forced on so SpinStep only repaints, then both flags are restored. One notch up
  // and one down gives 1.1 × 0.9 = 0.99, not the exact original scale.
  const bool shiftzoom = ShiftZoom, buttondown = ButtonDown;
  ButtonDown = false;
  ShiftZoom = true;  // the step below only repaints, never turns
  Scale *= delta > 0 ? 1.1f : 0.9f;
  // While animating, the timer repaints anyway.
  if (!Animation) SpinStep();
  ShiftZoom = shiftzoom;
  ButtonDown = buttondown;
}

// Picking.

void CDVZView::OnRButtonDown(int x, int y) {
  // In add-atom mode the right button moves the 3D cursor instead of selecting.
  if (AddAtomMode) {
    AddAtomPick(x, y);
    return;
  }
  SelectionPick(x, y);
  StructureListsDirty = 1;
  // With no hit, buffer[3] reads 0 from the zeroed buffer, so -1 marks that nothing is picked.
  if (PickHits == 0) PickedName = -1;
  if (MakeCurrent()) RebuildScene();  // compiles the highlight into the structure lists
  Invalidate();
}

void CDVZView::SelectionPick(int x, int y) {
  if (!MakeCurrent()) return;
  // Zeroed so that buffer[3] is 0 when nothing is hit.
  std::array<GLuint, SELECTBUFFER> buffer{};
  glSelectBuffer(SELECTBUFFER, buffer.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The y value is flipped because GL window coordinates start at the bottom left.
  gluPickMatrix(x, LastViewport[3] - y, PICKREGION, PICKREGION, LastViewport.data());
  SetProjection(0);
  glMatrixMode(GL_MODELVIEW);
  // Uses the model-view matrix of the last paint so the pick matches what is on screen.
  glLoadMatrixd(LastModelView.data());
  // Set only for the duration of the select-mode redraw.
  PickingPass = true;
  RebuildScene();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  PickingPass = false;
  const GLint hits = glRenderMode(GL_RENDER);
  // An overflowing buffer gives a negative count; its first record is still whole.
  LastPickHits = PickHits = hits;
  // Each hit record holds the name count, the minimum and maximum depth, then the names, so
  // buffer[3] is the first name of the first hit.
  LastPickName = PickedName = static_cast<int>(buffer[3]);
}

void CDVZView::AddAtomPick(int x, int y) {
  if (!Maps[0] || !Structures[0]) return;
  // Flipped to GL rows: with a 300-pixel viewport, the top row y = 0 becomes 299.
  const double wx = x, wy = LastViewport[3] - y - 1;
  Vec3 chosen{};
  bool found = false;
  // PickingMode 0 searches the ray for the densest point; any other mode intersects the ray with
  // the plane of the 2D section.
  if (PickingMode == 0) {
    // Points outside the grid (-10000) never beat this value, so a ray that lies wholly outside
    // leaves found false.
    float best = -1000;  // outside the grid MapValueAt gives -10000
    for (float t = 0; t <= 1; t += RAYSTEP) {
      const Vec3 u = unproject(wx, wy, t, *this);
      const float v = MapValueAt(u[0], u[1], u[2]);
      if (v > best) {
        best = v;
        chosen = u;
        found = true;
      }
    }
  } else {
    const DensityMap& map = *Maps[0];
    // Model z of the plane of the 2D section.
    const float z0 = map.GridToSpace(0, 0, static_cast<float>(map.section2D), map.mapType)[2];
    const Vec3 n = unproject(wx, wy, 0, *this), f = unproject(wx, wy, 1, *this);
    // A ray parallel to the plane meets it nowhere: the cursor stays.
    if (z0 != f[2]) {
      // For n z = 0, f z = -10 and z0 = -2, g = -0.25; with n x = 0 and f x = 10 this gives x =
      // 2.5 / 1.25 = 2, the same point as 20% of the way from n to f.
      const float g = (z0 - n[2]) / (z0 - f[2]);
      if (g != 1) {
        chosen = {(n[0] - g * f[0]) / (1 - g), (n[1] - g * f[1]) / (1 - g), z0};
        found = true;
      }
    }
  }
  // A ray that misses the map keeps the last cursor and adds no peak.
  if (!found) return;
  PickPosition = chosen;
  // Enables Add New Peak until the peak is added.
  NewPickPending = 1;
  Invalidate();
}

// Keys.

void CDVZView::OnKeyDown(ViewKey key) {
  // Rows of the inverse of the rotation's upper 3 x 3 block (as OpenGL reads
  // it) are the screen's x, y and z axes in model coordinates.
  const std::array<float, 16> m = QuaternionToMatrix(CurrentRotation);
  // The upper 3 × 3 block of the 4 × 4 matrix, which is stored in column order.
  const Mat3 block = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
  const Mat3 axes = Invert3x3(block);
  auto move = [&](int row, float step) {
    for (size_t i = 0; i < 3; ++i) Translation[i] += step * axes[3 * static_cast<size_t>(row) + i];
  };
  switch (key) {
    case ViewKey::Home: Translation = {0, 0, 0}; break;
    case ViewKey::Left: move(0, -KEYSTEP); break;
    case ViewKey::Right: move(0, KEYSTEP); break;
    case ViewKey::Up: move(1, KEYSTEP); break;
    case ViewKey::Down: move(1, -KEYSTEP); break;
    case ViewKey::A: move(2, KEYSTEP); break;
    case ViewKey::Z: move(2, -KEYSTEP); break;
    case ViewKey::D:
      // D hides the picked name only if the last pick hit something; B shows the most recently
      // hidden name again; R shows all of them.
      if (PickHits > 0) HiddenNames.push_back(PickedName);
      RebuildStructures();
      break;
    case ViewKey::B:
      if (!HiddenNames.empty()) HiddenNames.pop_back();
      RebuildStructures();
      break;
    case ViewKey::R:
      HiddenNames.clear();
      HiddenNames.shrink_to_fit();
      RebuildStructures();
      break;
  }
  Invalidate();
}

void CDVZView::RebuildStructures() {
  // Without a context the flag stays set and the lists are compiled on the next paint.
  StructureListsDirty = 1;
  if (MakeCurrent()) RebuildScene();
}

// Commands.

bool CDVZView::Enabled(int id) const {
  switch (id) {
    case ID_ADD_NEW_PEAK: return NewPickPending != 0;
    case ID_CLEAR_PEAK_LIST:
    case ID_SAVE_PEAK_LIST: return Peaks && Peaks->GetAtomCount() > 0;
    case ID_LEVEL_CONTROL_PRIMARY: return Maps[0] != nullptr;
    case ID_LEVEL_CONTROL_SECONDARY: return Maps[1] != nullptr;
    // Labelling needs a last pick that hit something, and info mode.
    case ID_LABEL: return LastPickHits > 0 && InfoMode;
    default: return true;
  }
}

bool CDVZView::Checked(int id) const {
  switch (id) {
    case ID_INFO_MODE: return InfoMode;
    case ID_ADD_ATOM_MODE: return AddAtomMode;
    case ID_ANIMATION: return Animation;
    default: return false;
  }
}

void CDVZView::OnCommand(int id) {
  // A disabled command is ignored even if the menu delivers it.
  if (!Enabled(id)) return;
  switch (id) {
    case ID_OPEN_PRIMARY: OnOpenModel(0); break;
    case ID_OPEN_SECONDARY: OnOpenModel(1); break;
    case ID_LOAD_ATOMS: OnLoadAtoms(); break;
    case ID_LOAD_CAVITIES: OnLoadCavities(); break;
    case ID_SAVE_BMP: OnSaveBmp(); break;
    case ID_SAVE_POVRAY: OnSaveScene(true); break;
    case ID_SAVE_VRML: OnSaveScene(false); break;
    case ID_SAVE_PEAK_LIST: OnSavePeakList(); break;
    case ID_GENERATE_RESTRAINTS: OnGenerateRestraints(); break;
    case ID_ADD_NEW_PEAK: OnAddNewPeak(); break;
    case ID_CLEAR_PEAK_LIST: OnClearPeakList(); break;
    case ID_SAVE_MAP_SETTINGS: OnSaveMapSettings(); break;
    case ID_ANIMATION: Animation = !Animation; break;
    case ID_ADD_ATOM_MODE:
      // Add-atom mode and info mode are exclusive: toggling either one sets the other to the
      // opposite.
      AddAtomMode = !AddAtomMode;
      InfoMode = !AddAtomMode;
      break;
    case ID_INFO_MODE:
      InfoMode = !InfoMode;
      AddAtomMode = !InfoMode;
      break;
    case ID_LABEL: OnLabel(); break;
    case ID_LEVEL_CONTROL_PRIMARY: OnLevelControl(0); break;
    case ID_LEVEL_CONTROL_SECONDARY: OnLevelControl(1); break;
    case ID_GENERAL_SETUP: OnGeneralSetup(); break;
    case ID_DISPLAY_STYLE: OnDisplayStyle(); break;
    case ID_COLOR_SETTINGS: OnColorSettings(); break;
    case ID_PERIODIC_TABLE: OnPeriodicTable(); break;
    case ID_SG_SETUP: OnSgSetup(); break;
    default: break;
  }
}

void CDVZView::OnOpenModel(int slot) {
  const auto path = dialogs_.OpenFile("Untitled", slot == 0 ? PRIMARYFILTER : SECONDARYFILTER);
  if (path) {
    switch (MenuMapLoader(path->string())) {
      case 2: LoadGrdMap(*path, slot); break;
      case 1: LoadGsasMap(*path, slot); break;
      default: LoadFouMap(*path, slot); break;
    }
  }
  Invalidate();
}

void CDVZView::OnLoadAtoms() {
  if (const auto path = dialogs_.OpenFile("Load Atoms", "ZELK Atom file (*.m40)|*.m40||")) LoadZelkAtoms(*path);
  Invalidate();
}

void CDVZView::OnLoadCavities() {
  if (const auto path = dialogs_.OpenFile("Load Cavities", "Cavity file (*.*)|*.*||")) LoadCavities(*path);
  Invalidate();
}

void CDVZView::OnSaveBmp() {
  int width = 640, height = 480;
  dialogs_.PictureSize(width, height);  // Cancel keeps the preset size
  const auto path = dialogs_.SaveFile(BMPFILE);
  if (!path || !MakeCurrent()) return;
  // The picture sets its light anew, and a light's position is taken through
  // the model-view matrix in force: the identity, as when the view's own
  // light was set, so that picture and view stay lit alike.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SaveBitmap(*path, width, height);
}

std::array<float, 16> CDVZView::SceneModelView() {
  std::array<float, 16> m{};
  // The remembered matrix is narrowed from double to float, in the same column order.
  for (size_t i = 0; i < 16; ++i) m[i] = static_cast<float>(LastModelView[i]);
  return m;
}

void CDVZView::OnSaveScene(bool povray) {
  // The scenes hold the primary structure, and the maps only beside it.
  if (!SceneHasData(SceneOf(*this, SceneModelView()))) return nothingtoexport(NOPRIMARYMAP);
  const auto path = dialogs_.SaveFile(povray ? POVRAYFILE : VRMLFILE);
  if (!path) return;
  const SceneInputs scene = SceneOf(*this, SceneModelView());
  if (povray)
    WritePovRayScene(*path, scene);
  else
    WriteVrmlScene(*path, scene);
}

void CDVZView::OnSavePeakList() {
  if (const auto path = dialogs_.SaveFile(PEAKLISTFILE)) ExportPeakList(*path, WriteCrystalsPeaks);
}

void CDVZView::OnGenerateRestraints() {
  if (!Structures[0]) return nothingtoexport(NOPRIMARYMAP);
  if (!HasRestraints()) return nothingtoexport("the structure has no bonds to restrain");
  if (const auto path = dialogs_.SaveFile(RESTRAINTSFILE)) ExportZelkRestraints(*path, WriteZelkRestraints);
}

void CDVZView::OnAddNewPeak() {
  AddPeakAtPick();
  // The cursor is used up, so Add New Peak stays disabled until the next add-atom pick.
  NewPickPending = 0;
  StructureListsDirty = 1;
  Invalidate();
}

void CDVZView::OnClearPeakList() {
  // A fresh empty molecule replaces the peak list, which disables Save and Clear until a peak is
  // added.
  Peaks = std::make_unique<Molecule>("peaks");
  StructureListsDirty = 1;
  Invalidate();
}

void CDVZView::OnSaveMapSettings() {
  // The file holds a block for each map open, beginning with the primary one.
  if (!Maps[0]) return nothingto("save", NOPRIMARYMAP);
  // On a false result the command ends without the saved message.
  if (!SaveLastMapSettings()) return;
  notify("Map settings saved.");
  if (Display.LoadMapSettings == 0)
    notify(
        "If you want to use this map setting in future, you must enable 'Use previous map settings' checkbox in "
        "Display style settings panel.");
}

void CDVZView::OnLabel() {
  // A copy, so PickedAtomPosition stays Cartesian while it is converted in place.
  Vec3 p = PickedAtomPosition;
  std::string position;
  // The fractional position needs the primary structure's cell.
  if (Structures[0]) {
    Structures[0]->CartesianToFractional(p[0], p[1], p[2]);
    char text[96];
    std::snprintf(text, sizeof text, "%.3f  %.3f  %.3f", static_cast<double>(p[0]), static_cast<double>(p[1]),
                  static_cast<double>(p[2]));
    position = text;
  }
  // Without a primary structure the position is shown empty.
  dialogs_.ShowLabel(PickedLabel, position);
}

// Level dialogs.

void CDVZView::OnLevelControl(int slot) {
  const auto s = static_cast<size_t>(slot);
  // Only reached through OnCommand, whose enabling rule requires the map in this slot.
  const DensityMap& map = *Maps[s];
  LevelDialogValues& values = slot == 0 ? PrimaryLevels : SecondaryLevels;
  values.MapMode = MapMode(slot);
  values.ReverseNormals = ReverseNormals[s];
  if (slot == 0) values.SurfaceLikeLines = SurfaceLikeLines[0];
  values.minimum = map.minimum;
  values.maximum = map.maximum;
  values.levels = map.levels;
  for (size_t i = 0; i < 3; ++i) values.levelVisible[i] = map.levelVisible[i];
  values.section2D = map.section2D;
  values.is2D = map.is2D;
  values.levelColors = map.levelColors;
  // With nz = 64 the height control ranges over 0 ... 63.
  values.heightMax = map.nz - 1;
  levelDialogOpen_[s] = true;
  dialogs_.OpenLevelDialog(slot, values);
}

void CDVZView::OnLevelsApply(int slot) {
  const auto s = static_cast<size_t>(slot);
  if (!Maps[s]) return;  // the map went away while the dialog was open
  const LevelDialogValues& values = slot == 0 ? PrimaryLevels : SecondaryLevels;
  DensityMap& map = *Maps[s];
  ReverseNormals[s] = values.ReverseNormals;
  if (slot == 0) SurfaceLikeLines[0] = values.SurfaceLikeLines;
  map.levels = values.levels;
  // Any non-zero value is stored as 1, so 2 becomes 1.
  for (size_t i = 0; i < 3; ++i) map.levelVisible[i] = values.levelVisible[i] != 0 ? 1 : 0;
  map.is2D = values.is2D;
  map.section2D = values.section2D;
  MapMode(slot) = values.MapMode;
  // The map lists are recompiled on the next paint.
  MapListsDirty = 1;
  Invalidate();
}

void CDVZView::OnLevelMessage(int message) {
  switch (message) {
    case PRIMARY_LEVELS_CLOSED:
      levelDialogOpen_[0] = false;
      dialogs_.CloseLevelDialog(0);
      break;
    case PRIMARY_LEVELS_APPLY: OnLevelsApply(0); break;
    case SECONDARY_LEVELS_CLOSED:
      levelDialogOpen_[1] = false;
      dialogs_.CloseLevelDialog(1);
      break;
    case SECONDARY_LEVELS_APPLY: OnLevelsApply(1); break;
    default: break;
  }
}

}  // namespace dvz
