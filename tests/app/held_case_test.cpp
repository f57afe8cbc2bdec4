// A case that another program holds is refused at the start in one message, which names the
// holder: the file itself is sound, and no message says it could not be read.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <regex>

#include "app/start.h"
#include "casefile/document/document.h"
#include "storage/case_folder_lock.h"
#include "storage/case_writing.h"
#include "tests/casefile/samples.h"
#include "tests/support/folder_digests.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

using testing::HasSubstr;
using testing::Not;

TEST(LockAfterKill, AProgramRefusedByAHeldCaseSaysSoOnceNamingTheHolder) {
  const test::ScratchDataRoot root;
  const test::ScratchFolder folder;
  test::writeBytes(folder / "case-vol.oxa", "held, not read");
  CaseFolderLock lock;
  ASSERT_TRUE(lock.take(QString::fromStdString(folder.path().string())));

  const auto run =
      test::runCommand("'" + QCoreApplication::applicationDirPath().toStdString() +
                       "/tarvelune' -daemon '" + (folder / "case-vol.oxa").string() + "'");
  EXPECT_EQ(run.exitCode, kExitCaseUnreadable);
  const std::regex shown("infoSlot with msg=");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), shown),
                          std::sregex_iterator()),
            1)
      << run.output;
  EXPECT_THAT(run.output, HasSubstr("This case is open in another planning program already "
                                    "(test_app, process " +
                                    std::to_string(QCoreApplication::applicationPid()) + ")"));
  EXPECT_THAT(run.output, Not(HasSubstr("could not read the file")));
}

// The batch that writes a case's own file back refuses one that a program has open, which would
// save over it; what that program saved after the batch read the case would be lost.
TEST(LockAfterKill, TheOlderLayoutIsNotWrittenIntoAHeldCase) {
  const test::ScratchDataRoot root;
  const test::ScratchFolder folder;
  oxaDocument model;
  model.addVersionLayer(-1, "plan", "Dr. Ö");
  test::addMesh(model, "CommonLJ", test::tetrahedron());
  ScriptedPrompts prompts;
  const QString caseFolder = test::qPath(folder.path());
  ASSERT_TRUE(writeCaseFiles(model, caseFolder + "/a-geo.oxa", prompts));
  CaseFolderLock lock;
  ASSERT_TRUE(lock.take(caseFolder));
  const auto before = test::digestsBelow(caseFolder);

  const std::string command = "env -u DISPLAY '" +
                              QCoreApplication::applicationDirPath().toStdString() +
                              "/tarvelune' -writeAsVolCF=" + folder.path().string();
  const auto run = test::runCommand(command + " 2>/dev/null");
  EXPECT_EQ(run.exitCode, kExitFailure);
  EXPECT_EQ(run.output, "");
  EXPECT_THAT(test::runCommand(command + " 2>&1 >/dev/null").output,
              HasSubstr("open in another planning program (test_app, process " +
                        std::to_string(QCoreApplication::applicationPid()) + ")"));
  EXPECT_EQ(test::digestsBelow(caseFolder), before);

  lock.release();
  EXPECT_EQ(test::runCommand(command + " 2>/dev/null").exitCode, kExitNormal);
}

}  // namespace
