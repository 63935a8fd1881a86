// The view's window: a Qt OpenGL widget with a compatibility context (depth
// and stencil buffers, double-buffered) that is the view's render surface,
// forwards size, paint, mouse, wheel and key events to it, runs the 33 ms
// animation timer and delivers the level dialogs' posted messages.
#pragma once

#include <QEvent>
#include <QOpenGLWidget>
#include <QTimer>

#include "app/dvz_view.h"

namespace dvz {

class GLWindow : public QOpenGLWidget, public RenderSurface {
  Q_OBJECT
 public:
  GLWindow(CDVZView& view, QWidget* parent = nullptr);
  ~GLWindow() override;

  // Posts a level dialog's message (LevelMessage); the view takes it in the
  // order posted.
  void PostLevelMessage(int message);

  bool MakeCurrent() override;
  int Width() const override;
  int Height() const override;
  bool SwapBuffers() override { return true; }  // Qt shows the finished frame
  unsigned Framebuffer() const override;
  unsigned DrawBuffer() const override;
  bool Stereo() const override;

  CDVZView& View() { return view_; }

 signals:
  // After every event that may change what the commands offer.
  void StateChanged();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CDVZView& view_;
  QTimer timer_;
};

// The surface format of the view: compatibility profile, depth and stencil,
// and quad-buffered stereo asked for when the display mode wants it.
QSurfaceFormat ViewFormat(int displayMode);

}  // namespace dvz
