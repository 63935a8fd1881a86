// The scale between the position of a level dialog's scroll bar (0 to 100)
// and a contour level of a map whose densities run from lo to hi: linear, or
// logarithmic so that the low levels, where most of a map's voxels lie, get
// more of the bar. The single-precision roundings are those of the dialogs'
// arithmetic; a position taken to its level and back is the same position, so
// that a level left alone keeps its place on the bar.
#pragma once

namespace dvz {

constexpr int SCROLLMAX = 100;

float PositionToLevel(int position, float lo, float hi, bool linear);
// The nearest position, kept within 0 ... 100 as the scroll bar keeps it; a
// map of zero range (or a level that gives no finite position) puts it at 0.
int LevelToPosition(float level, float lo, float hi, bool linear);

}  // namespace dvz
