// dvz: the density-map viewer. The command line holds display options and up
// to two map files (dvz -h lists them); its messages go to standard output.
#include <QApplication>
#include <QSurfaceFormat>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/dvz_view.h"
#include "app/main_frame.h"
#include "app/qt_dialogs.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort; this is an ordinary failure.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr) {
    std::cerr << "dvz needs a display (DISPLAY or WAYLAND_DISPLAY is not set).\n";
    return 1;
  }
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName("DVZ");
  // Qt has taken its own options out; the rest is the viewer's.
  std::vector<std::string> arguments;
  const QStringList list = QApplication::arguments();
  for (int i = 1; i < list.size(); ++i) arguments.push_back(list[i].toStdString());

  dvz::ShowMessagesInBoxes(nullptr);
  dvz::QtDialogs dialogs;
  const dvz::SettingsPaths paths = dvz::StandardSettingsPaths(dvz::ProgramDirectory());
  dvz::CDVZView view(paths, arguments, dialogs, std::cout);
  dvz::MainFrame frame(view);
  dialogs.SetParent(&frame);
  dialogs.SetPoster([&frame](int message) { frame.Window().PostLevelMessage(message); });
  dvz::ShowMessagesInBoxes(&frame);
  frame.resize(dvz::DEFAULT_FRAME_SIZE);
  frame.show();
  return application.exec();
}
