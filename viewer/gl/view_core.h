// The platform-independent core of the viewer's OpenGL view: state set up on
// the surface's context, the viewport and projection extents, the projection
// of each eye (mono, hardware stereo, interlaced rows or columns), the paint
// of one frame through the scene, OpenGL error reporting, and the export of
// the scene as a BMP picture of any size. The application's view derives
// from it and hands it a surface (its window); tests hand it an off-screen
// one. Messages go through the notifier (model/notify.h).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "gl/quaternion_matrix.h"
#include "gl/render_surface.h"
#include "gl/scene_drawing.h"

namespace dvz {

// Display modes of a view.
constexpr int MONO = 0;
constexpr int STEREOHW = 1;          // quad-buffered stereo
constexpr int STEREOINTERLACED = 2;  // eyes on alternate rows
constexpr int STEREOVERTICAL = 3;    // eyes on alternate columns

// Largest side of an exported picture, pixels.
constexpr int MAXPICTURESIDE = 5000;

class CDVZViewCore : public CDVZScene {
 public:
  explicit CDVZViewCore(SettingsPaths paths);

  // Makes the surface current (it stays current for the life of the view),
  // sets the OpenGL state and makes the font. False, after the set-up
  // message, when there is no surface or it cannot be made current.
  bool InitOpenGL(RenderSurface* surface);
  // Forgets the surface (the application destroys it).
  void ReleaseOpenGL() { Surface = nullptr; }
  // Clear colour, depth test, light 0, colour material, smooth shading,
  // identity rotation.
  void InitGLState();
  // Viewport, interlace stencil, stored size.
  bool ResizeViewport(int cx, int cy);
  // Nothing for an empty side; else the viewport and the extents, so that the
  // shorter side spans -6 ... 6 of the projection.
  void OnSize(int cx, int cy);
  // Eye 0 the pick projection (onto the current matrix), 1 mono, 2 left,
  // 3 right; others change nothing.
  void SetProjection(int eye);
  void SetModelView();
  // The scene for the current eye.
  bool DrawScene();
  // Paints the frame for the display mode and swaps the surface.
  void OnDraw();
  // False when OpenGL reports an error. Each distinct error is shown once,
  // later repeats only go to the log (standard error).
  bool CheckGLError(std::string_view location);
  // Shows the set-up message of the index (0 ... 7); the first one is kept.
  void ReportGLError(int index);
  // Renders one mono frame of width x height pixels (1 ... 5000 each) into a
  // framebuffer of its own and writes it as a BMP file. The view's
  // framebuffer, viewport, extents and display mode are restored on every
  // path. False, after a message, when the size is refused, the framebuffer
  // cannot be made or the file cannot be written.
  bool SaveBitmap(const std::filesystem::path& path, int width, int height);
  // Asks the window for a repaint; the application overrides it.
  virtual void Invalidate() {}

  Vec3 Translation{0, 0, 0};  // applied after the rotation
  int ActualDisplayMode = MONO;
  RenderSurface* Surface = nullptr;  // not owned
  std::string LastGLError = "No Error";
  float ExtentY = 1.0f, ExtentX = 1.0f;
  Quaternion CurrentRotation{0, 0, 0, 1};
  int ViewportWidth = 300, ViewportHeight = 300;
  float Scale = 1.0f;

 private:
  // Clear colour (the background, alpha 0), depth, light 0 and materials.
  void SetLightAndMaterial();
  // Draws the eyes of the display mode; false for an unknown mode. location
  // is the text for the error check.
  bool PaintFrame(std::string& location);
  void DrawEye(int eye);

  std::set<unsigned> shownErrors_;
};

}  // namespace dvz
