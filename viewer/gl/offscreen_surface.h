// A render surface without a window server: an EGL context of Mesa's
// surfaceless platform drawing into a framebuffer object with a colour buffer
// and a 24-bit depth and 8-bit stencil buffer. Used by the tests and the
// benchmark; the picture export works the same on it as on a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gl/framebuffer_object.h"
#include "gl/render_surface.h"

namespace dvz {

class OffscreenSurface : public RenderSurface {
 public:
  OffscreenSurface(int width, int height);
  ~OffscreenSurface() override;
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;

  // False when no context could be made; Error() says why.
  bool Valid() const { return context_ != nullptr && buffers_.Name() != 0; }
  const std::string& Error() const { return error_; }

  bool MakeCurrent() override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool SwapBuffers() override;
  unsigned Framebuffer() const override { return buffers_.Name(); }
  unsigned DrawBuffer() const override;

  // New buffers of the given size (the content is lost).
  bool Resize(int width, int height);
  // The colour buffer as red, green, blue bytes, rows from the bottom up.
  std::vector<uint8_t> ReadPixels() const;

 private:
  bool MakeBuffers();
  void FreeBuffers();

  int width_, height_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  FramebufferObject buffers_;
  std::string error_;
};

}  // namespace dvz
