/*
 * Checks the case settings dialog, the about dialog and the information dialog by driving real
 * widgets. The settings tests set FakeCase::state, let DlgSettings read it in its constructor or
 * in updateFromDocument, and compare the widgets with the commands and values the fake recorded.
 * Building the dialog can send commands by itself, so tests of later actions clear FakeCase::sent
 * first. The other two dialogs need no host: their labels are looked up by object name and
 * compared with texts built from the linked libraries or set by the test.
 */
#include <gmock/gmock.h>
#include <itkConfigure.h>
#include <vtkVersion.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QTranslator>

#include "dialogs/case/about_dialog.h"
#include "dialogs/case/case_settings_dialog.h"
#include "dialogs/case/case_settings_form.h"
#include "dialogs/information_dialog.h"
#include "support/settings/version.h"
#include "tests/support/scripted_prompts.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using enum oxaGuiCommand;

/// An open case whose state the test sets, recording what the dialog sends.
struct FakeCase final : ICaseSettingsHost {
  FakeCase() {
    state.processNames = {"Brick",  "Model",      "Compare",  "Prostho",
                          "Design", "Extraction", "Surfaces", "Editor"};
    // Process numbers index processNames, so the processes offered here are Brick, Model and
    // Extraction.
    state.offeredProcesses = {0, 1, 5};
  }

  CaseSettingsState caseSettings() const override { return state; }
  void setCaseText(const QString& key, const QString& value) override { texts[key] = value; }
  void setCaseInt(const QString& key, int value) override { numbers[key] = value; }
  bool hasCommand(oxaGuiCommand id) const override { return !lacking.contains(id); }
  Qt::KeyboardModifiers lastKeyModifiers() const override { return modifiers; }
  UserPrompts& prompts() const override { return scripted; }
  // The parameter hides the member of the same name, so the state recorded is the one sent with
  // the command. This and executeCommand append to one list, which keeps the order of commands
  // whichever way they take.
  bool runGuiCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand) override {
    sent.emplace_back(command, state);
    return true;
  }
  bool executeCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand, bool,
                      const QString&) override {
    sent.emplace_back(command, state);
    return true;
  }

  CaseSettingsState state;
  std::set<oxaGuiCommand> lacking;
  Qt::KeyboardModifiers modifiers;
  mutable ScriptedPrompts scripted;
  std::vector<std::pair<oxaGuiCommand, int>> sent;
  std::map<QString, QString> texts;
  std::map<QString, int> numbers;
};

TEST(CaseSettingsDialog, APlannedDateThatHasPassedIsShownAsStoredAndNeverWrittenBack) {
  FakeCase open;
  open.state.surgeryDate = "01.02.2020 10:30";
  DlgSettings dialog(open);
  dialog.updateFromDocument();
  QDateTimeEdit& surgery = *dialog.form().dateTimeEdit_Surgery;
  EXPECT_EQ(surgery.dateTime(), QDateTime({2020, 2, 1}, {10, 30}));
  // Filling the field changes its value, but that must not be taken for a user's choice and
  // stored.
  EXPECT_TRUE(open.texts.empty());

  // What the user picks is stored, and nothing earlier than the stored date can be picked.
  const QDateTime later = QDateTime::currentDateTime().addDays(3);
  surgery.setDateTime(later);
  EXPECT_EQ(open.texts["DateOfSurgery"], later.toString("dd.MM.yyyy HH:mm"));
  // The edit clamps to its minimum, here the stored date, so 1 January 2019 becomes 1 February
  // 2020.
  surgery.setDateTime(QDateTime({2019, 1, 1}, {8, 0}));
  EXPECT_EQ(surgery.dateTime(), QDateTime({2020, 2, 1}, {10, 30}));
}

