// Stencil patterns of interlaced stereo: a 1 on every second row (counted
// from the bottom, starting with row 0) or every second column (from the left,
// starting with column 0), 0 elsewhere. The right eye is drawn where the
// stencil is 1, the left eye elsewhere. Changes the viewport, both matrices,
// the stencil and depth-test state and the current colour; the paint sets its
// own afterwards.
#pragma once

namespace dvz {

// drawbuffer: the colour buffer of the surface the pattern is drawn with.
void BuildRowStencil(int width, int height, unsigned drawbuffer);
void BuildColumnStencil(int width, int height, unsigned drawbuffer);

}  // namespace dvz
