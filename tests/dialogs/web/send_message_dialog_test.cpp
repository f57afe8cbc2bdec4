/*
 * Clicks through the send-message dialog against a fake shell and scripted prompts, then checks
 * what arrived at the shell and what the dialog still shows. The fixture holds the partners, the
 * case values and a save counter, and open() hands them to a dialog that it shows at once. A test
 * that needs other partners or a refusing shell sets this up before open().
 */
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "comm/phi_data_control.h"
#include "dialogs/web/send_message_dialog.h"
#include "tests/support/fake_shell.h"
#include "tests/support/scripted_prompts.h"

namespace {

class SendMessageDialog : public testing::Test {
 protected:
  SendMessageDialog() {
    // Zed stands before Amy and the third name is only blanks, so the list's own order and the
    // entry it drops both show: three partners here give two rows, Amy first.
    shell.partners = {{"7", "canView", "true", "Zed Partner"},
                      {"8", "canEdit", "true", "Amy Partner"},
                      {"9", "canEdit", "true", "   "}};
  }

  std::unique_ptr<DlgSendMessage> open(const zarn::CPHIDataControl* phi = nullptr) {
    // The save callback captures the fixture and the dialog gets a pointer to its shell, so the
    // dialog must be gone before the fixture is; a local unique_ptr in the test body sees to that.
    auto dialog =
        std::make_unique<DlgSendMessage>(phi, values, &shell, prompts, [this] { ++saves; });
    // isVisible() is false for the children of a window that was never shown, so without this the
    // checks for hidden widgets would prove nothing.
    dialog->show();
    return dialog;
  }

  static QListWidget& list(QDialog& dialog) {
    return *dialog.findChild<QListWidget*>("listWidget");
  }
  static QPushButton& send(QDialog& dialog) { return *dialog.findChild<QPushButton*>("okButton"); }
  static QTextEdit& message(QDialog& dialog) { return *dialog.findChild<QTextEdit*>("textEdit"); }

  /// Clicks an item as the user does, with Ctrl for a further one.
  static void click(QListWidget& list, int row, Qt::KeyboardModifiers modifiers = {}) {
    // visualItemRect counts in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers,
                      list.visualItemRect(list.item(row)).center());
  }

  MessageCase values{
      .userId = "1001", .caseId = "100004", .systemId = "ID: 42", .alias = "Doe, J."};
  FakeShell shell;
  ScriptedPrompts prompts;
  int saves = 0;
};

TEST_F(SendMessageDialog, TheCaseIsNamedByOwnerSystemJawAndPatient) {
  MessageCase lower = values;
  lower.jaw = 1;
  lower.owner = "Dr. Who";
  MessageCase travex = values;
  travex.travexEdition = true;
  // The alias fills the patient line until a patient ID is set: the same case first reads Doe, J.
  // and then P-17.
  MessageCase travexWithId = travex;
  travexWithId.patientId = "P-17";
  const std::pair<MessageCase, const char*> cases[] = {
      {values, "Owner: unknown\nSystem ID: 42\nJaw Type: Upper jaw\nPatient: Doe, J."},
      {lower, "Owner: Dr. Who\nSystem ID: 42\nJaw Type: Lower jaw\nPatient: Doe, J."},
      {travex, "Owner: unknown\nSystem ID: 42\nJaw Type: Upper jaw\nPatient ID: Doe, J."},
      {travexWithId, "Owner: unknown\nSystem ID: 42\nJaw Type: Upper jaw\nPatient ID: P-17"},
  };
  for (const auto& [of, text] : cases) EXPECT_EQ(messageCaseInfo(of), text);
}

TEST_F(SendMessageDialog, GoesToTheChosenPartnersInTheListsOrderWithTheCaseShown) {
  auto dialog = open();
  QListWidget& partners = list(*dialog);
  ASSERT_EQ(partners.count(), 2) << "a partner without a name is left out";
  EXPECT_EQ(partners.item(0)->text(), "Amy Partner");
  EXPECT_FALSE(send(*dialog).isEnabled());
  click(partners, 1);
  click(partners, 0, Qt::ControlModifier);
  EXPECT_TRUE(send(*dialog).isEnabled());
  QStringList expected;
  // Read back from the list and not from the clicks, which went to row 1 and then to row 0.
  for (const QListWidgetItem* item : partners.selectedItems())
    expected << item->data(Qt::UserRole).toString();

  // An empty message is refused; a blank is a message.
  prompts.answers = {QMessageBox::Yes};
  QTest::mouseClick(&send(*dialog), Qt::LeftButton);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Please enter your comment!");
  EXPECT_EQ(prompts.shown[0].buttons, QMessageBox::Yes);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(shell.notifications.empty());

  message(*dialog).setPlainText(" ");
  QTest::mouseClick(&send(*dialog), Qt::LeftButton);
  ASSERT_EQ(shell.notifications.size(), 1u);
  EXPECT_EQ(shell.notifications[0].recipients, expected);
  // Two empty lists would be equal as well, so the count is checked on its own.
  EXPECT_EQ(expected.size(), 2);
  EXPECT_EQ(shell.notifications[0].caseInfo, messageCaseInfo(values));
  EXPECT_EQ(shell.notifications[0].message, " ");
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(dialog->isVisible());
  // Sending ends with the same result as Cancel, so the result does not tell a caller whether a
  // message went out.
  EXPECT_EQ(dialog->result(), 0);
}

TEST_F(SendMessageDialog, AMessageThatTheShellRefusesStaysWithItsText) {
  shell.acceptsNotifications = false;
  auto dialog = open();
  click(list(*dialog), 0);
  message(*dialog).setPlainText("Please check 36.");
  QTest::mouseClick(&send(*dialog), Qt::LeftButton);
  // The fake records a notification even when it refuses it, so one entry means that the attempt
  // was made.
  ASSERT_EQ(shell.notifications.size(), 1u);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(message(*dialog).toPlainText(), "Please check 36.");
  EXPECT_THAT(prompts.text(), testing::HasSubstr("not sent"));
  EXPECT_TRUE(send(*dialog).isEnabled()) << "to try again";
}

TEST_F(SendMessageDialog, WithoutPartnersItSaysWhyAndOffersOnlyCancel) {
  shell.partners.clear();
  auto dialog = open();
  ASSERT_EQ(list(*dialog).count(), 1);
  EXPECT_THAT(list(*dialog).item(0)->text().toStdString(),
              testing::StartsWith("The list of shared people is empty"));
  EXPECT_FALSE(send(*dialog).isVisible());
  EXPECT_FALSE(message(*dialog).isVisible());
  dialog->findChild<QPushButton*>("cancelButton")->click();
  EXPECT_EQ(dialog->result(), 0);
}

TEST_F(SendMessageDialog, TheProtectionBoxMustBeTickedBeforeSending) {
  zarn::CPHIDataControl phi;
  phi.notificationCheckBox = true;
  phi.notificationShortText = "I confirm that the message holds no patient data.";
  auto dialog = open(&phi);
  auto* confirmation = dialog->findChild<QCheckBox*>();
  ASSERT_NE(confirmation, nullptr);
  click(list(*dialog), 0);
  EXPECT_FALSE(send(*dialog).isEnabled());
  confirmation->setChecked(true);
  EXPECT_TRUE(send(*dialog).isEnabled());
  confirmation->setChecked(false);
  EXPECT_FALSE(send(*dialog).isEnabled());

  // The flag stays true here: with no text to confirm, no box is made.
  phi.notificationShortText.clear();
  auto plain = open(&phi);
  EXPECT_EQ(plain->findChild<QCheckBox*>(), nullptr);
}

}  // namespace
