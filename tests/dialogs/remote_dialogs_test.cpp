/*
 * Runs the remote session dialogs against fakes: a list of partners, a window that counts traffic
 * and a list of sessions to enter. ScriptedPrompts answers and records the questions, so the tests
 * need no user, and ScriptedHost stands for the program around the session list. Widgets are found
 * by object name, so renaming one in a form breaks the lookup here. The tests mostly call the
 * dialogs' own methods and read the effects from widgets and fakes.
 */
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialogs/remote/remote_partner_dialog.h"
#include "dialogs/remote/remote_session_choice.h"
#include "dialogs/remote/remote_statistics_window.h"
#include "tests/support/fake_shell.h"
#include "tests/support/scripted_prompts.h"

namespace {

TEST(RemoteSession, ThePartnerDialogListsTheOnlineOthersAndCancelChoosesNobody) {
  ScriptedPrompts prompts;
  DlgSelectRemotePartner dialog(nullptr, "1001", prompts);
  // Each row gives id, rights, online flag and name. Two of the five are kept: 1001 is the user's
  // own id, 1003 is "false" and 1005 has no name. The flag is compared exactly, so "False" still
  // lists 1004.
  ASSERT_TRUE(dialog.fillPartnerList({{"1002", "canView,canEdit", "true", "Dr. Two"},
                                      {"1001", "canView", "true", "Me"},
                                      {"1003", "canView", "false", "Offline"},
                                      {"1004", "canView", "False", "Three"},
                                      {"1005", "canView", "true", ""}}));
  auto* list = dialog.findChild<QListView*>("listView");
  auto* ok = dialog.findChild<QPushButton*>("okButton");
  ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Dr. Two canView,canEdit");
  EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Three canView");
  EXPECT_FALSE(ok->isEnabled());

  // Row 1 counts in the filtered list, not in the rows given, so the id must be 1004 and not 1001.
  dialog.handleClicked(list->model()->index(1, 0));
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(dialog.selectedPartnerId(), "1004");
  dialog.reject();
  EXPECT_EQ(dialog.selectedPartnerId(), "");
  EXPECT_EQ(dialog.selectedPartnerText(), "");

  DlgSelectRemotePartner nobody(nullptr, "1001", prompts);
  EXPECT_FALSE(nobody.fillPartnerList({{"1001", "canView", "true", "Me"}}));
  // Both dialogs share these prompts, so a count of one also proves that filling the first list
  // told the user nothing.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "None of your collegues who share this case is online");
}

TEST(RemoteSession, TheStatisticsCountWhileHiddenAndStartAfreshWithASession) {
  DlgRemoteControl window;
  window.resetStatistics();
  QTableWidget& table = *window.table();
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Only the sent row has a pending count, so the last cell of the read row stays blank.
      EXPECT_EQ(table.item(row, column)->text(), row == 1 && column == 2 ? "" : "0");
    }
  }
  EXPECT_EQ(window.durationLabel()->text(), "00:00:00");
  window.show();
  window.findChild<QPushButton*>("cancelButton")->click();
  EXPECT_FALSE(window.isVisible());
  // The window is hidden by now but its table must keep counting: the two reads add up to 7 + 300
  // = 307 bytes.
  window.incBytesSent(216, 1);
  window.incBytesRead(7, 0);
  window.incBytesRead(300, 2);
  window.setPendingCommands(4);
  EXPECT_EQ(table.item(0, 0)->text(), "1");
  EXPECT_EQ(table.item(0, 1)->text(), "216");
  EXPECT_EQ(table.item(0, 2)->text(), "4");
  EXPECT_EQ(table.item(1, 0)->text(), "2");
  EXPECT_EQ(table.item(1, 1)->text(), "307");
  window.resetStatistics();
  EXPECT_EQ(table.item(1, 1)->text(), "0");
}

/// The program as the choice sees it, with a case of its own open.
struct ScriptedHost final : IRemoteSessionHost {
  zarn::ICommObject* shell() const override { return fakeShell.get(); }
  UserPrompts& prompts() const override { return scripted; }
  QString userId() const override { return "1002"; }
  QString openCaseId() const override { return "100001"; }
  QString openCaseOwner() const override { return "1002"; }
  bool saveOpenCase() override {
    ++saves;
    return saves_succeed;
  }
  bool openSessionCase(const QString& caseId) override {
    // Recorded before the outcome is decided, so a refused case is listed too.
    opened << caseId;
    return caseId != "missing";
  }
  void participate() override { ++participations; }

  std::shared_ptr<FakeShell> fakeShell = std::make_shared<FakeShell>();
  mutable ScriptedPrompts scripted;
  int saves = 0;
  bool saves_succeed = true;
  QStringList opened;
  int participations = 0;
};

TEST(RemoteSession, TheChoiceEntersARequestedCaseOnlyWhenItsOwnCaseIsSaved) {
  ScriptedHost host;
  DlgChooseRemoteSession choice(host);
  auto* list = choice.findChild<QListWidget*>("listWidget");
  choice.fillRemoteSessionList("100001", "1001", "s1");
  choice.fillRemoteSessionList("200002", "1001", "s2");
  choice.fillRemoteSessionList("missing", "1001", "s3");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "Dr. Test alias");

  // Another case while a session runs: No to the first question leaves all as it was.
  host.fakeShell->inSession = true;
  list->setCurrentRow(1);
  host.scripted.answers = {QMessageBox::No};
  choice.enterSession();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(host.participations, 0);

  // Its own case could not be saved: it is not left for another.
  host.saves_succeed = false;
  host.scripted.answers = {QMessageBox::Yes, QMessageBox::Yes};
  choice.enterSession();
  EXPECT_EQ(host.saves, 1);
  EXPECT_TRUE(host.opened.isEmpty());
  EXPECT_EQ(list->count(), 3);

  host.saves_succeed = true;
  host.scripted.answers = {QMessageBox::Yes, QMessageBox::Yes};
  // Row 1 is still current, since neither failed attempt touched the list.
  choice.enterSession();
  EXPECT_EQ(host.opened, QStringList{"200002"});
  EXPECT_EQ(host.participations, 1);
  EXPECT_EQ(list->count(), 2);
  ASSERT_EQ(host.fakeShell->remoteMessages.size(), 1u);
  // The message ends in a zero byte, so the length is given: 12 + 1 + 4 characters and the zero
  // make 18. Without it std::string would stop before the zero.
  EXPECT_EQ(host.fakeShell->remoteMessages[0], std::string("enterSession=1002\0", 18));

  // A case that this computer lacks is told and stays listed.
  host.fakeShell->inSession = false;
  // The entered session left the list, so the missing case moved from row 2 to row 1.
  list->setCurrentRow(1);
  host.scripted.answers = {QMessageBox::Yes};
  choice.enterSession();
  EXPECT_EQ(list->count(), 2);
  EXPECT_THAT(host.scripted.text(), testing::HasSubstr("could not be found on the local computer"));

  list->setCurrentRow(1);
  choice.rejectSession();
  EXPECT_EQ(host.fakeShell->remoteMessages.back(), std::string("rejectSession=1002\0", 19));
  // What remains is the host's own open case. Entering it brings the count to two, so neither the
  // missing case nor the rejection took part.
  list->setCurrentRow(0);
  choice.enterSession();
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(host.participations, 2);
  EXPECT_FALSE(choice.findChild<QPushButton*>("enterSession")->isEnabled());
}

}  // namespace
