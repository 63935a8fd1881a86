// The view's commands that run the settings dialogs: each copies the engine's
// values in, runs the dialog and takes the values back after OK. Display
// style and colours run their dialog again after each Apply, where Apply
// left it, with the values just applied.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/dvz_view.h"

namespace dvz {

namespace {

// Pauses the animation while a dialog runs.
class AnimationPause {
 public:
  explicit AnimationPause(bool& animation) : animation_(animation), was_(animation) { animation = false; }
  void Restore() { animation_ = was_; }

 private:
  bool& animation_;
  bool was_;
};

}  // namespace

void CDVZView::OnDisplayStyle() {
  AnimationPause pause(Animation);
  DisplayStyleRun run;
  for (bool first = true;; first = false) {
    if (!first) run.ReopenMarker = 0;
    run.values = DisplayStyleOf(Display);
    if (!dialogs_.DisplayStyle(run, Paths())) break;
    const int organic = Display.Organic;
    TakeDisplayStyle(run.values, Display);
    // Only scaled balls may hide the bonds.
    if (Display.DisplayStyle != 5) Display.BondsVisible = 1;
    // A structure that cannot be filled in the other mode keeps the one it
    // is drawn in.
    if (Display.Organic != organic && !RefillPrimary([this](CrystalStructure& s) {
          s.moleculeMode = Display.Organic != 0;
          return true;
        }))
      Display.Organic = organic;
    // Written once tried: a refused change of mode is not kept for the next
    // start, where the same map would be refused again.
    run.values.Organic = Display.Organic;
    SaveDisplayStyle(Paths(), run.values);
    MapListsDirty = 1;
    StructureListsDirty = 1;
    Invalidate();
    if (run.ReopenMarker != 1) break;
  }
  pause.Restore();
}

void CDVZView::OnColorSettings() {
  AnimationPause pause(Animation);
  ColorSettingsRun run;
  for (bool first = true;; first = false) {
    if (!first) run.ReopenMarker = 0;
    run.colors = ColorsOf(Display);
    if (!dialogs_.ColorSettings(run, Paths())) break;
    TakeColors(run.colors, Display);
    ColourMaps();
    StructureListsDirty = 1;
    if (MakeCurrent()) {
      glClearColor(Display.BackgroundColor[0], Display.BackgroundColor[1], Display.BackgroundColor[2], 0);
      CompileSurfaceAndContourLists();
      Compile2DMapList();
      DrawScene();
    } else {
      MapListsDirty = 1;
    }
    Invalidate();
    if (run.ReopenMarker != 1) break;
  }
  pause.Restore();
}

void CDVZView::OnGeneralSetup() {
  AnimationPause pause(Animation);
  GeneralSetupValues values;
  values.picking = PickingMode;
  values.projection = Projection;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(DistanceLimit));
  values.distance = text;
  if (dialogs_.GeneralSetup(values)) {
    PickingMode = values.picking;
    Projection = values.projection;
    DistanceLimit = static_cast<float>(std::atof(values.distance.c_str()));  // no number gives 0
    Invalidate();
  }
  pause.Restore();
}

void CDVZView::OnPeriodicTable() {
  constexpr int TABLEELEMENTS = 106;  // the elements the table shows from the engine
  const int count = std::min(TABLEELEMENTS, ElementCount);
  PeriodicEntries entries;
  PeriodicEntriesFromRecords(Elements, count, entries);
  for (int k = 1; k <= count; ++k) {
    std::string& symbol = entries[static_cast<size_t>(k)].elementSymbol;
    if (symbol.size() == 1) symbol += ' ';
  }
  if (!dialogs_.PeriodicTable(entries, count, Paths())) return;
  const std::array<ElementRecord, MAXELEMENTS> before = Elements;
  PeriodicEntriesToRecords(entries, count, Elements);
  bool changed = false;
  for (size_t r = 0; r < static_cast<size_t>(count); ++r) {
    const ElementRecord &a = before[r], &b = Elements[r];
    changed = changed || a.red != b.red || a.green != b.green || a.blue != b.blue || a.weight != b.weight ||
              a.covalentRadius != b.covalentRadius || a.bondTolerance != b.bondTolerance ||
              a.vdwRadius != b.vdwRadius;
  }
  if (!changed) return;
  ApplyElementTable();
  if (!Structures[0]) return;
  if (!RefillPrimary([](CrystalStructure&) { return true; })) {
    // Refused: the elements before the change are in force again, in the
    // structures and in the table that a map opened later looks up.
    Elements = before;
    ApplyElementTable();
    return;
  }
  if (MakeCurrent()) DrawScene();  // rebuilds the structure lists the refilling marked
  Invalidate();
}

void CDVZView::OnSgSetup() {
  SgSetupValues values;
  values.Editable = SgSetup.SgSetupFlag;
  values.FromCell = SgSetup.From;
  for (size_t i = 0; i < 3; ++i) values.ToCell[i] = SgSetup.To[i] + 1;  // the first cell past the range
  values.Symbol = SgSetup.symbol;
  if (!dialogs_.SgSetup(values)) return;
  if (values.Symbol != SgSetup.symbol) {
    // The secondary structure keeps its own group. A group whose cell the
    // lists cannot hold is refused: group and range stay as they were.
    const bool filled = RefillPrimary([&](CrystalStructure& s) {
      s.SetSpaceGroupKeepMatrix(values.Symbol);
      s.AtomsToCartesian();
      return s.ExpandCavities();
    });
    if (!filled) return;
    SgSetup.symbol = values.Symbol;
  }
  SgSetup.From = values.FromCell;
  for (size_t i = 0; i < 3; ++i) SgSetup.To[i] = values.ToCell[i] - 1;
  HiddenNames.clear();
  StructureListsDirty = 1;
  Invalidate();
}

}  // namespace dvz
