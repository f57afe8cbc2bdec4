/*
 * Scans the quoted resource paths in the source tree and loads each one it does not pass over as
 * both a pixmap and an icon, so that a misspelt path fails here.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QIcon>
#include <QRegularExpression>

#include "tests/support/test_files.h"

namespace {

TEST(Pictures, EveryOneThatTheCodeNamesCanBeShown) {
  // A path that the code completes ends in a separator or holds a placeholder, and is passed over.
  const QRegularExpression named(
      R"((:/(images|svg|insertImplantsDlg)/[\w/@. -]*[A-Za-z0-9])\\?["')])");
  QDirIterator sources(test::sourcePath("src").c_str(), QDir::Files, QDirIterator::Subdirectories);
  int count = 0;
  while (sources.hasNext()) {
    QFile source(sources.next());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The count rises on `continue` too, so paths skipped below are included.
    for (auto matches = named.globalMatch(source.readAll()); matches.hasNext(); ++count) {
      const QString path = matches.next().captured(1);
      if (path.contains("/fonts/") || path.endsWith("Button_P") || path.endsWith("/tooth"))
        continue;
      EXPECT_FALSE(QPixmap(path).isNull() || QIcon(path).pixmap(16).isNull())
          << path.toStdString() << " in " << source.fileName().toStdString();
    }
  }
  // Without this, a pattern that matched nothing would pass unnoticed.
  EXPECT_GT(count, 0);
}

}  // namespace
