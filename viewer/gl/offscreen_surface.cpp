/*
 * Makes a desktop OpenGL context on Mesa's surfaceless EGL platform and draws into a framebuffer
 * object, since there is no window surface. The constructor stops at the first failing step and
 * leaves its reason in error_. MakeCurrent binds the object each time, and ReadPixels reads its
 * colour attachment back as packed RGB rows.
 */
#include "gl/offscreen_surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace dvz {

namespace {

// The surfaceless display of the process, initialised on first use and kept:
// terminating it would end the contexts of every other surface.
EGLDisplay surfacelessdisplay(std::string& error) {
  // A function-local static: the display is looked up and initialised once per process, and a
  // failure is kept too, so every later call fails the same way.
  static EGLDisplay display = [] {
    auto platformdisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platformdisplay == nullptr) return EGL_NO_DISPLAY;
    EGLDisplay d = platformdisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
    return d;
  }();
  if (display == EGL_NO_DISPLAY) error = "No surfaceless EGL display";
  return display;
}

}  // namespace

OffscreenSurface::OffscreenSurface(int width, int height) : width_(width), height_(height) {
  EGLDisplay display = surfacelessdisplay(error_);
  if (display == EGL_NO_DISPLAY) return;
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "No desktop OpenGL through EGL";
    return;
  }
  // No version asked: the compatibility profile, with display lists,
  // selection and feedback.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    error_ = "eglCreateContext failed";
    return;
  }
  context_ = context;
  if (!MakeCurrent()) {
    error_ = "eglMakeCurrent failed";
    return;
  }
  if (!MakeBuffers()) error_ = "Framebuffer object incomplete";
}

OffscreenSurface::~OffscreenSurface() {
  // A surface whose context was never made has nothing to free. The buffers are freed only with
  // the context current, since their names belong to it.
  if (context_ == nullptr) return;
  if (MakeCurrent()) FreeBuffers();
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
}

bool OffscreenSurface::MakeCurrent() {
  if (context_ == nullptr) return false;
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
  // Binding the object on every call sends the drawing into it rather than into framebuffer 0.
  if (buffers_.Name() != 0) glBindFramebuffer(GL_FRAMEBUFFER, buffers_.Name());
  return true;
}

bool OffscreenSurface::SwapBuffers() {
  // There is no window to swap; glFinish waits until the frame is drawn, so ReadPixels then sees
  // it.
  glFinish();
  return true;
}

unsigned OffscreenSurface::DrawBuffer() const { return GL_COLOR_ATTACHMENT0; }

bool OffscreenSurface::MakeBuffers() {
  if (width_ < 1 || height_ < 1) return false;
  return buffers_.Make(width_, height_, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
}

void OffscreenSurface::FreeBuffers() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  buffers_.Free();
}

bool OffscreenSurface::Resize(int width, int height) {
  if (!MakeCurrent()) return false;
  FreeBuffers();
  width_ = width;
  height_ = height;
  return MakeBuffers();
}

std::vector<uint8_t> OffscreenSurface::ReadPixels() const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
  if (buffers_.Name() == 0) return pixels;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, buffers_.Name());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Alignment 1 keeps the rows tight at 3 bytes per pixel: a 5 x 2 surface gives 30 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // Puts back OpenGL's default pack alignment of 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return pixels;
}

}  // namespace dvz
