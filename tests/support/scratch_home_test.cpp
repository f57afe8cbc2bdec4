#include <gmock/gmock.h>

#include <QDir>
#include <QStandardPaths>

#include "support/files/platform.h"

namespace {

// The web engine keeps its profile in the application's data folder, the settings live in the
// configuration folder, and cases in the data root: none of them may be the user's own.
TEST(TestRuns, KeepEveryFileTheyWriteOutOfTheUsersHome) {
  const QString home = QDir::homePath();
  for (const QString& folder :
       {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), getDataRoot()}) {
    EXPECT_FALSE(folder.startsWith(home + "/.local/") || folder.startsWith(home + "/.config/"))
        << folder.toStdString();
  }
}

}  // namespace