TEST(CaseSettingsDialog, AnotherUsersPatientIsHiddenButItsIdentificationIsNot) {
  FakeCase open;
  open.state.firstName = "Doe";
  open.state.secondName = "John";
  open.state.birthday = "1.1.1970";
  open.state.patientId = "P-17";
  DlgSettings dialog(open);
  const Ui::DlgSettingsClass& form = dialog.form();
  for (const bool hidden : {false, true}) {
    open.state.patientHidden = hidden;
    dialog.updateFromDocument();
    EXPECT_EQ(form.lineEdit_PatientName->text(), hidden ? "****" : "Doe, John");
    EXPECT_EQ(form.lineEdit_Birthday->text(), hidden ? "****" : "1.1.1970");
    EXPECT_EQ(form.lineEdit_OwnersID->text(), "P-17");
  }
  open.state.patientHidden = false;
  open.state.secondName = "";
  dialog.updateFromDocument();
  EXPECT_EQ(form.lineEdit_PatientName->text(), "Doe");
  // The prefix "ID: " is removed wherever it occurs and as often as it occurs, but only in
  // capitals. The first entry names its type because a braced list alone gives the loop nothing to
  // deduce from.
  for (const auto& [stored, shown] : {std::pair{"ID: 123", "123"},
                                      {"ID: ID: 5", "5"},
                                      {"id: 7", "id: 7"},
                                      {"Lab ID: 9", "Lab 9"}}) {
    open.state.systemId = stored;
    dialog.updateFromDocument();
    EXPECT_EQ(form.lineEdit_SystemID->text(), shown) << stored;
  }
}

// Beside its title bar on a screen 768 pixels high, the dialog shows all of itself unscrolled.
TEST(CaseSettingsDialog, FitsAScreen768PixelsHighWithItsTitleBar) {
  FakeCase open;
  DlgSettings dialog(open);
  dialog.updateFromDocument();
  // The title bar gets 40 of the 768 pixels, which leaves 728 for the dialog.
  dialog.resize(dialog.sizeHint().width(), 768 - 40);
  dialog.show();
  // The scroll bars get their ranges once the layout is done, which takes a round of events.
  QCoreApplication::processEvents();
  const QScrollArea& scroll = *dialog.form().scrollArea;
  EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(dialog.height(), 768 - 40);
}

// Opened as high as its page asks, as the window opens it, the dialog leaves no blank below its
// settings, nor a group below its own: a row whose every widget the process hides takes no room.
TEST(CaseSettingsDialog, OpensWithNoBlankBelowItsSettings) {
  FakeCase open;
  for (const int processType : {0, 1, 5}) {
    SCOPED_TRACE(processType);
    open.state.processType = processType;
    DlgSettings dialog(open);
    dialog.updateFromDocument();
    // The size hint depends on which widgets are hidden, so it is taken once the dialog has read
    // the case.
    dialog.resize(dialog.sizeHint());
    dialog.show();
    QCoreApplication::processEvents();
    const auto lowestShown = [](const QWidget& parent) {
      int lowest = 0;
      for (const QWidget* child :
           parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // QRect::bottom is the last row inside, so one is added: a child at y 10 and 20 high has
        // bottom 29 and ends at 30. A hidden child keeps a geometry but takes no room.
        if (child->isVisible()) lowest = std::max(lowest, child->geometry().bottom() + 1);
      }
      return lowest;
    };
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
      if (!group->isVisible()) continue;
      const QLayout& inside = *group->layout();
      // The layout's rectangle includes its margins, so the gap under the lowest widget may be the
      // bottom margin and no more. With an edge at 200 and a margin of 9, that widget must reach
      // at least 191.
      EXPECT_LE(inside.geometry().bottom() + 1 - lowestShown(*group),
                inside.contentsMargins().bottom())
          << group->title().toStdString();
    }
    const QWidget& page = *dialog.form().scrollArea->widget();
    EXPECT_EQ(page.height(), lowestShown(page));
  }
}

// The constructor alone selects the process, so whatever was sent comes from it. Process 4 has a
// name but is not offered, so the list shows nothing and no command changes the case.
TEST(CaseSettingsDialog, TheProcessListSelectsTheCasesProcessOrNone) {
  const struct {
    int process;
    QString current;
    std::vector<std::pair<oxaGuiCommand, int>> sent;
  } cases[] = {
      {5, "Extraction", {{SetProcessSurfaceExtraction, 2}}},
      {4, "", {}},
      {0, "Brick", {}},
  };
  for (const auto& [process, current, sent] : cases) {
    FakeCase open;
    open.state.processType = process;
    DlgSettings dialog(open);
    QComboBox& list = *dialog.form().pComboBox_Processes;
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.currentText(), current) << process;
    EXPECT_EQ(open.sent, sent) << process;
  }
}

