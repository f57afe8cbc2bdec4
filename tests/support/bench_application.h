#pragma once

#include <QVTKOpenGLNativeWidget.h>

#include <QApplication>

#include "tests/support/test_files.h"

namespace test {

/// For benchmarks with windows, whose `main` is the library's.
inline void startQt() {
  if (qApp) return;
  static const ScratchFolder home;
  useScratchHome(home);
  QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace test
