// Each data root opens the window as it was left there, with its own last folders: another root's
// window and folders are not carried over.

#include <gtest/gtest.h>

#include <QSettings>
#include <QWidget>

#include "support/settings/window_settings.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_files.h"

namespace {

TEST(ToldRight, TheWindowAndItsFoldersBelongToTheirDataRoot) {
  const test::ScratchDataRoot first;
  QWidget left;
  left.resize(700, 500);
  storeWindowGeometry(left);
  WindowSettings folders;
  folders.read();
  folders.cadExportDir = "/first/exports";
  folders.write();
  {
    const test::ScratchDataRoot second;
    QWidget other;
    restoreWindowGeometry(other);
    EXPECT_NE(other.size(), QSize(700, 500));
    WindowSettings otherFolders;
    otherFolders.read();
    EXPECT_EQ(otherFolders.cadExportDir, "");
  }
  QWidget again;
  restoreWindowGeometry(again);
  EXPECT_EQ(again.size(), QSize(700, 500));
  WindowSettings read;
  read.read();
  EXPECT_EQ(read.cadExportDir, "/first/exports");
}

}  // namespace
