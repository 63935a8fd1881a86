/*
 * Creates a framebuffer with a colour renderbuffer and a depth renderbuffer of the caller's
 * format, and deletes them again. When Make finds the object incomplete, it frees everything it
 * made, so all three names are 0 afterwards.
 */
#include "gl/framebuffer_object.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace dvz {

bool FramebufferObject::Make(int width, int height, unsigned depthformat, unsigned depthattachment) {
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, depthformat, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthattachment, GL_RENDERBUFFER, depth_);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // The completeness check covers both attachments made above.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  Free();
  return false;
}

void FramebufferObject::Free() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_ != 0) glDeleteRenderbuffers(1, &colour_);
  if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
  // Zeroing the names lets Free run twice and makes Name() report none.
  framebuffer_ = colour_ = depth_ = 0;
}

}  // namespace dvz
