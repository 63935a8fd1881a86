/*
 * Drives the viewer's OpenGL view. InitOpenGL makes the surface current and sets fixed state, and
 * OnSize sets the viewport, the interlace stencil and the extents. OnDraw paints a frame through
 * PaintFrame, which draws one or two eyes; each eye sets the projection, then the model-view, then
 * rebuilds the scene. The eye number decides the camera's sideways offset and whether the
 * projection replaces or multiplies the current matrix. Errors from glGetError are shown once per
 * code, and set-up failures use a fixed message table.
 */
#include "gl/view_core.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <array>
#include <cstdio>
#include <iostream>

#include "gl/interlace_stencil.h"
#include "gl/stereo_projection.h"
#include "model/notify.h"

namespace dvz {

namespace {

// Indexed by the codes given to ReportGLError; entry 0 is also LastGLError's initial text, which
// marks that no set-up error has been stored yet.
constexpr std::array<const char*, 8> SETUPERRORS = {"No Error",
                                                    "Unable to get a DC",
                                                    "ChoosePixelFormat failed",
                                                    "SelectPixelFormatFailed",
                                                    "wglCreateContext failed",
                                                    "wglMakeCurrent failed",
                                                    "wglDelateContext failed",
                                                    "SwapBuffers failed"};

// The camera of every view: the scene centre 22.5 in front of the eye, in the
// zero-parallax plane; scene z from +15 to -15 inside the clip range; eyes
// 0.62 apart.
constexpr float NEARPLANE = 15, FARPLANE = -15, ZEROPARALLAX = 0, CAMERADISTANCE = 22.5f;
// Half the eye separation; the left eye takes its negative.
constexpr float EYEOFFSET = 0.31f;

}  // namespace

void CDVZViewCore::SetLightAndMaterial() {
  const Vec3& background = Display.BackgroundColor;
  glClearColor(background[0], background[1], background[2], 0);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  const GLfloat direction[4] = {1, 1, 1, 0};  // w = 0: a directional light
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glEnable(GL_LIGHT0);
  // With colour material on, the glColor calls made inside the shapes also set the material colour
  // used by the lighting.
  glEnable(GL_COLOR_MATERIAL);
  glShadeModel(GL_SMOOTH);
}

CDVZViewCore::CDVZViewCore(SettingsPaths paths) : CDVZScene(std::move(paths)) {}

// Surface is stored before the checks, so a failed call still leaves the given pointer in Surface.
// Code 1 is reported for no surface and code 5 when it cannot be made current.
bool CDVZViewCore::InitOpenGL(RenderSurface* surface) {
  Surface = surface;
  if (Surface == nullptr) {
    ReportGLError(1);
    return false;
  }
  if (!Surface->MakeCurrent()) {
    ReportGLError(5);
    return false;
  }
  InitGLState();
  CreateBitmapFont();
  return true;
}

void CDVZViewCore::InitGLState() {
  SetLightAndMaterial();
  CurrentRotation = {0, 0, 0, 1};
}

bool CDVZViewCore::ResizeViewport(int cx, int cy) {
  glViewport(0, 0, cx, cy);
  // Without a surface the stencil is built on the back buffer.
  const unsigned drawbuffer = Surface != nullptr ? Surface->DrawBuffer() : GL_BACK;
  if (ActualDisplayMode == STEREOINTERLACED) BuildRowStencil(cx, cy, drawbuffer);
  if (ActualDisplayMode == STEREOVERTICAL) BuildColumnStencil(cx, cy, drawbuffer);
  ViewportHeight = cy;
  ViewportWidth = cx;
  return true;
}

void CDVZViewCore::OnSize(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;  // minimised: keep the last viewport and extents
  ResizeViewport(cx, cy);
  // For 800 × 400 the ratio is 0.5, so ExtentX becomes 2 and the window spans 24 by 12; a square
  // window keeps both extents at 1.
  ExtentX = ExtentY = 1.0f;
  const float r = static_cast<float>(cy) / static_cast<float>(cx);
  if (r > 1) ExtentY = r;
  if (r < 1) ExtentX = static_cast<float>(cx) / static_cast<float>(cy);
}

void CDVZViewCore::SetProjection(int eye) {
  if (eye < 0 || eye > 3) return;
  const bool orthographic = Projection == 1;
  // An orthographic box has no parallax, so both eyes get offset 0; in perspective, eye 2 takes
  // −EYEOFFSET, eye 3 +EYEOFFSET, and eyes 0 and 1 stay centred.
  const float offset = orthographic ? 0.0f : eye == 2 ? -EYEOFFSET : eye == 3 ? EYEOFFSET : 0.0f;
  const StereoCamera camera = {-6 * ExtentX, 6 * ExtentX, -6 * ExtentY, 6 * ExtentY, NEARPLANE,
                               FARPLANE,     ZEROPARALLAX, CAMERADISTANCE, offset};
  // Eye 0 multiplies onto the current projection, so a pick matrix loaded beforehand stays in
  // effect.
  if (orthographic)
    eye == 0 ? StereoOrthoMultiply(camera) : StereoOrtho(camera);
  else
    eye == 0 ? StereoPerspectiveMultiply(camera) : StereoPerspective(camera);
}

// The matrix is R·T·S on identity, so a vertex is scaled, then translated, then rotated.
// GL_NORMALIZE is on whenever the scale is not 1, because the scale also changes the length of the
// normals used by the lighting.
void CDVZViewCore::SetModelView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const std::array<float, 16> rotation = QuaternionToMatrix(CurrentRotation);
  glMultMatrixf(rotation.data());
  if (Scale != 1.0f)
    glEnable(GL_NORMALIZE);
  else
    glDisable(GL_NORMALIZE);
  glTranslatef(Translation[0], Translation[1], Translation[2]);
  glScalef(Scale, Scale, Scale);
}