TEST(CaseSettingsDialog, ViewingOnlyFixesTheProcessAndHidesTheAutosave) {
  FakeCase open;
  open.state.openMode = 0;
  open.state.processType = 5;
  DlgSettings dialog(open);
  // isVisible is false for every child of a window that was not shown, so without this the check
  // of the autosave box would prove nothing.
  dialog.show();
  dialog.updateFromDocument();
  const Ui::DlgSettingsClass& form = dialog.form();
  EXPECT_FALSE(form.checkBox_AutoSave->isVisible());
  EXPECT_FALSE(form.dateTimeEdit_Surgery->isEnabled());
  EXPECT_FALSE(form.pComboBox_Processes->isEnabled());
  // The case has process 5, Extraction, but viewing falls back to process 1. Only the last command
  // is compared, since building the dialog may have sent others.
  EXPECT_EQ(form.pComboBox_Processes->currentText(), "Model");
  EXPECT_EQ(open.sent.back(), std::pair(SetProcessImplantPlanningWithoutBrick, 2));
}

TEST(CaseSettingsDialog, ClicksSendTheirCommandsAndARefreshSendsNone) {
  FakeCase open;
  open.lacking = {SafetyPinMaxNum};
  open.state.maxSafetyPins = 6;
  DlgSettings dialog(open);
  dialog.show();
  const Ui::DlgSettingsClass& form = dialog.form();
  // Drops what building the dialog sent, so that the refresh is judged alone.
  open.sent.clear();
  dialog.updateFromDocument();
  EXPECT_TRUE(open.sent.empty());
  // Without its command the box is hidden, yet it keeps its range and still sends a value set by
  // code, as the last step shows.
  EXPECT_FALSE(form.safetySpinBox->isVisible());
  EXPECT_EQ(form.safetySpinBox->minimum(), 2);
  EXPECT_EQ(form.safetySpinBox->maximum(), 20);

  form.checkBoxGreenSlice->click();
  form.checkBoxActuSlices->click();
  form.checkBox_ShowSTL->click();
  form.checkBoxTooltips->click();
  form.radioButton_AM->click();
  form.safetySpinBox->setValue(9);
  // ElementsAre also fixes the order, which is that of the clicks. checkBoxActuSlices sends 1
  // where the other buttons send 2, and the spin box sends its value.
  EXPECT_THAT(open.sent, ElementsAre(Pair(ShowAxialPlane, 2), Pair(PerformanceUpdatePlanes, 1),
                                     Pair(ShowSTLInPanoramaView, 2), Pair(ShowToolTips, 2),
                                     Pair(DentalNotationScheme, 2), Pair(SafetyPinMaxNum, 9)));
  EXPECT_EQ(open.numbers["ShowToolTips"], 1);
}

TEST(CaseSettingsDialog, CtrlMakesThickSliceLinesExtraThick) {
  const struct {
    Qt::KeyboardModifiers modifiers;
    bool checked;
    int sent;
  } cases[] = {
      {Qt::ControlModifier, true, 4}, {Qt::NoModifier, true, 2}, {Qt::ControlModifier, false, 0}};
  for (const auto& [modifiers, checked, sent] : cases) {
    FakeCase open;
    DlgSettings dialog(open);
    // Starts from the opposite state so that the second call is a change. What this one sends is
    // cleared below, and the modifiers are set only after it.
    dialog.setThickSliceLines(!checked);
    open.modifiers = modifiers;
    open.sent.clear();
    dialog.setThickSliceLines(checked);
    EXPECT_THAT(open.sent, ElementsAre(Pair(setThicknessSliceLines, sent)));
    EXPECT_EQ(dialog.isThickSliceLines(), checked);
  }
}

TEST(CaseSettingsDialog, ViewRotationDuringTheOcclusionStepIsSentAndExplained) {
  FakeCase open;
  open.state.occlusionStepOpen = true;
  DlgSettings dialog(open);
  open.sent.clear();
  dialog.clickEnableViewRotation(true);
  EXPECT_THAT(open.sent, ElementsAre(Pair(EnableViewRotation, 2)));
  EXPECT_THAT(open.scripted.text(), HasSubstr("can not be rotateted"));
}

