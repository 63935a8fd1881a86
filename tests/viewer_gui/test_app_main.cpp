// The window tests of dvz: each test class runs on the display xvfb-run gives.
#include <QApplication>
#include <QTest>

#include "test_app_classes.h"

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  int failed = 0;
  {
    TrackballTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    ViewTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    WindowTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
