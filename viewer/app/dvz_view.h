// The view of dvz without its window: the view core (scene, projection,
// stereo, picture export) with the trackball and mouse interaction, the
// selection and add-atom picks, the keys, the menu commands with their
// enabling rules, and the values the level dialogs hand over. The window
// (gl_window.h) owns it, forwards its events and answers Invalidate; every
// OpenGL operation makes the window's context current first.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/trackball.h"
#include "app/view_dialogs.h"
#include "gl/view_core.h"

namespace dvz {

// Keys the view answers; letters in either shift state.
enum class ViewKey { Home, Left, Right, Up, Down, A, Z, D, B, R };

// The values a level dialog holds for its slot and hands over on Apply.
struct LevelDialogValues {
  int MapMode = 0;
  int ReverseNormals = 0;
  int SurfaceLikeLines = 0;  // slot 0 only
  float minimum = 0, maximum = 0;
  std::array<float, 3> levels{};
  std::array<int, 3> levelVisible{};
  std::array<Vec3, 3> levelColors{};
  int section2D = 0;
  int is2D = 0;
  int heightMax = 0;  // the height spin control's range is 0 ... heightMax
};

// Messages a level dialog posts to the view (Apply and closed, per slot).
enum LevelMessage : int {
  PRIMARY_LEVELS_CLOSED = 1029,
  PRIMARY_LEVELS_APPLY = 1030,
  SECONDARY_LEVELS_CLOSED = 1031,
  SECONDARY_LEVELS_APPLY = 1032,
};

class CDVZView : public CDVZViewCore {
 public:
  // Reads the settings files (the engine), then the command-line arguments
  // (without the program's path), whose messages go to `out`.
  CDVZView(SettingsPaths paths, const std::vector<std::string>& arguments, ViewDialogs& dialogs, std::ostream& out);

  // Asks the window for a repaint.
  void Invalidate() override {
    if (Repaint) Repaint();
  }
  std::function<void()> Repaint;

  // Remembers the viewport and matrices of the last eye drawn; the window
  // calls it after each paint, the add-atom pick and the selection pick use it.
  void RememberMatrices();

  // Mouse, wheel and timer. x, y in pixels from the top left of the view.
  void OnLButtonDown(int x, int y, bool shift);
  void OnLButtonUp();
  void OnMouseMove(int x, int y);
  void OnMouseWheel(int delta);
  void OnTimer();
  void OnRButtonDown(int x, int y);
  void SpinStep();
  // Selection of the atoms, bonds and peaks around (x, y): PickHits,
  // PickedName and their Last copies.
  void SelectionPick(int x, int y);
  // The 3D cursor on the densest point of the mouse ray, or where the ray
  // meets the plane of the 2D map.
  void AddAtomPick(int x, int y);

  void OnKeyDown(ViewKey key);

  // Menu commands and their state.
  void OnCommand(int id);
  bool Enabled(int id) const;
  bool Checked(int id) const;

  // Level dialogs: the values copied in by the Level Control commands and
  // taken back by the Apply messages.
  void OnLevelMessage(int message);
  bool LevelDialogOpen(int slot) const { return levelDialogOpen_[static_cast<size_t>(slot)]; }

  bool ShiftZoom = false, Animation = false, ButtonDown = false, Spinning = false;
  bool InfoMode = true, AddAtomMode = false;
  Quaternion LastRotation{0, 0, 0, 1};
  std::array<int, 2> LastMouse{0, 0};
  LevelDialogValues PrimaryLevels, SecondaryLevels;

  // The last eye drawn: viewport (x, y, width, height) and matrices, column order.
  std::array<int, 4> LastViewport{0, 0, 300, 300};
  std::array<double, 16> LastModelView{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<double, 16> LastProjection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

 private:
  bool MakeCurrent();
  // A map file from the dialog into the slot, its loader chosen by the last
  // four characters of the name.
  void OnOpenModel(int slot);
  void OnLoadAtoms();
  void OnLoadCavities();
  void OnSaveBmp();
  void OnSaveScene(bool povray);
  void OnSavePeakList();
  void OnGenerateRestraints();
  void OnAddNewPeak();
  void OnClearPeakList();
  void OnSaveMapSettings();
  void OnLabel();
  void OnLevelControl(int slot);
  void OnLevelsApply(int slot);
  // Structure lists marked dirty and compiled at once.
  void RebuildStructures();
  // The model-view matrix of the scene, as the exporters take it.
  std::array<float, 16> SceneModelView();

  ViewDialogs& dialogs_;
  std::array<bool, 2> levelDialogOpen_{false, false};
};

// The loader a map file opened from the menu goes to, by the last four
// characters of its name (case-sensitive): 0 .fou (and every other ending),
// 1 GSAS, 2 grid.
int MenuMapLoader(const std::string& path);

}  // namespace dvz
