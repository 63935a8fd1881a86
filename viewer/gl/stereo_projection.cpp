/*
 * Turns a stereo camera into an OpenGL projection. StereoWindow computes the off-axis window at
 * the near plane, the clip distances from the eye and a scene translation. project then loads or
 * multiplies the frustum or box and applies that translation after it.
 */
#include "gl/stereo_projection.h"

#include <GL/gl.h>

namespace dvz {

StereoFrustum StereoWindow(const StereoCamera& c) {
  const double dx = c.right - c.left, dy = c.top - c.bottom;
  const double xmid = (c.left + c.right) / 2.0, ymid = (c.bottom + c.top) / 2.0;
  const double nearclip = c.distance + c.zeroparallax - c.nearplane;
  const double farclip = c.distance + c.zeroparallax - c.farplane;
  // With near z 15, far z −15, zero parallax 0 and distance 22.5, nearclip is 7.5, farclip is 37.5
  // and k = 1/3.
  const double k = nearclip / c.distance;  // the window scaled from z0 to the near plane
  const double top = k * dy / 2.0;
  return {k * (-dx / 2.0 - c.eyeoffset),
          k * (dx / 2.0 - c.eyeoffset),
          -top,
          top,
          nearclip,
          farclip,
          -xmid - c.eyeoffset,
          -ymid,
          -c.zeroparallax - c.distance};
}

namespace {

void project(const StereoCamera& c, bool perspective, bool fromidentity) {
  const StereoFrustum f = StereoWindow(c);
  glMatrixMode(GL_PROJECTION);
  if (fromidentity) glLoadIdentity();
  if (perspective)
    glFrustum(f.left, f.right, f.bottom, f.top, f.nearclip, f.farclip);
  else
    glOrtho(f.left, f.right, f.bottom, f.top, f.nearclip, f.farclip);
  // Applied after the frustum, the translation moves the scene rather than the window: the eye
  // sits at the origin, and the zero-parallax plane ends up distance in front of it, shifted
  // against the eye.
  glTranslated(f.shiftx, f.shifty, f.shiftz);
}

}  // namespace

void StereoPerspective(const StereoCamera& c) { project(c, true, true); }
void StereoPerspectiveMultiply(const StereoCamera& c) { project(c, true, false); }
void StereoOrtho(const StereoCamera& c) { project(c, false, true); }
void StereoOrthoMultiply(const StereoCamera& c) { project(c, false, false); }

}  // namespace dvz
