// Text of the scene in the built-in bitmap font: distances at a point of the
// scene and the cursor position on a 640 x 480 overlay.
#include <algorithm>
#include <array>

#include "gl/bitmap_font.h"
#include "gl/scene_drawing.h"

namespace dvz {

void CDVZScene::CreateBitmapFont() {
  FontBase = glGenLists(FONTGLYPHCOUNT);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of two bytes; a list keeps the unpacked bitmap
  for (int c = 0; c < FONTGLYPHCOUNT; ++c) {
    glNewList(FontBase + static_cast<GLuint>(c), GL_COMPILE);
    glBitmap(FONTWIDTH, FONTHEIGHT, 0, static_cast<float>(FONTDESCENT), FONTWIDTH, 0,
             FONTGLYPHS[static_cast<size_t>(c)].data());
    glEndList();
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void CDVZScene::DrawText3D(std::string_view text) {
  // At most 255 characters; a character without a glyph shows as '?', so that
  // no byte of a label can call a list outside the font.
  std::array<unsigned char, 255> codes{};
  const size_t n = std::min(text.size(), codes.size());
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    codes[i] = c >= FONTFIRST && c < FONTFIRST + FONTGLYPHCOUNT ? c : '?';
  }
  if (n == 0 || FontBase == 0) return;
  glPushAttrib(GL_LIST_BIT);
  glListBase(FontBase - FONTFIRST);
  glCallLists(static_cast<GLsizei>(n), GL_UNSIGNED_BYTE, codes.data());
  glPopAttrib();
}

void CDVZScene::DrawText2D(float x, float y, std::string_view text) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_NORMALIZE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos3f(x, y, 0);
  DrawText3D(text);  // at the raster position just set
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace dvz