TEST(AboutDialog, TellsTheEditionsTitleTheDeviceAndTheLinkedLibrariesWithoutMarks) {
  for (const bool haldo : {false, true}) {
    AboutDialog about(haldo);
    about.setVersionText(linkedLibraryVersions({}));
    const auto text = [&](const char* name) { return about.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("titleLabel"), haldo ? "<b>Haldo Dental Planning System</b>"
                                        : "<b>Tarvelune Dental Planning System</b>");
    EXPECT_EQ(about.windowTitle(), "Help / About");
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(about.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(text("GTINLabel"), "00000000000000");
    EXPECT_EQ(text("libVersionlabel"), QString("VTK:%1, ITK:%2\nDB: no DB found\nNurbsLib:%3")
                                           .arg(VTK_VERSION,
                                                QString("%1.%2.%3")
                                                    .arg(ITK_VERSION_MAJOR)
                                                    .arg(ITK_VERSION_MINOR)
                                                    .arg(ITK_VERSION_PATCH),
                                                getVersionString().c_str()));
    EXPECT_EQ(text("udiInfoLabel"),
              QString("<table cellpadding='20px'><tr><td>(01) 00000000000000</td></tr><tr><td>(10) "
                      "Version %1</td></tr><tr><td>(11) %2</td></tr></table>")
                  .arg(getVersionString().c_str(), getBuildDate().toString("yyMMdd")));
    EXPECT_EQ(text("dateCreatedLabel"), getBuildDate().toString("yyyy-MM-dd"));
    // An invalid date turns into an empty text on both sides of the comparisons above, which would
    // then pass.
    EXPECT_TRUE(getBuildDate().isValid());
    EXPECT_EQ(about.findChild<QLabel*>("mdLabel"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("ceLabel"), nullptr);
    EXPECT_FALSE(about.findChild<QLabel*>("cautionLabel")->pixmap(Qt::ReturnByValue).isNull());
  }
}

TEST(AboutDialog, NamesTheCataloguesVersionAfterOnePrefix) {
  AboutDialog about(false);
  for (const auto& [version, shown] :
       {std::pair{"DB: No Version Info", "DB: No Version Info"},
        {"2.3 from: 1970-01-01 00:00:00 UTC", "DB: 2.3 from: 1970-01-01 00:00:00 UTC"}}) {
    about.setVersionText(linkedLibraryVersions(version));
    const QStringList lines = about.findChild<QLabel*>("libVersionlabel")->text().split('\n');
    // The catalogue has the second line; value gives an empty string if that line is missing, so
    // the test fails instead of stopping.
    EXPECT_EQ(lines.value(1), shown);
  }
}

/// Puts "~" before every text of the dialog's context.
struct MarkingTranslator : QTranslator {
  // A null string tells Qt that this translator has no entry, so texts of other contexts stay
  // unmarked.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QString(context) == "InformationDialog" ? "~" + QString::fromUtf8(source) : QString();
  }
  // A translator with no file loaded counts as empty, and Qt announces no change of language for
  // an empty one.
  bool isEmpty() const override { return false; }
};

TEST(InformationDialog, YesAloneApprovesAndAChangeOfLanguageTranslatesWhatItKept) {
  InformationDialog dialog;
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  const auto answer = [&](QDialogButtonBox::StandardButton button) {
    // exec blocks until the dialog closes, so the answer is queued first and runs inside its event
    // loop. The captured button is still alive then, because exec returns before this function
    // does.
    QTimer::singleShot(0, [&] {
      if (button == QDialogButtonBox::NoButton) {
        dialog.close();
      } else {
        dialog.findChild<QDialogButtonBox*>()->button(button)->click();
      }
    });
    return dialog.exec();
  };

  dialog.setGeneralText("Not all implants");
  dialog.setAdditionalTitle("Implants");
  dialog.setAdditionalText("36 : Maker A");
  dialog.hideSubInfo();
  dialog.setQuestionText("Approve?");
  EXPECT_EQ(answer(QDialogButtonBox::Yes), QDialog::Accepted);
  EXPECT_EQ(answer(QDialogButtonBox::No), QDialog::Rejected);
  EXPECT_EQ(answer(QDialogButtonBox::NoButton), QDialog::Rejected);

  MarkingTranslator marking;
  QCoreApplication::installTranslator(&marking);
  // The change reaches the widgets by posted events; the second turn delivers what the first may
  // have posted.
  for (int turn = 0; turn < 2; ++turn) QCoreApplication::processEvents();
  const auto text = [&](const char* name) { return dialog.findChild<QLabel*>(name)->text(); };
  EXPECT_EQ(text("generalTextLabel"), "~Not all implants");
  EXPECT_EQ(text("questionLabel"), "~Approve?");
  EXPECT_EQ(text("additionalTextLabel"), "");
  EXPECT_EQ(dialog.findChild<QGroupBox*>("additionalGroupBox")->title(), "~Implants");
  // An empty text must stay empty: passed to the translator it would come back as "~".
  EXPECT_EQ(dialog.findChild<QGroupBox*>("subInfoGroupBox")->title(), "");
  EXPECT_TRUE(dialog.findChild<QGroupBox*>("subInfoGroupBox")->isHidden());
  EXPECT_EQ(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Yes)->text(), "~Yes");
  QCoreApplication::removeTranslator(&marking);
}

}  // namespace
