#include "gl/interlace_stencil.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace dvz {

namespace {

void beginstencil(int width, int height, unsigned drawbuffer) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit a pixel; the lines run through the pixel centres, so that each
  // marks exactly its own row or column (a line on the edge between two rows
  // may mark either, or none).
  gluOrtho2D(0.0, width, 0.0, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDrawBuffer(drawbuffer);
  glEnable(GL_STENCIL_TEST);
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  glDisable(GL_DEPTH_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glColor4f(1, 1, 1, 0);
  glLineWidth(1);
  glDisable(GL_LINE_SMOOTH);  // an antialiased line would mark the rows beside it too
}

void endstencil() {
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glFlush();
}

}  // namespace

void BuildRowStencil(int width, int height, unsigned drawbuffer) {
  beginstencil(width, height, drawbuffer);
  glBegin(GL_LINES);
  for (int y = 0; y < height; y += 2) {
    glVertex2f(-1, static_cast<float>(y) + 0.5f);
    glVertex2f(static_cast<float>(width + 1), static_cast<float>(y) + 0.5f);
  }
  glEnd();
  endstencil();
}

void BuildColumnStencil(int width, int height, unsigned drawbuffer) {
  beginstencil(width, height, drawbuffer);
  glBegin(GL_LINES);
  for (int x = 0; x < width; x += 2) {
    glVertex2f(static_cast<float>(x) + 0.5f, -1);
    glVertex2f(static_cast<float>(x) + 0.5f, static_cast<float>(height + 1));
  }
  glEnd();
  endstencil();
}

}  // namespace dvz
