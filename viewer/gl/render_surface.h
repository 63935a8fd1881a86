// The surface a view draws on: the application's window or an off-screen
// framebuffer. The view core makes it current, asks its size and swaps it;
// it never needs to know which kind it is.
#pragma once

namespace dvz {

class RenderSurface {
 public:
  virtual ~RenderSurface() = default;

  // Makes the surface's OpenGL context current in this thread.
  virtual bool MakeCurrent() = 0;
  virtual int Width() const = 0;   // pixels
  virtual int Height() const = 0;  // pixels
  // Shows the finished frame; an off-screen surface only finishes drawing.
  virtual bool SwapBuffers() = 0;
  // The framebuffer object the view draws into: 0 for a window's own buffers.
  virtual unsigned Framebuffer() const = 0;
  // The colour buffer drawn into: GL_BACK for a double-buffered window,
  // GL_COLOR_ATTACHMENT0 for a framebuffer object.
  virtual unsigned DrawBuffer() const = 0;
  // Quad-buffered stereo (left and right back buffers).
  virtual bool Stereo() const { return false; }
};

}  // namespace dvz
