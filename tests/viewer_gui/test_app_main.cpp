// The window tests of dvz: each test class runs on the display xvfb-run gives.
#include <QApplication>
#include <QTest>

#include <unistd.h>

#include "test_app_classes.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Mesa's software renderer, the session bus and fontconfig keep memory
// until the process ends; the leak check ignores what those libraries allocate.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}
#endif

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
#if defined(__SANITIZE_ADDRESS__)
  // Checked while the OpenGL driver is still loaded, so that its frames
  // carry its name (it is unloaded with the application's display), then
  // ended without the second check at exit.
  if (__lsan_do_recoverable_leak_check() != 0) failed += 1;
  _exit(failed == 0 ? 0 : 1);
#endif
  return failed == 0 ? 0 : 1;
}
