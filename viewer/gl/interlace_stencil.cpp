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
  // Slightly less than the window, so that a line at an even coordinate falls
  // inside its row or column and not on the edge below it.
  gluOrtho2D(0.0, width - 0.32, 0.0, height - 0.32);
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
    glVertex2f(0, static_cast<float>(y));
    glVertex2f(static_cast<float>(width), static_cast<float>(y));
  }
  glEnd();
  endstencil();
}

void BuildColumnStencil(int width, int height, unsigned drawbuffer) {
  beginstencil(width, height, drawbuffer);
  glBegin(GL_LINES);
  for (int x = 0; x < width; x += 2) {
    glVertex2f(static_cast<float>(x), 0);
    glVertex2f(static_cast<float>(x), static_cast<float>(height));
  }
  glEnd();
  endstencil();
}

}  // namespace dvz
