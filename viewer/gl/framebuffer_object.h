// A framebuffer object with renderbuffers of its own: a colour buffer of 8
// bits a channel and a depth (or depth and stencil) buffer. Made on the
// current context, which must be current again when it is freed.
#pragma once

namespace dvz {

class FramebufferObject {
 public:
  // Makes and binds the object, drawing into and reading from its colour
  // buffer. depthformat and depthattachment: GL_DEPTH_COMPONENT16 and
  // GL_DEPTH_ATTACHMENT, GL_DEPTH24_STENCIL8 and GL_DEPTH_STENCIL_ATTACHMENT.
  // False, with everything freed, when the object is not complete.
  bool Make(int width, int height, unsigned depthformat, unsigned depthattachment);
  // Deletes the object and its buffers; bound, it leaves the default one bound.
  void Free();
  unsigned Name() const { return framebuffer_; }  // 0 when none is made

 private:
  unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
};

}  // namespace dvz
