// A case that another program holds is refused at the start in one message, which names the
// holder: the file itself is sound, and no message says it could not be read.

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <regex>

#include "app/start.h"
#include "storage/case_folder_lock.h"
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

}  // namespace
