// Display style and colours of the viewer's scene, and the visible cell range
// with the space-group symbol. Colours are red, green, blue from 0 to 1 here.
// The defaults are those of the shipped "DefaultSettings.txt" and
// "DefaultColors.txt", used where no settings file supplies a value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "model/geometry.h"

namespace dvz {

struct DisplaySettings {
  int DisplayStyle = 4;  // 0 off, 1 lines, 2 cylinders, 3 balls and lines, 4 balls and cylinders, 5 scaled balls
  int MapDisplayStyle = 0;  // contour lines as lines (0) or cylinders (1)
  int BondsColorStyle = 0;  // 0 each half in its element's colour, 1 all in BondColor
  float LineSize = 2.0f;
  float BallSize = 0.25f;
  float ScaledFactor = 0.3f;
  float CylinderSize = 0.08f;
  float ScaledBallResolution = 20.0f;
  float CylinderResolution = 12.0f;
  float BallResolution = 16.0f;
  float MapLineSize = 1.0f;
  float MapCylinderSize = 0.02f;
  float UnitCellLineSize = 1.0f;
  float MapCylinderResolution = 6.0f;
  Vec3 BondColor{0.5f, 0.5f, 0.5f};
  std::array<float, 9> PrimaryLayerColor{0, 0, 1, 0, 1, 0, 1, 0, 0};    // levels 1, 2, 3
  std::array<float, 9> SecondaryLayerColor{1, 1, 0, 1, 0, 1, 0, 1, 1};  // levels 1, 2, 3
  // The level colours of map slot 0 (primary) or 1 (secondary).
  const std::array<float, 9>& LayerColor(int slot) const { return slot == 0 ? PrimaryLayerColor : SecondaryLayerColor; }
  Vec3 BackgroundColor{0, 0, 0};
  int UnitCellVisible = 1;
  int BondsVisible = 1;
  int Organic = 1;  // expand and draw whole molecules (1) or the atoms of the cell (0)
  int LoadMapSettings = 0;  // apply "LastMapSetting.txt" after every map load
};

// The most cell copies a visible range may hold. The display lists hold the
// atoms, bonds and cavities of one cell, called once for each copy, and the
// twelve edges of each copy, so their memory hardly grows with the copies;
// the drawing time does: every copy is drawn at every frame.
constexpr std::int64_t MAXCELLCOPIES = 1000;

struct SpaceGroupSetup {
  int SgSetupFlag = 0;  // 0: the setup dialog only shows the values
  std::array<int, 3> From{0, 0, 0};  // first visible cell along a, b, c
  std::array<int, 3> To{0, 0, 0};    // last visible cell along a, b, c
  std::string symbol = "P1";

  // Cell copies of the range, both ends included (an axis whose last cell
  // lies before its first holds none), counted up to one past MAXCELLCOPIES.
  std::int64_t Copies() const {
    std::int64_t copies = 1;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::int64_t along = std::int64_t{To[i]} - From[i] + 1;
      if (along <= 0) return 0;
      copies = std::min(copies * along, MAXCELLCOPIES + 1);
    }
    return copies;
  }
};

// Every cell copy (ix, iy, iz) of the visible range, ix outermost, both ends included.
template <class Visit>
void ForEachCellCopy(const SpaceGroupSetup& setup, Visit visit) {
  if (setup.Copies() == 0) return;  // an empty axis would still run the loops around it
  for (int ix = setup.From[0]; ix <= setup.To[0]; ++ix)
    for (int iy = setup.From[1]; iy <= setup.To[1]; ++iy)
      for (int iz = setup.From[2]; iz <= setup.To[2]; ++iz) visit(ix, iy, iz);
}

}  // namespace dvz