// SceneDisplayMode is updated before every rebuild so the scene sees the mode being painted; the
// push and pop leave the current matrix as SetModelView set it.
bool CDVZViewCore::DrawScene() {
  SceneDisplayMode = ActualDisplayMode;
  glPushMatrix();
  RebuildScene();
  glPopMatrix();
  return true;
}

void CDVZViewCore::DrawEye(int eye) {
  SetProjection(eye);
  SetModelView();
  DrawScene();
}

// Each branch clears before it draws. In hardware stereo without a stereo surface, both eyes go to
// the same buffer, and the clear before eye 3 leaves only the right eye.
bool CDVZViewCore::PaintFrame(std::string& location) {
  switch (ActualDisplayMode) {
    case MONO:
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      DrawEye(1);
      location = "OnDraw - NoStero";
      return true;
    case STEREOHW: {
      const bool stereo = Surface->Stereo();
      glDrawBuffer(stereo ? GL_BACK_LEFT : Surface->DrawBuffer());
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      DrawEye(2);
      glDrawBuffer(stereo ? GL_BACK_RIGHT : Surface->DrawBuffer());
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      DrawEye(3);
      // Later drawing goes to the surface's own buffer again.
      glDrawBuffer(Surface->DrawBuffer());
      location = "OnDraw - SteroHW";
      return true;
    }
    case STEREOINTERLACED:
    case STEREOVERTICAL:
      glEnable(GL_STENCIL_TEST);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // the stencil pattern stays
      // Pixels whose stencil is not 1 get the left eye, and those with 1 get the right, following
      // the pattern built in ResizeViewport.
      glStencilFunc(GL_NOTEQUAL, 1, 1);
      DrawEye(2);
      glStencilFunc(GL_EQUAL, 1, 1);
      DrawEye(3);
      location = "OnDraw - SteroInterlaced";
      return true;
    default:
      return false;
  }
}

void CDVZViewCore::OnDraw() {
  if (Surface == nullptr) return;
  // Errors already pending are reported under this location first, so they are not blamed on the
  // frame.
  CheckGLError("OnDraw - begining");
  glEnable(GL_DEPTH_TEST);
  std::string location;
  if (!PaintFrame(location)) return;  // an unknown mode draws nothing and does not swap
  // The frame finishes before its errors are checked and before the swap; a failed swap reports
  // code 7.
  glFinish();
  CheckGLError(location);
  if (!Surface->SwapBuffers()) ReportGLError(7);
}

bool CDVZViewCore::CheckGLError(std::string_view location) {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return true;
  char text[512];
  // snprintf cuts the text at 512 bytes, and %.*s uses the view's size, so location needs no
  // terminating null.
  std::snprintf(text, sizeof text, "OpenGl Error: %s\n Error location: %.*s",
                reinterpret_cast<const char*>(gluErrorString(error)), static_cast<int>(location.size()),
                location.data());
  // A message box at every paint would come back for ever: each distinct
  // error is shown once, then only logged.
  if (shownErrors_.insert(error).second)
    notify(text);
  else
    std::cerr << text << '\n';
  return false;
}

void CDVZViewCore::ReportGLError(int index) {
  if (index < 0 || index >= static_cast<int>(SETUPERRORS.size())) return;
  const char* text = SETUPERRORS[static_cast<size_t>(index)];
  // LastGLError is replaced only while it still holds the no-error text; every valid code is still
  // shown.
  if (LastGLError == SETUPERRORS[0]) LastGLError = text;
  notify(text);
}

}  // namespace dvz
