/*
 * Shows that the program is busy, or turns a local event loop for a while so that events are still
 * handled during a wait.
 */
#include "support/gui/waiting.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace {

bool hasWindows() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

}  // namespace

CWaitCursor::CWaitCursor() {
  if (hasWindows()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
  if (hasWindows()) QGuiApplication::restoreOverrideCursor();
}

// Handlers of user input can run inside this call. Zero or less returns without handling any
// event.
void keepGuiResponsive(int milliseconds) {
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void waitWithoutUserInput(const std::function<bool()>& ready) {
  // Asked once up front, so a condition that already holds costs no 15 ms.
  if (ready()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (ready()) loop.quit();
  });
  poll.start(15);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
