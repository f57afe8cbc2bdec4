#include "dialogs/case/busy_dialog.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include "controls/dialog_placement.h"

bool runBehindBusyDialog(QThread& thread, const QString& text, QWidget* parent) {
  QProgressDialog dialog(text, QString(), 0, 0, parent, Qt::Dialog | Qt::CustomizeWindowHint);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(text) * 3 / 2);
  dialog.resize(dialog.sizeHint());
  if (parent) placeClearOfControls(dialog, *parent->window());
  dialog.show();

  QEventLoop loop;
  QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
  thread.start();
  // A thread that could not start neither runs nor finishes, and the loop would wait for ever.
  if (!thread.isRunning() && !thread.isFinished()) return false;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread.wait();
  return true;
}
