// What the window tests share: a dialog double that answers with prepared
// file names and records what it was asked, and a main window on the shipped
// default settings in a scratch settings folder, shown on the (virtual)
// display. The map fixtures, file reading and the recorder of the viewer's
// messages are those of the viewer tests.
#pragma once

#include <GL/glu.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../time_limit.h"
#include "../viewer/model_fixture.h"
#include "../viewer/reader_fixture.h"
#include "app/command_table.h"
#include "app/dvz_view.h"
#include "app/main_frame.h"
#include "model/notify.h"

namespace dvztest {

inline std::filesystem::path testdata() { return std::filesystem::path(QX_TEST_DATA); }
// The bundled example: benzene about the origin, with its calculated density.
inline std::filesystem::path examplemap() { return testdata() / ".." / ".." / "examples" / "benzene.fou"; }

// The shipped default settings, with the user's settings folder in config.
inline dvz::SettingsPaths settingspaths(const QTemporaryDir& config) {
  return {viewershare(), std::filesystem::path(config.path().toStdString())};
}

struct DialogDouble : dvz::ViewDialogs {
  std::optional<std::filesystem::path> openPath, savePath;
  std::optional<std::pair<int, int>> pictureSize;  // nothing: Cancel
  std::vector<std::string> asked;                  // in order: "open <name>", "save <name>", "size", "ask <title>", ...
  std::string labelName, labelPosition;

  std::optional<std::filesystem::path> OpenFile(const std::string& initialName, const std::string&) override {
    asked.push_back("open " + initialName);
    return openPath;
  }
  std::optional<std::filesystem::path> SaveFile(const dvz::ExportFileChoice& choice) override {
    asked.push_back(std::string("save ") + choice.defaultName);
    return savePath;
  }
  bool PictureSize(int& width, int& height) override {
    asked.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    if (!pictureSize) return false;
    width = pictureSize->first;
    height = pictureSize->second;
    return true;
  }
  void ShowLabel(const std::string& name, const std::string& position) override {
    asked.push_back("label");
    labelName = name;
    labelPosition = position;
  }
  bool AskYesNo(const std::string& title, const std::string&) override {
    asked.push_back("ask " + title);
    return false;
  }
  // The settings dialogs: each answers through its hook (nothing: Cancel).
  std::function<bool(dvz::DisplayStyleRun&)> displayStyle;
  std::function<bool(dvz::ColorSettingsRun&)> colorSettings;
  std::function<bool(dvz::GeneralSetupValues&)> generalSetup;
  std::function<bool(dvz::SgSetupValues&)> sgSetup;
  std::function<bool(dvz::PeriodicEntries&, int)> periodicTable;
  std::array<dvz::LevelDialogValues*, 2> levelDialogs{};  // open ones

  template <class Hook, class... Values>
  bool answer(const char* name, Hook& hook, Values&... values) {
    asked.push_back(name);
    return hook ? hook(values...) : false;
  }
  bool DisplayStyle(dvz::DisplayStyleRun& run, const dvz::SettingsPaths&) override {
    return answer("display style", displayStyle, run);
  }
  bool ColorSettings(dvz::ColorSettingsRun& run, const dvz::SettingsPaths&) override {
    return answer("color settings", colorSettings, run);
  }
  bool GeneralSetup(dvz::GeneralSetupValues& values) override { return answer("general setup", generalSetup, values); }
  bool SgSetup(dvz::SgSetupValues& values) override { return answer("sg setup", sgSetup, values); }
  bool PeriodicTable(dvz::PeriodicEntries& entries, int held, const dvz::SettingsPaths&) override {
    return answer("periodic table", periodicTable, entries, held);
  }
  void OpenLevelDialog(int slot, dvz::LevelDialogValues& values) override {
    asked.push_back("open levels " + std::to_string(slot));
    levelDialogs[static_cast<size_t>(slot)] = &values;
  }
  void CloseLevelDialog(int slot) override {
    asked.push_back("close levels " + std::to_string(slot));
    levelDialogs[static_cast<size_t>(slot)] = nullptr;
  }
};

// The main window with its view, shown with a view of width x height pixels.
struct AppFixture {
  explicit AppFixture(std::vector<std::string> arguments = {}, int width = 400, int height = 300)
      : view(settingspaths(config), arguments, dialogs, out) {
    frame = std::make_unique<dvz::MainFrame>(view);
    frame->show();
    frame->Window().setFixedSize(width, height);
    exposed = QTest::qWaitForWindowExposed(frame.get(), int(timelimit(std::chrono::seconds(5)).count()));
    paint();
  }
  // Paints one frame at once and returns it.
  QImage paint() { return frame->Window().grabFramebuffer(); }
  QWidget* window() { return &frame->Window(); }

  // Sends a mouse event to the view's window.
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, p, window()->mapToGlobal(p), button, buttons, modifiers);
    QApplication::sendEvent(window(), &event);
  }
  void click(QPoint p, Qt::MouseButton button) {
    mouse(QEvent::MouseButtonPress, p, button, button);
    mouse(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
  }
  // Window pixel (from the top left) of a model point, as the last paint drew it.
  QPoint projected(const dvz::Vec3& p) {
    double x = 0, y = 0, z = 0;
    gluProject(p[0], p[1], p[2], view.LastModelView.data(), view.LastProjection.data(), view.LastViewport.data(), &x,
               &y, &z);
    return {static_cast<int>(x + 0.5), view.LastViewport[3] - static_cast<int>(y + 0.5)};
  }

  MessageRecorder recorder;
  QTemporaryDir config;
  DialogDouble dialogs;
  std::ostringstream out;
  dvz::CDVZView view;
  std::unique_ptr<dvz::MainFrame> frame;
  bool exposed = false;  // the display shows the window
};

}  // namespace dvztest
