#include "comm/process_utils.h"

#include <QCoreApplication>
#include <QProcess>

void zarn::ProcessUtils::restartWithArguments(const QStringList& extraArguments) {
  // The first argument is the program's own path, which the new process would take for a case file.
  QProcess::startDetached(QCoreApplication::applicationFilePath(),
                          QCoreApplication::arguments().mid(1) + extraArguments,
                          QCoreApplication::applicationDirPath());
}
