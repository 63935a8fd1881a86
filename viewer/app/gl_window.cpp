/*
 * Puts the view on a Qt OpenGL widget. The widget gives the view its drawing surface and its sizes
 * in pixels, turns Qt's paint, resize, mouse, wheel and key events into the view's calls, and
 * ticks the view from a timer. Messages from the level dialogs travel as posted events of one
 * custom type, so the view takes them from the event loop rather than inside the dialog's call.
 * Most handlers emit StateChanged afterwards so the frame can refresh its commands. InitOpenGL
 * runs before the timer starts, and the destructor releases the view's OpenGL objects while the
 * context is current.
 */
#include "app/gl_window.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "model/notify.h"

namespace dvz {

namespace {

constexpr int TIMERPERIOD = 33;  // ms, about 30 frames a second
// Qt's event types for the level messages: a block of its user range.
constexpr int LEVELEVENTBASE = QEvent::User + 100;

// Event positions are in the widget's units, the viewport in pixels.
QPoint pixels(const QWidget& widget, QPoint p) {
  // Example: at a ratio of 2 the point (10, 5) becomes (20, 10); the cast cuts off any fraction.
  const qreal ratio = widget.devicePixelRatioF();
  return {static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio)};
}

// Carries one level message; Qt owns the posted event and deletes it after event() has handled it.
class LevelEvent : public QEvent {
 public:
  explicit LevelEvent(int message) : QEvent(static_cast<QEvent::Type>(LEVELEVENTBASE)), message(message) {}
  int message;
};

}  // namespace

QSurfaceFormat ViewFormat(int displayMode) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  // Quad-buffered stereo is asked for only with STEREOHW; every other mode gets a mono surface.
  format.setStereo(displayMode == STEREOHW);
  return format;
}

GLWindow::GLWindow(CDVZView& view, QWidget* parent) : QOpenGLWidget(parent), view_(view) {
  setFormat(ViewFormat(view.ActualDisplayMode));
  setFocusPolicy(Qt::StrongFocus);
  // The view asks for repaints through this hook; update() only schedules a paintGL.
  view_.Repaint = [this] { update(); };
  connect(&timer_, &QTimer::timeout, this, [this] {
    view_.OnTimer();
    emit StateChanged();
  });
}

GLWindow::~GLWindow() {
  // The hook is cleared first, so nothing the view does while releasing calls back into a widget
  // being destroyed. The context is made current so the OpenGL objects are freed in the context
  // that made them.
  view_.Repaint = nullptr;
  makeCurrent();
  view_.ReleaseOpenGL();
  doneCurrent();
}

bool GLWindow::MakeCurrent() {
  // Before initializeGL there is no context to make current.
  if (context() == nullptr) return false;
  makeCurrent();
  return true;
}

// Sizes are in device pixels, as the viewport needs them: an 800-unit width at ratio 1.5 gives
// 1200.
int GLWindow::Width() const { return static_cast<int>(width() * devicePixelRatioF()); }
int GLWindow::Height() const { return static_cast<int>(height() * devicePixelRatioF()); }
// This is Qt's framebuffer object for the widget, which can change when the widget is resized, so
// it is read on each call.
unsigned GLWindow::Framebuffer() const { return defaultFramebufferObject(); }
// The widget draws into a framebuffer object, which Qt then shows.
unsigned GLWindow::DrawBuffer() const { return GL_COLOR_ATTACHMENT0; }
// The framebuffer object has no left and right buffers, whatever the screen offers.
bool GLWindow::Stereo() const { return false; }

void GLWindow::initializeGL() {
  // Hardware stereo falls back to mono.
  if (view_.ActualDisplayMode == STEREOHW && !Stereo()) {
    view_.ActualDisplayMode = MONO;
    // Said once the window is up, not from inside the OpenGL set-up.
    QTimer::singleShot(0, [] {
      notify("Hardware stereo is not available on this display: the scene is shown in mono.");
    });
  }
  view_.InitOpenGL(this);
  // Started after InitOpenGL, so OnTimer never runs before the view's OpenGL set-up.
  timer_.start(TIMERPERIOD);
}

void GLWindow::resizeGL(int w, int h) {
  const qreal ratio = devicePixelRatioF();
  view_.OnSize(static_cast<int>(w * ratio), static_cast<int>(h * ratio));
}

void GLWindow::paintGL() {
  view_.OnDraw();
  view_.RememberMatrices();
}

void GLWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = pixels(*this, event->pos());
  if (event->button() == Qt::LeftButton) {
    // The grab keeps the drag's moves and its release coming here even when the pointer leaves the
    // widget.
    grabMouse();
    view_.OnLButtonDown(p.x(), p.y(), (event->modifiers() & Qt::ShiftModifier) != 0);
  } else if (event->button() == Qt::RightButton) {
    view_.OnRButtonDown(p.x(), p.y());
  }
  emit StateChanged();
}

void GLWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  releaseMouse();
  view_.OnLButtonUp();
}

void GLWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = pixels(*this, event->pos());
  // Qt sends moves only while a button is held, unless mouse tracking is on.
  view_.OnMouseMove(p.x(), p.y());
}

void GLWindow::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Horizontal-only scrolling gives a zero vertical delta and is dropped; accepting the event
  // stops it from going on to the parent.
  if (delta != 0) view_.OnMouseWheel(delta);
  event->accept();
}

void GLWindow::keyPressEvent(QKeyEvent* event) {
  static const std::pair<int, ViewKey> keys[] = {
      {Qt::Key_Home, ViewKey::Home}, {Qt::Key_Left, ViewKey::Left}, {Qt::Key_Right, ViewKey::Right},
      {Qt::Key_Up, ViewKey::Up},     {Qt::Key_Down, ViewKey::Down}, {Qt::Key_A, ViewKey::A},
      {Qt::Key_Z, ViewKey::Z},       {Qt::Key_D, ViewKey::D},       {Qt::Key_B, ViewKey::B},
      {Qt::Key_R, ViewKey::R}};
  for (const auto& [code, key] : keys)
    if (event->key() == code) {
      view_.OnKeyDown(key);
      emit StateChanged();
      return;
    }
  // Keys not in the table go to the base class, which lets the parent see them.
  QOpenGLWidget::keyPressEvent(event);
}

void GLWindow::PostLevelMessage(int message) { QCoreApplication::postEvent(this, new LevelEvent(message)); }

bool GLWindow::event(QEvent* event) {
  if (event->type() == LEVELEVENTBASE) {
    // The cast holds because only LevelEvent uses this event type.
    view_.OnLevelMessage(static_cast<LevelEvent*>(event)->message);
    emit StateChanged();
    return true;
  }
  return QOpenGLWidget::event(event);
}

}  // namespace dvz
