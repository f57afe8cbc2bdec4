/*
 * Checks the file helpers against real files in a scratch folder: copying, digests, pattern
 * matching, system folders and the private temporary folder. Each test gets its own fixture and
 * thus its own folder, so none depends on what another left behind.
 */
#include "support/files/files.h"

#include <gmock/gmock.h>

#include <QDir>

#include "support/files/platform.h"
#include "support/services/file_system.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Files : testing::Test {
  test::ScratchFolder folder;
  QString path(const char* name) const { return (folder / name).c_str(); }
};

TEST_F(Files, AFailedCopyLeavesTheTargetAndSaysWhy) {
  ASSERT_TRUE(replaceFile(path("kept"), "abc"));
  QString error;
  EXPECT_FALSE(copyFile(path("absent"), path("kept"), &error));
  EXPECT_TRUE(error.contains("absent"));
  // The same file under another spelling: a copy that emptied its target first would lose the
  // content, which the digest of "abc" below rules out.
  EXPECT_TRUE(copyFile(path("./kept"), path("kept")));
  EXPECT_EQ(md5OfFile(path("kept")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5OfFile(path("absent")), "");
  EXPECT_FALSE(replaceFile(path("absent/file"), "abc"));
}

TEST_F(Files, CopiesSpanSeveralBlocks) {
  // The distinct ending makes a lost or misplaced last block show, which a run of equal characters
  // could hide.
  const std::string bytes = std::string(2'500'000, 'x') + "end";
  test::writeBytes(folder / "big", bytes);
  ASSERT_TRUE(copyFile(path("big"), path("copy")));
  // Compared within EXPECT_TRUE so that a failure does not print megabytes of text.
  EXPECT_TRUE(test::readBytes(folder / "copy") == bytes);
  QTemporaryFile temporary;
  EXPECT_TRUE(test::readBytes(copyToTemporaryFile(path("big"), temporary).toStdString()) == bytes);
}

TEST_F(Files, PatternsMatchFilesAlone) {
  for (const char* name : {"a.png", "B.PNG", "c.txt"}) test::writeBytes(folder / name, "x");
  // A folder whose name fits the pattern must be neither listed nor deleted.
  fs::create_directory(folder / "d.png");
  EXPECT_THAT(zarn::DirectoryListQt().listFiles(folder.path(), "*.png"),
              testing::UnorderedElementsAre(folder / "a.png", folder / "B.PNG"));
  EXPECT_TRUE(deleteFilesMatching(path(""), "*.png"));
  EXPECT_EQ(QDir(path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"c.txt", "d.png"}));
}

TEST_F(Files, FoldersThatTheSystemLacksAreTheRoot) {
  const zarn::FileSystemPathFactoryQt factory;
  EXPECT_EQ(factory.createPath(zarn::Location{7})->toUtf8(), "/");
  EXPECT_EQ(factory.createPath(zarn::Location::UserData)->toWide(), getDataRoot());
  auto path = factory.createPath(zarn::Location::Program);
  EXPECT_TRUE(path->isAbsolute());
  EXPECT_EQ(path->append("resources").toUtf8(),
            factory.createPath(zarn::Location::ProgramResources)->toUtf8());
}

TEST_F(Files, TheTemporaryFolderIsPrivateAndItsRemovalFollowsNoLink) {
  const fs::path first = getTempFolder().toStdString();
  EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);
  test::writeBytes(folder / "precious", "x");
  // The link leads out of the temporary folder, so a removal that followed it would delete the
  // file "precious".
  fs::create_directory_symlink(folder.path(), first / "link");

  EXPECT_TRUE(removeTempFolder());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(folder / "precious"));
  // After the removal a new call must give another folder, not the path of the removed one.
  EXPECT_NE(getTempFolder().toStdString(), first);
}

}  // namespace
