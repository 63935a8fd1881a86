// The main window of dvz: the menus, tool bar and status bar built from the
// command table, the view's window in the middle, and the about box. Each
// command goes to the view; the frame keeps Exit, the tool-bar and
// status-bar switches and About. The items' enabled and ticked states follow
// the view after every event that may change them.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include <map>

#include "app/gl_window.h"

namespace dvz {

// The size of the main window at start.
constexpr QSize DEFAULT_FRAME_SIZE(900, 700);

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainFrame(CDVZView& view);

  GLWindow& Window() { return *window_; }
  QAction* Action(int id) const;
  QToolBar* ToolBar() const { return toolbar_; }
  // Enabled and ticked states of every item from the view.
  void UpdateCommands();
  // Runs a command as its menu item would.
  void Run(int id);
  void ShowAboutBox();

 private:
  GLWindow* window_;
  QToolBar* toolbar_;
  std::map<int, QAction*> actions_;
};

}  // namespace dvz
