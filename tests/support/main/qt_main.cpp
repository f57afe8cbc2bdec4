/*
 * Runs the Qt tests with their settings, data and runtime folder inside a scratch folder, so that
 * they leave the user's own alone.
 */
#include <gmock/gmock.h>

#include <QApplication>

#include "tests/support/test_files.h"

#ifdef TARVELUNE_TEST_OPENGL
#include <QVTKOpenGLNativeWidget.h>

#include <QSurfaceFormat>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);

  const test::ScratchFolder home;
  test::useScratchHome(home);
  qputenv("XDG_RUNTIME_DIR", home.path().c_str());

#ifdef TARVELUNE_TEST_OPENGL
  QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
  // Qt heeds this only if it is set before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Listing the tests opens no window; the flag is known once InitGoogleMock has parsed the
  // arguments.
  const bool needsDisplay = !GTEST_FLAG_GET(list_tests);
#else
  const bool needsDisplay = false;
#endif
  // Tests run side by side: on a shared display they would take the focus from each other.
  if (!needsDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QCoreApplication::setOrganizationName("TarveluneTests");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
