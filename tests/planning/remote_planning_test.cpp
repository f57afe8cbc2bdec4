/*
 * Runs requestRemotePlanning against a fake shell and a fake session, from a request that cannot
 * start to a partner who joins, refuses or is given up on. The call blocks while its dialogs are
 * up, so a test arms timers beforehand; they fire inside the dialogs' event loops and play both
 * the user and the partner. The partner's answers are plain flags in the fake session, while the
 * shell records which sessions were requested and ended. Outcomes are read from those records, the
 * prompts and the case's modified flag.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialogs/remote/remote_partner_dialog.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/objects/remote_planning.h"
#include "storage/versions.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/test_files.h"

namespace {

using testing::HasSubstr;

struct FakeSession final : IRemoteSession {
  bool shown = false;
  bool joined = false;
  bool accepted = false;
  bool refused = false;
  bool showSessionWindow() override { return shown = true; }
  // Clears the partner's three answers but leaves `shown`, which tells of the window and not of
  // the partner.
  void resetPartner() override { joined = accepted = refused = false; }
  bool partnerJoined() const override { return joined; }
  bool partnerAccepted() const override { return accepted; }
  bool partnerRefused() const override { return refused; }
};

// Hidden dialogs are passed over, so null means that no wait is on screen, even if a closed dialog
// still exists.
QProgressDialog* shownProgress() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible())
      return progress;
  }
  return nullptr;
}

/// Acts on the partner dialog as soon as it shows.
void whenPartnerDialogShows(const std::function<void(DlgSelectRemotePartner&)>& act) {
  // Each try that finds no partner dialog arms another one 10 ms later, so this must be called
  // before the request that blocks. Another modal dialog on top fails the cast and only delays
  // `act`.
  QTimer::singleShot(10, [act] {
    auto* dialog = dynamic_cast<DlgSelectRemotePartner*>(QApplication::activeModalWidget());
    if (!dialog) return whenPartnerDialogShows(act);
    act(*dialog);
  });
}

void chooseFirstPartnerWhenAsked() {
  whenPartnerDialogShows([](DlgSelectRemotePartner& dialog) {
    // The row is clicked before the dialog is accepted, and there must be one: the shell needs at
    // least one partner.
    dialog.handleClicked(dialog.findChild<QListView*>()->model()->index(0, 0));
    dialog.accept();
  });
}

class RemoteSession : public testing::Test, public test::ViewedDocument {
 protected:
  RemoteSession() {
    showPhantom();
    // The store is set before the cases are made through the shell, and the save then gives each
    // test a stored case to start from.
    shell->store = QString::fromStdString(folder / "cases");
    test::makeCasesThrough(doc, shell);
    EXPECT_TRUE(doc.storage().saveCase(false, false, false)) << prompts.text();
  }

  test::ScratchFolder folder;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  FakeSession remote;
  // The third field says whether the partner is online: "false" for the owner brings the prompt
  // that the owner is not online.
  const std::vector<SharePartner> ann = {{"1002", "canView,canEdit", "true", "Ann"}};
};

TEST_F(RemoteSession, ARequestThatCannotBeMadeSaysWhyAndStartsNothing) {
  // Nobody shares the case.
  EXPECT_TRUE(requestRemotePlanning(doc, remote));
  EXPECT_THAT(prompts.text(), HasSubstr("(1001," + session.getCaseID().toStdString() + ")"));

  // Another user's case, whose owner is not online.
  shell->partners = {{"1001", "canView,canEdit", "false", "Bo"}, ann[0]};
  doc.account().userId = "1003";
  EXPECT_TRUE(requestRemotePlanning(doc, remote));
  EXPECT_THAT(prompts.text(), HasSubstr("The owner of this case is not online."));

  // Every version locked, and the user does not go on.
  doc.account().userId = "1001";
  // Starts at 1: with three versions, 1 and 2 are locked and 0 is left as it is.
  for (int version = 1; version < session.model().versionCount(); ++version)
    setVersionLocked(session.model(), version, true);
  prompts.answers = {QMessageBox::No};
  EXPECT_FALSE(requestRemotePlanning(doc, remote));

  // A session that runs shows its window.
  shell->inSession = true;
  EXPECT_TRUE(requestRemotePlanning(doc, remote));
  EXPECT_TRUE(remote.shown);
  EXPECT_TRUE(shell->sessionRequests.isEmpty());
}

TEST_F(RemoteSession, APartnerWhoAcceptsAndJoinsEndsTheWaitWithTheCaseSavedAndTheSessionOn) {
  shell->partners = ann;
  shell->grantsSessions = true;
  remote.joined = true;           // from a session before: a new request starts afresh
  session.SetModifiedFlag(true);  // the partner opens what is saved
  chooseFirstPartnerWhenAsked();
  QString label;
  QTimer accept;
  QObject::connect(&accept, &QTimer::timeout, [&] {
    QProgressDialog* progress = shownProgress();
    if (!progress) return;
    if (!remote.accepted) {
      // Acceptance and joining take separate ticks, so that the label in between can be read
      // before joining ends the wait.
      remote.accepted = true;
    } else if (progress->labelText().endsWith(" - accepted!")) {
      label = progress->labelText();
      remote.joined = true;
    }
  });
  accept.start(20);
  // False comes back here as it does after an aborted wait, so the result alone does not tell
  // success.
  EXPECT_FALSE(requestRemotePlanning(doc, remote));
  EXPECT_EQ(label, "Wait for Dr. Test to join the session - accepted!");
  EXPECT_EQ(shell->sessionRequests, QStringList{"1002"});
  EXPECT_FALSE(session.isModified());
  EXPECT_EQ(shell->sessionEnds, 0);
  EXPECT_TRUE(shell->inSession);
}

TEST_F(RemoteSession, AbortingTheWaitOrARefusalEndsTheSession) {
  shell->partners = ann;
  shell->grantsSessions = true;
  for (const bool refuses : {false, true}) {
    chooseFirstPartnerWhenAsked();
    // Acts once the wait shows, however long a loaded machine takes to show it.
    QTimer act;
    QObject::connect(&act, &QTimer::timeout, [&] {
      QProgressDialog* progress = shownProgress();
      if (!progress) return;
      // Stopped before acting, so one wait gets one answer.
      act.stop();
      if (refuses) {
        remote.refused = true;
      } else {
        progress->findChild<QPushButton*>()->click();
      }
    });
    act.start(20);
    EXPECT_FALSE(requestRemotePlanning(doc, remote));
    EXPECT_FALSE(shell->inSession);
    EXPECT_FALSE(shownProgress());
  }
  // Both passes share one shell, so its counts add up: one end for the abort and one for the
  // refusal.
  EXPECT_EQ(shell->sessionEnds, 2);
  EXPECT_THAT(prompts.text(), HasSubstr("Your remote partner refused to assist you"));

  // The partner's dialog cancelled: nothing is saved or asked of the shell.
  session.SetModifiedFlag(true);
  whenPartnerDialogShows([](DlgSelectRemotePartner& dialog) { dialog.reject(); });
  EXPECT_TRUE(requestRemotePlanning(doc, remote));
  EXPECT_EQ(shell->sessionRequests.size(), 2);
  EXPECT_TRUE(session.isModified());
}

}  // namespace
