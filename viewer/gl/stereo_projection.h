// Projections of one eye of a stereo pair: a camera at distance D in front of
// the zero-parallax plane z0, moved sideways by the eye offset e. The window
// (left, right, bottom, top) is given at the zero-parallax plane and scaled to
// the near clipping plane; the scene is shifted by -e so that both eyes see
// the plane z0 at the same place. Near and far planes are z values of the
// scene (near in front, larger z).
#pragma once

namespace dvz {

struct StereoCamera {
  float left, right, bottom, top;
  float nearplane, farplane;  // scene z of the clipping planes
  float zeroparallax;         // scene z of the plane without parallax
  float distance;             // camera distance from that plane
  float eyeoffset;            // sideways shift of the eye, negative for the left eye
};

// Loads identity into the projection matrix, then a perspective frustum.
void StereoPerspective(const StereoCamera& c);
// The same frustum multiplied onto the current matrix (a pick matrix).
void StereoPerspectiveMultiply(const StereoCamera& c);
// Loads identity, then an orthographic box.
void StereoOrtho(const StereoCamera& c);
// The same box multiplied onto the current matrix.
void StereoOrthoMultiply(const StereoCamera& c);

// The window at the near plane and the clip distances of the camera.
struct StereoFrustum {
  double left, right, bottom, top, nearclip, farclip;
  double shiftx, shifty, shiftz;  // the translation applied after the frustum
};
StereoFrustum StereoWindow(const StereoCamera& c);

}  // namespace dvz
