/*
 * Drives the case dialogs and the number prompt through their child widgets, found by object name
 * or type, and checks what comes out. A dialog under test answers in up to four ways: its result
 * code, the form it filled in, the commands it sent to a sink, and the text it put to
 * ScriptedPrompts. Most dialogs here are not shown, so the checks read state that exists without a
 * window. The number prompt blocks in a modal loop and is answered from a timer set beforehand.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include "dialogs/case/comment_dialogs.h"
#include "dialogs/case/create_case_dialog.h"
#include "dialogs/case/new_save_dialog.h"
#include "dialogs/case/version_select_dialog.h"
#include "dialogs/input_dialogs.h"
#include "support/commands/command_sink.h"
#include "tests/support/scripted_prompts.h"

namespace {

using testing::HasSubstr;

// The name must belong to a button of the dialog, since the search result is used unchecked. A
// disabled button ignores the click, while a hidden one still takes it.
void click(const QDialog& dialog, const char* name) {
  dialog.findChild<QAbstractButton*>(name)->click();
}

// The creation time is fixed because it goes into the case name: 31 January 2024, 9:30 becomes
// 20240131-0930. No jaw is set here, so a test that needs one presets or clicks it.
NewCaseForm johnDoe() {
  return {.offersTransfer = true,
          .creationTime = QDateTime({2024, 1, 31}, {9, 30}),
          .namePrefix = "From: Lab",
          .patientName = "Doe",
          .firstName = "John"};
}

TEST(CreateCaseDialog, NeedsAJawAndNamesTheCase) {
  ScriptedPrompts prompts;
  QDlgPlanningSettings_Big dialog(johnDoe(), prompts);
  click(dialog, "pushButton_createOrderState1");
  EXPECT_THAT(prompts.text(), HasSubstr("select one jaw type"));
  // A dialog that was not yet closed also has the result Rejected, so this shows that the click
  // did not accept it, not that it was closed.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  click(dialog, "lowerJawRadioButton");
  click(dialog, "xOneDrillDeviceRadioButton");
  click(dialog, "autoShareCaseCheckBox");
  // Accepting directly, instead of through pushButton_createOrderState1, creates the case without
  // an order, hence orderRequested is false below.
  dialog.accept();
  const NewCaseForm& form = dialog.form();
  // JDO is the J of John and the DO of Doe, and LJ stands for the lower jaw, which the form holds
  // as 1.
  EXPECT_EQ(form.publicName, "From: Lab, ID: JDO-20240131-0930, LJ");
  EXPECT_EQ(form.jaw, 1);
  EXPECT_EQ(form.processType, 0);
  EXPECT_EQ(form.patientId, "");
  EXPECT_TRUE(form.autoUpload && form.autoShare && !form.orderRequested);
}

TEST(CreateCaseDialog, ShowsThePatientIdItIsGivenAndTakesItsChange) {
  NewCaseForm presets = johnDoe();
  presets.patientId = "4711-08";
  ScriptedPrompts prompts;
  QDlgPlanningSettings_Big dialog(presets, prompts);
  auto* field = dialog.findChild<QLineEdit*>("patientIDLineEdit");
  ASSERT_TRUE(field);
  // The dialog is not shown, so isVisible() would be false for each child; isVisibleTo() tells
  // whether the field would appear with the dialog.
  EXPECT_TRUE(field->isVisibleTo(&dialog));
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(field->text(), "4711-08");
  field->setText("4711-09");
  click(dialog, "lowerJawRadioButton");
  dialog.accept();
  EXPECT_EQ(dialog.form().patientId, "4711-09");
}

TEST(CreateCaseDialog, OffersNoTransferWithoutAServerToTakeIt) {
  NewCaseForm presets = johnDoe();
  presets.offersTransfer = false;
  ScriptedPrompts prompts;
  QDlgPlanningSettings_Big dialog(presets, prompts);
  EXPECT_TRUE(dialog.findChild<QGroupBox*>("transferToServerGroupBox")->isHidden());
  // An order alone brings the group back, but without the boxes for sharing and uploading, as
  // transfer is still not offered.
  presets.offersOrder = true;
  QDlgPlanningSettings_Big ordering(presets, prompts);
  EXPECT_FALSE(ordering.findChild<QGroupBox*>("transferToServerGroupBox")->isHidden());
  EXPECT_TRUE(ordering.findChild<QCheckBox*>("autoShareCaseCheckBox")->isHidden());
  EXPECT_TRUE(ordering.findChild<QCheckBox*>("autoUploadCaseCheckBox")->isHidden());
}

TEST(CreateCaseDialog, AProcessWithoutAButtonMustBeChosen) {
  NewCaseForm presets = johnDoe();
  // No radio button stands for process 3, so none is checked at the start. The jaw is preset so
  // that the missing process is what stops the dialog.
  presets.processType = 3;
  presets.jaw = 0;
  ScriptedPrompts prompts;
  QDlgPlanningSettings_Big dialog(presets, prompts);
  dialog.accept();
  EXPECT_THAT(prompts.text(), HasSubstr("select one option in the section"));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  click(dialog, "extractSurfaceRadioButton");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.form().processType, 5);
}

TEST(CreateCaseDialog, TravexMakesThePatientsIdFromARequiredBirthday) {
  NewCaseForm presets = johnDoe();
  presets.edition = Edition(2);
  presets.phiOptions.add3LetterInitials = false;
  presets.jaw = 0;
  ScriptedPrompts prompts;
  QDlgPlanningSettings_Big dialog(presets, prompts);
  // The jaw is preset but the birthday is not, so this attempt ends at the prompt about required
  // fields.
  dialog.accept();
  EXPECT_THAT(prompts.text(), HasSubstr("required fields"));

  dialog.findChild<QDateEdit*>("birthdayDateEdit")->setDate({1961, 3, 7});
  click(dialog, "pushButton_createOrderState1");
  // The id is the initials J and D followed by the birthday as day, month and year: 7 March 1961
  // gives 07031961. The case name below goes without initials because add3LetterInitials is off.
  EXPECT_EQ(dialog.form().patientId, "JD07031961");
  EXPECT_EQ(dialog.form().birthday, "07/03/1961");
  EXPECT_EQ(dialog.form().publicName, "From: Lab, ID: 20240131-0930, UJ");
  EXPECT_TRUE(dialog.form().orderRequested && dialog.form().autoShare);
}

// A name as the road from a series brings it: a family name with a given name of two words is
// split at its first blank.
TEST(CreateCaseDialog, ShowsARealisticNameWhole) {
  for (const auto& [patientName, firstName] :
       {std::pair{"Wolfeschlegel-Oberhausen-Bergerdorff^Maximiliane", "Alexandra"},
        std::pair{"Phantom", "Zo\u00eb"}}) {
    NewCaseForm presets = johnDoe();
    presets.patientName = QString::fromUtf8(patientName);
    presets.firstName = QString::fromUtf8(firstName);
    presets.patientId = "PAT-2024-000123456";
    presets.jaw = 1;
    ScriptedPrompts prompts;
    QDlgPlanningSettings_Big dialog(presets, prompts);
    // Without showing the dialog each field would count as invisible, the loop would skip them
    // all, and the test would pass without measuring anything. Processing events lets the layout
    // settle first.
    dialog.show();
    QApplication::processEvents();
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
      if (!field->isVisible() || field->text().isEmpty()) continue;
      SCOPED_TRACE(field->objectName().toStdString());
      // The line edit's own way to fill this option is protected, so it is built by hand.
      // initFrom() does not set the frame's width, which the style needs to work out the room left
      // for text.
      QStyleOptionFrame frame;
      frame.initFrom(field);
      frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
      const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
      // The line edit keeps two pixels free on either side.
      EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()) + 4, text.width());
    }
  }
}

// Keeps the command and its state in the order sent, and reports each command as done.
struct SentCommands : ICommandSink {
  bool runGuiCommand(oxaGuiCommand, int, const ON_UUID&, oxaGuiCommand) override { return true; }
  bool executeCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand, bool,
                      const QString&) override {
    sent.emplace_back(command, state);
    return true;
  }
  std::vector<std::pair<oxaGuiCommand, int>> sent;
};

TEST(VersionSelectDialog, ADeletedVersionIsListedOnlyOnRequestAndCannotBeActivated) {
  SentCommands commands;
  ScriptedPrompts prompts;
  QDlgVersionSelect dialog(commands, prompts);
  dialog.fillVersionTable({{.index = 1, .current = true},
                           {.index = 2, .parent = 1, .deleted = true, .mayChange = true}},
                          true);
  auto* table = dialog.findChild<QTableWidget*>();
  auto* showDeleted = dialog.findChild<QCheckBox*>("checkBoxShowDeleted");
  EXPECT_EQ(table->rowCount(), 1);
  EXPECT_TRUE(showDeleted->isHidden());

  // The box is hidden but enabled, so a click from code still toggles it and the table is filled
  // again with the deleted version.
  showDeleted->click();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, 6)->text(), "no, deleted");
  table->setCurrentCell(1, 0);
  EXPECT_EQ(dialog.findChild<QPushButton*>("deleteLayer")->text(), "Undelete");
  click(dialog, "SelectVersion");
  EXPECT_THAT(prompts.text(), HasSubstr("You can not switch to a deleted or hidden version."));
  EXPECT_TRUE(commands.sent.empty());

  table->setCurrentCell(0, 0);
  click(dialog, "SelectVersion");
  // The state sent is the version's index, 1, not its row, 0.
  EXPECT_EQ(commands.sent, (std::vector{std::pair(oxaGuiCommand::ActivateLayer, 1)}));
}

TEST(NewSaveDialog, AnswersWithItsButton) {
  for (const auto button :
       {QDialogButtonBox::Save, QDialogButtonBox::Discard, QDialogButtonBox::Open}) {
    // The Open button is looked for only in the dialog built with false, Save and Discard only in
    // one built with true. The result is the button's own value, not Accepted or Rejected.
    CDlgHandleNewSave dialog("Lab", "today", button != QDialogButtonBox::Open);
    dialog.findChild<QDialogButtonBox*>()->button(button)->click();
    EXPECT_EQ(dialog.result(), button);
  }
}

TEST(CommentDialog, InsistsOnAReason) {
  ScriptedPrompts prompts;
  DlgComment dialog(prompts);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.findChild<QTextEdit*>()->setPlainText("Done");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Only the empty comment prompted; the second accept added nothing.
  EXPECT_EQ(prompts.shown.size(), 1u);
}

// Reading stops at the first character that cannot continue a number, and the fraction is cut
// towards zero: "2e1x" is read as 2e1, so 20, and "-3.9" gives -3. With no number, or when
// cancelled, the value stays as it was.
TEST(InputDialogs, ANumberIsTheWholePartThatTheEntryBeginsWith) {
  const struct {
    const char* entry;
    bool confirmed;
    std::optional<int> number;
  } cases[] = {{"  42", true, 42}, {"-3.9", true, -3}, {"2e1x", true, 20},
               {"3,5", true, 3},   {"abc", true, {}},  {"5", false, {}}};
  for (const auto& typed : cases) {
    // Must be set before getNumber(), which blocks until the dialog closes; the timer fires inside
    // its loop. For the same reason the case can be captured by reference.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      dialog->findChild<QLineEdit*>()->setText(typed.entry);
      dialog->done(typed.confirmed);
    });
    // No entry yields 11, so finding it afterwards proves that the value was left alone.
    int value = 11;
    EXPECT_EQ(InputDialogs::getNumber("How many?", value), typed.number.has_value());
    EXPECT_EQ(value, typed.number.value_or(11)) << typed.entry;
  }
}

}  // namespace
