// The scene as a BMP picture: one mono frame drawn into a framebuffer object
// of the picture's size on the view's own context (its display lists stay
// valid), read back and written; the view's framebuffer, viewport, extents
// and display mode are restored whatever happens.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <new>
#include <vector>

#include "gl/bmp_file.h"
#include "gl/framebuffer_object.h"
#include "gl/view_core.h"
#include "model/notify.h"

namespace dvz {

namespace {

// A colour and a 16-bit depth buffer of the picture's size, bound while the
// object lives; the surface's own framebuffer is bound again at the end.
class PictureFramebuffer {
 public:
  PictureFramebuffer(int width, int height, const RenderSurface& surface) : surface_(surface) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (width > largest || height > largest || width > viewport[0] || height > viewport[1]) return;
    buffers_.Make(width, height, GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT);
  }
  ~PictureFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, surface_.Framebuffer());
    glDrawBuffer(surface_.DrawBuffer());
    glReadBuffer(surface_.DrawBuffer());
    buffers_.Free();
  }
  PictureFramebuffer(const PictureFramebuffer&) = delete;
  PictureFramebuffer& operator=(const PictureFramebuffer&) = delete;
  bool complete() const { return buffers_.Name() != 0; }

 private:
  const RenderSurface& surface_;
  FramebufferObject buffers_;
};

}  // namespace

bool CDVZViewCore::SaveBitmap(const std::filesystem::path& path, int width, int height) {
  if (width < 1 || width > MAXPICTURESIDE || height < 1 || height > MAXPICTURESIDE) {
    notify("The picture must be 1 to 5000 pixels wide and high.");
    return false;
  }
  if (Surface == nullptr || !Surface->MakeCurrent()) {
    notify("The picture cannot be drawn: the view has no OpenGL context.");
    return false;
  }
  std::vector<uint8_t> pixels;
  bool drawn = false;
  const int mode = ActualDisplayMode;
  {
    PictureFramebuffer picture(width, height, *Surface);
    if (picture.complete()) {
      try {
        pixels.assign(static_cast<size_t>(BmpStride(width) * height), 0);  // the row fill bytes stay 0
      } catch (const std::bad_alloc&) {
        pixels.clear();
      }
    }
    if (!pixels.empty()) {
      ActualDisplayMode = MONO;  // before the size: no interlace stencil for the picture
      SetLightAndMaterial();
      OnSize(width, height);
      std::string location;
      PaintFrame(location);
      glFinish();
      CheckGLError("SaveBitmap");
      glPixelStorei(GL_PACK_ALIGNMENT, 4);  // rows padded to 4 bytes, as a BMP stores them
      glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
      drawn = true;
    }
  }
  ActualDisplayMode = mode;
  OnSize(Surface->Width(), Surface->Height());
  Invalidate();
  if (!drawn) {
    notify("The picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels cannot be drawn: too large for OpenGL or for the memory.");
    return false;
  }
  if (!WriteBmp(path, width, height, pixels)) {
    notify("File: " + path.string() + " cannot be written.");
    return false;
  }
  return true;
}

}  // namespace dvz
