/*
 * Builds the main window from the command tables: one menu per title in MENUS, one action per
 * COMMANDS entry, and tool-bar buttons that reuse those same actions, so a state change shows in
 * both places. Triggered actions go through Run, which handles Exit, About and the bar switches
 * itself and hands every other id to the view. UpdateCommands reads the enabled and ticked states
 * back from the view whenever a menu opens, the menu bar is hovered, a command runs or the GL
 * window reports StateChanged.
 */
#include "app/main_frame.h"

#include <QMenuBar>
#include <QStatusBar>

#include "app/command_table.h"
#include "app/settings_dialogs.h"
#include "app/toolbar_icons.h"

namespace dvz {

namespace {

// A string_view need not end in a null character, so its size is passed along.
QString itemtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

bool checkable(int id) {
  return id == ID_ANIMATION || id == ID_ADD_ATOM_MODE || id == ID_INFO_MODE || id == ID_VIEW_TOOLBAR ||
         id == ID_VIEW_STATUS_BAR;
}

}  // namespace

MainFrame::MainFrame(CDVZView& view) {
  setWindowTitle("DVZ");
  window_ = new GLWindow(view, this);
  setCentralWidget(window_);
  window_->setFocus();  // the keys move the scene from the start

  std::map<std::string_view, QMenu*> menus;
  for (std::string_view title : MENUS) menus[title] = menuBar()->addMenu(itemtext(title));
  for (const CommandEntry& entry : COMMANDS) {
    // at() throws when an entry names a menu that MENUS does not list.
    QMenu* menu = menus.at(entry.menu);
    if (entry.separatorBefore) menu->addSeparator();
    auto* action = menu->addAction(itemtext(entry.text));
    action->setStatusTip(itemtext(entry.prompt));
    if (!entry.key.empty()) action->setShortcut(QKeySequence(itemtext(entry.key)));
    action->setCheckable(checkable(entry.id));
    const int id = entry.id;
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
    actions_[id] = action;
  }
  connect(menuBar(), &QMenuBar::hovered, this, [this] { UpdateCommands(); });
  for (const auto& [title, menu] : menus) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });

  toolbar_ = addToolBar("Toolbar");
  toolbar_->setMovable(true);
  toolbar_->setIconSize(TOOLBAR_ICON_SIZE);
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);  // the item text is the button's tool tip
  for (int id : TOOLBAR) {
    // A zero in TOOLBAR stands for a separator; any other id must be in the command table, or at()
    // throws.
    if (id == 0) {
      toolbar_->addSeparator();
    } else {
      QAction* action = actions_.at(id);
      action->setIcon(ToolBarIcon(id, *style()));
      action->setIconVisibleInMenu(false);  // the pictures belong to the tool bar
      toolbar_->addAction(action);
    }
  }
  statusBar()->showMessage("Ready");
  connect(window_, &GLWindow::StateChanged, this, [this] { UpdateCommands(); });
  UpdateCommands();
}

QAction* MainFrame::Action(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void MainFrame::UpdateCommands() {
  const CDVZView& view = window_->View();
  for (const auto& [id, action] : actions_) {
    action->setEnabled(view.Enabled(id));
    // These two ticks follow the bars' visibility, not the view.
    if (id == ID_VIEW_TOOLBAR)
      action->setChecked(toolbar_ != nullptr && !toolbar_->isHidden());
    else if (id == ID_VIEW_STATUS_BAR)
      action->setChecked(!statusBar()->isHidden());
    else if (action->isCheckable())
      action->setChecked(view.Checked(id));
  }
}

void MainFrame::Run(int id) {
  switch (id) {
    case ID_APP_EXIT: close(); break;
    case ID_APP_ABOUT: ShowAboutBox(); break;
    // Flips the bar: a hidden bar is shown and a shown bar is hidden.
    case ID_VIEW_TOOLBAR: toolbar_->setVisible(toolbar_->isHidden()); break;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(statusBar()->isHidden()); break;
    default: window_->View().OnCommand(id); break;
  }
  UpdateCommands();
}

void MainFrame::ShowAboutBox() {
  CAboutDlg dialog(this);
  dialog.DoModal();
}

}  // namespace dvz
