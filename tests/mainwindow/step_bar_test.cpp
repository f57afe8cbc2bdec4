/*
 * Drives the main window's step bar with clicks, commands and session changes, then reads back
 * which step buttons, sub-menu entries and menus are shown, highlighted or done. A test first
 * provides the commands it needs and sets the account, process type, jaw and edit state, lets the
 * window settle, and then acts. Closing a step may ask for its approval, so the answers are queued
 * in the prompts before the click that closes it. The step row, the sub-menu and the bar's notion
 * of the current step have to agree after each change, and much of the checking is about that
 * agreement.
 */
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include "casefile/document/document.h"
#include "controls/click_label.h"
#include "controls/tool_button.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_row.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tests/support/pop_ups.h"
#include "volume/volume_data.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;

class StepBarTest : public WindowTest {
 protected:
  // The three references are bound while the fixture is constructed, so the base class must have
  // made the window by then. The order of the members matters as well: the row and the sub-menu
  // are reached through the bar.
  StepBar& bar = window->stepBar();
  StepRow& row = bar.toolbar().steps();
  processSubmenu& submenu = bar.submenu();

  /// The phantom's CT shown as imported and its case open for editing, with the bar's steps as
  /// they then are.
  void openPhantomForEditing() {
    // Static, so the phantom volume is built once and shared by the tests that open it in the same
    // run.
    static const ImagePointer image = test::imageOf(phantom::makeVolume());
    test::showImported(doc, image);
    // A fresh volume is only looked at until its case is made.
    session.setMode(kEditingMode, false, true);
    // The refresh has to come after the change of mode, since the steps on offer depend on the
    // edit state.
    doc.workflow().refreshToolbarsForStepStates();
    settle();
  }
};

TEST_F(StepBarTest, ShowsTheStepsOfTheOpenCaseThatTheProgramHas) {
  // Set before the commands are provided, so that the template step is already allowed when the
  // bar is first looked at.
  doc.account().settings.cf602Flag = true;
  provide({NerveDetection, StentDesign});
  EXPECT_TRUE(row.isStepButtonVisible(kNerveStep) && row.isStepButtonVisible(kTemplateStep));
  // Implants was not asked for here, so its button is compared with what the router reports
  // instead of with a fixed answer.
  EXPECT_EQ(row.isStepButtonVisible(kImplantsStep), doc.commands().has(Implants));

  doc.account().settings.cf602Flag = false;
  // The setting is a plain field, so a command is run after the change to bring the bar up to
  // date. The nerve step is expected to go too, as it does for the upper jaw in the table of the
  // next test.
  doc.runGuiCommand(SetJawType);
  EXPECT_FALSE(row.isStepButtonVisible(kNerveStep) || row.isStepButtonVisible(kTemplateStep));
}

// The whole road from the case's state to the buttons on the screen; the rules themselves have a
// table of their own.
TEST_F(StepBarTest, VisibleStepsFollowProcessTypeEditStateJawAndTheTemplateSetting) {
  // With this wide set of commands provided, a button missing below is missing because of the
  // case's state and not for want of its command.
  provide({Reference, Occlusion, Segmentation, NerveDetection, Implants, Export, Check, PRWaxup,
           PRCommon, StentDesign, VolumeEdit, PlusButton, VCSurfaces, VCAnalyse, PRTemplate});
  // The steps of a lower jaw planned with a model. The second row copies this set and adds the
  // template step, so a new model step has to be entered here and, without the nerve, in the upper
  // jaw row.
  const std::set<int> model = {kOcclusionStep, kModelStep,    kWaxupStep,
                               kNerveStep,     kImplantsStep, kExportStep};
  const struct {
    const char* name;
    int processType;
    int editState;
    int jaw;
    bool cf602;
    // The full set expected on the bar. The last two process types use bare numbers because the
    // same button stands for another step there: what a number means depends on the process type.
    std::set<int> steps;
  } cases[] = {
      {"model, lower jaw", kPlanningWithModel, kEditingMode, kLowerJaw, false, model},
      {"with the template setting", kPlanningWithModel, kEditingMode, kLowerJaw, true,
       [&] {
         auto steps = model;
         steps.insert(kTemplateStep);
         return steps;
       }()},
      {"upper jaw: no nerve",
       kPlanningWithModel,
       kEditingMode,
       kUpperJaw,
       false,
       {kOcclusionStep, kModelStep, kWaxupStep, kImplantsStep, kExportStep}},
      {"brick",
       kPlanningWithBrick,
       kEditingMode,
       kLowerJaw,
       true,
       {kOcclusionStep, kReferenceStep, kNerveStep, kImplantsStep, kExportStep, kCheckStep}},
      {"locked version",
       kPlanningWithModel,
       kReadOnlyMode,
       kLowerJaw,
       true,
       {kExportStep, kTemplateStep}},
      {"no case yet", kPlanningWithBrick, kViewingMode, kLowerJaw, true, {kExportStep}},
      {"volume compare", kVolumeCompare, kEditingMode, kLowerJaw, true, {1}},
      {"prosthodontics", kProsthodontics, kEditingMode, kUpperJaw, true, {1, 2, 3}},
  };
  // The rows run one after another in the same window, so each sets all four inputs; one left out
  // would carry over from the row before. The brick row, for instance, has to bring back the lower
  // jaw after the upper jaw row, or its nerve step would be missing.
  for (const auto& [name, processType, editState, jaw, cf602, steps] : cases) {
    doc.account().settings.cf602Flag = cf602;
    session.setCurrentJaw(jaw);
    doc.workflow().setProcessType(processType, false);
    session.setActiveMode(editState, false, true);
    settle();
    std::set<int> shown;
    for (int step = 1; step <= kStepCount; ++step) {
      // Asks the widget itself, which is visible to Qt only if its parents are shown too. Going
      // through every number up to the last step makes an unexpected button fail the comparison
      // just as a missing one does.
      if (row.getStepButton(step)->isVisible()) shown.insert(step);
    }
    EXPECT_EQ(shown, steps) << name;
  }
}

TEST_F(StepBarTest, ClicksOpenChangeAndCloseStepsAndAnApprovalLeavesItsMark) {
  provide({Occlusion, Export, ExportSurgicalPlan});
  // The occlusion step opens as the active command but has no sub-menu to show.
  click(row.getStepButton(kOcclusionStep));
  EXPECT_EQ(bar.getActiveCommand(), Occlusion);
  EXPECT_FALSE(submenu.isVisible());

  // Opening Export closes the occlusion step, which asks for approval. The Yes given here is what
  // puts the done mark on the button in place of the highlight.
  prompts.answers = {QMessageBox::Yes};
  click(row.getStepButton(kExportStep));
  EXPECT_TRUE(row.isStepDone(kOcclusionStep) && !row.isStepHighlighted(kOcclusionStep));
  EXPECT_TRUE(row.isStepHighlighted(kExportStep) && submenu.entryButton(4).isVisible());

  // Resizing moves the buttons while the sub-menu is up, so the next check shows that the sub-menu
  // has followed.
  ASSERT_TRUE(test::resizeShown(*window, {1200, 700}));
  const QWidget* button = row.getStepButton(kExportStep);
  // Compared in global coordinates because the two widgets have different parents. The sub-menu
  // starts 4 pixels to the right of its button: with the button at 300, it is at 304.
  EXPECT_EQ(submenu.mapToGlobal({}).x(), button->mapToGlobal({}).x() + 4);

  // The second click on an open step closes it. No step is current then, yet the last step command
  // still names Export.
  click(row.getStepButton(kExportStep));
  EXPECT_EQ(bar.getCurrentProcessStep(), kNoStep);
  EXPECT_EQ(bar.getLastStepCommand(), Export);
  EXPECT_FALSE(submenu.isVisible() || row.isStepHighlighted(kExportStep));

  // The first flag asks for closing. With the step closed already this must leave the sub-menu
  // hidden and not toggle it open.
  bar.showSubmenuForCommand(Export, false, false);
  EXPECT_FALSE(submenu.isVisible()) << "closing a closed step";
}

// The window's full refresh, which follows a change of the steps' states, shows every step closed:
// the next click on the step that was open opens it again rather than closing it unseen. A step
// approved while open keeps its sub-menu up, and its button closes it.
TEST_F(StepBarTest, AStepShownClosedOpensOnTheFirstClickAndOneShownOpenCloses) {
  provide({Occlusion, Export, ExportSurgicalPlan});
  prompts.answers = {QMessageBox::No};  // the arch, not approved as it closes
  // The occlusion step has no sub-menu and Export has one, so both kinds go through the same
  // round: open, refresh, reopen, close.
  for (const int step : {kOcclusionStep, kExportStep}) {
    SCOPED_TRACE(step);
    click(row.getStepButton(step));
    ASSERT_EQ(bar.getCurrentProcessStep(), step);
    // The refresh drops the highlight and the sub-menu without a click on the button. If the bar
    // still took the step for open, the next click would close it and the user would see nothing
    // happen.
    doc.workflow().refreshToolbarsForStepStates();
    settle();
    ASSERT_FALSE(row.isStepHighlighted(step) || submenu.isVisible());
    click(row.getStepButton(step));
    EXPECT_TRUE(row.isStepHighlighted(step)) << "the first click did nothing to be seen";
    EXPECT_EQ(bar.getCurrentProcessStep(), step);
    click(row.getStepButton(step));
    EXPECT_EQ(bar.getCurrentProcessStep(), kNoStep);
  }

  click(row.getStepButton(kExportStep));
  // Approval takes the highlight away but leaves the sub-menu up. The button is unlit here as it
  // is after a refresh, yet this time the step still counts as open and the click has to close it.
  bar.setTopToolbarStepState(Export, true);
  ASSERT_TRUE(submenu.isVisible() && !row.isStepHighlighted(kExportStep));
  click(row.getStepButton(kExportStep));
  EXPECT_EQ(bar.getCurrentProcessStep(), kNoStep);
  EXPECT_FALSE(submenu.isVisible());
}

TEST_F(StepBarTest, TheProgramsOwnExportStepOffersTheTemplateAndThePlanning) {
  doc.account().settings.cf602Flag = true;
  // The export entries depend on a stent being in the model, and it is found by its name for the
  // current jaw. A tetrahedron is enough, as only its presence counts here.
  test::addMesh(doc.session().model(), getStentObjectName(doc.session().currentJaw()).toStdString(),
                test::tetrahedron(2));
  // Nothing is provided, so the step and its entries come from the program's own commands.
  provide({});
  ASSERT_TRUE(row.isStepButtonVisible(kExportStep));
  click(row.getStepButton(kExportStep));
  EXPECT_TRUE(row.isStepHighlighted(kExportStep));
  EXPECT_TRUE(submenu.entryButton(9).isVisible());
  EXPECT_TRUE(submenu.entryButton(8).isVisible());
  EXPECT_TRUE(submenu.entryButton(4).isVisible()) << "the surgical plan";
}

// A second click must not start a second plan while the first is written; the button comes back
// after five seconds whatever became of the plan.
TEST_F(StepBarTest, TheSurgicalPlanPausesTheExportStepsButton) {
  provide({});
  QWidget* button = row.getStepButton(kExportStep);
  ASSERT_TRUE(button->isEnabled());
  // This is the exports' own timer and not a copy, so the shorter interval set below applies to
  // the pause under test. The real interval is checked first, before it is overwritten.
  QTimer& pause = doc.exports().reportButtonPause();
  EXPECT_TRUE(pause.isSingleShot());
  EXPECT_EQ(pause.interval(), 5000);
  // The test's own pause, that it need not sit out five seconds.
  pause.setInterval(20);
  // The partner's plan is not built, so the plan ends at once, as a failure.
  doc.account().edition = Edition(8);
  // The call reports failure, and still the button is greyed and the timer running: the pause does
  // not hang on the plan's success.
  EXPECT_FALSE(doc.exports().scheduleReportExport());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(pause.isActive());
  // A coarse timer may end up to a twentieth early, so the pause is told by its timer.
  ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled(); }));
  EXPECT_FALSE(pause.isActive()) << "the button came back before its pause ended";
}

// The program's own rows, without stand-ins: the step is on the bar and each canal's entry puts
// that canal, and only that one, under the mouse.
TEST_F(StepBarTest, TheNerveStepOpensEachCanalForEditing) {
  openPhantomForEditing();
  // Nothing was provided in this test, so these commands must be the program's own. Stopping here
  // keeps a missing one from looking like a fault of the widgets.
  ASSERT_TRUE(doc.commands().has(NerveDetection) && doc.commands().has(NerveLeftDetection) &&
              doc.commands().has(NerveRightDetection));
  ASSERT_TRUE(row.isStepButtonVisible(kNerveStep));

  click(row.getStepButton(kNerveStep));
  EXPECT_TRUE(row.isStepHighlighted(kNerveStep) && submenu.isVisible());
  // Side 0 is the left canal and 1 the right. The widget is looked up anew at each call, and one
  // that does not exist counts as not enabled.
  const auto enabled = [&](int side) {
    oxaNerveWidget* widget = doc.nerves().nerveWidget(ViewType::Volume, side);
    return widget && widget->GetEnabled() != 0;
  };
  // Opening the step alone puts neither canal under the mouse; that takes a canal's own command.
  EXPECT_FALSE(enabled(0) || enabled(1));

  doc.runGuiCommand(NerveLeftDetection, kCommandOn);
  settle();
  EXPECT_TRUE(enabled(0) && doc.display().isNerveShown(0));
  EXPECT_FALSE(enabled(1));
  // While a canal is edited the active command is the canal's own, not that of the step it belongs
  // to.
  EXPECT_EQ(bar.getActiveCommand(), NerveLeftDetection);

  // The other canal takes over; the first is closed, with its approval asked for.
  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(NerveRightDetection, kCommandToggle);
  settle();
  EXPECT_TRUE(enabled(1) && !enabled(0));

  prompts.answers = {QMessageBox::No};
  // The right canal is on, so the same toggle that opened it now closes it. What remains as the
  // last step command is the step, NerveDetection, and not the canal.
  doc.runGuiCommand(NerveRightDetection, kCommandToggle);
  settle();
  EXPECT_FALSE(enabled(0) || enabled(1));
  EXPECT_EQ(bar.getLastStepCommand(), NerveDetection);
}

// No copy is written while a canal is edited; leaving it by another step of the bar writes one
// and starts the timer again.
TEST_F(StepBarTest, LeavingACanalByAnotherStepStartsTheAutosaveAgain) {
  openPhantomForEditing();
  // Three different ways out of the canal. Each round opens the nerve step again, so the step must
  // have been left properly in the round before.
  for (const int other : {kOcclusionStep, kImplantsStep, kExportStep}) {
    SCOPED_TRACE(other);
    ASSERT_TRUE(row.isStepButtonVisible(kNerveStep) && row.isStepButtonVisible(other));
    click(row.getStepButton(kNerveStep));
    doc.runGuiCommand(NerveLeftDetection, kCommandOn);
    settle();
    ASSERT_TRUE(doc.display().isNerveShown(0));
    EXPECT_FALSE(application.autosaveRunning);
    // Read while the canal is open and the timer stopped. Leaving must add exactly one copy: with
    // 2 written by now, 3 are expected afterwards.
    const int written = application.autosavesFirst;

    // The approval is refused, and the copy is written and the timer started all the same.
    prompts.answers = {QMessageBox::No};
    click(row.getStepButton(other));
    EXPECT_FALSE(doc.display().isNerveShown(0));
    EXPECT_TRUE(application.autosaveRunning);
    EXPECT_EQ(application.autosavesFirst, written + 1);
  }
}

TEST_F(StepBarTest, EntriesKeepTheirOwnStateAndWorkInAStepApprovedWhileOpen) {
  provide({Export, ExportSurgicalPlan, ExportSendMessage});
  bar.showSubmenuForCommand(Export, true, false);
  // Entry numbers repeat from step to step: this command belongs to the template step, where it
  // has the number that the surgical plan has in Export. An entry must therefore be matched by
  // step and number together.
  bar.setSubmenuButtonState(StentLingualWire, true, false);
  EXPECT_FALSE(submenu.entryButton(4).isHighlighted()) << "the same number in another step";
  bar.setSubmenuEntryState(ExportSurgicalPlan, true);
  EXPECT_TRUE(submenu.entryButton(4).isSelected());

  bar.setTopToolbarStepState(Export, true);
  std::vector<oxaGuiCommand> sent;
  // Drops the sub-menu's outgoing connections, so the click below is recorded by the test and not
  // acted on by the window.
  submenu.disconnect();
  QObject::connect(&submenu, &processSubmenu::btn_clicked, [&](auto id) { sent.push_back(id); });
  click(&submenu.entryButton(6));
  EXPECT_THAT(sent, ElementsAre(ExportSendMessage));
  EXPECT_EQ(submenu.clickedCommand(), ExportSendMessage);

  // Sent while the Export row is still up. When the template row is shown next, it starts without
  // a clicked command.
  bar.setSubmenuButtonState(StentClamps, true, false);
  submenu.showForStep(kTemplateStep);
  EXPECT_EQ(submenu.clickedCommand(), NoGuiCommand) << "the row of another step has no click";
  // With its own row showing, the state takes hold, and the highlights asked for while Export was
  // up have not been carried along.
  bar.setSubmenuButtonState(StentArcs, true, false);
  EXPECT_TRUE(submenu.entryButton(6).isHighlighted());
  EXPECT_FALSE(submenu.entryButton(3).isHighlighted() || submenu.entryButton(4).isHighlighted());
}

TEST_F(StepBarTest, AGreyedStepAnswersButNotWhileTheToolbarIsBlocked) {
  provide({Export});
  // Blocking the toolbars swallows the click, so no step opens.
  doc.window().setToolbarsEnabled(false);
  click(row.getStepButton(kExportStep));
  EXPECT_EQ(bar.getCurrentProcessStep(), kNoStep);

  doc.window().setToolbarsEnabled(true);
  // Here just the one button is disabled while the toolbars work. It looks greyed but still opens
  // its step.
  row.getStepButton(kExportStep)->setEnabled(false);
  click(row.getStepButton(kExportStep));
  EXPECT_EQ(bar.getCurrentProcessStep(), kExportStep);
}

TEST_F(StepBarTest, SaveMenuFollowsTheLockOfTheVersion) {
  // Reads the entries afresh at each call, since the menu changes with the mode. Joined into one
  // text, they are checked for their order too.
  const auto texts = [&] {
    QStringList list;
    for (const auto& entry : bar.toolbar().menus().entries(mainMenu::kSave)) list << entry.text;
    return list.join('|');
  };
  session.model().addVersionLayer(0, "first", "me")->m_locked = true;
  session.setActiveMode(kReadOnlyMode, false, true);
  EXPECT_EQ(texts(), "Save|Save as new version|Switch version");
  EXPECT_TRUE(bar.toolbar().controls().btnLocked->isVisible());
  // The calls before changed the active mode only, which still allows saving as a new version.
  // Once the mode itself is read-only, switching versions is all that is left.
  session.setMode(kReadOnlyMode, false, true);
  EXPECT_EQ(texts(), "Switch version");
}

TEST_F(StepBarTest, TheHelpMenuOffersNoQuestionToADentalProfessional) {
  session.model().addVersionLayer(0, "first", "me");
  session.setActiveMode(kEditingMode, false, true);
  QStringList texts;
  for (const auto& entry : bar.toolbar().menus().entries(mainMenu::kHelp)) texts << entry.text;
  // The command exists, so the entry's absence is the menu's own choice and not the result of a
  // missing command.
  EXPECT_TRUE(doc.commands().has(HelpDentalProfessional));
  EXPECT_FALSE(texts.contains("Ask a dental professional")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("About"));
}

TEST_F(StepBarTest, APopUpRunsItsChoiceAfterItHasClosed) {
  // Stands in for the help and notes the commands it is called with, to show that help is offered
  // once and for the chosen entry.
  struct : IHelpPresenter {
    void showHelpIfEnabled(oxaGuiCommand command) override { shown.push_back(command); }
    std::vector<oxaGuiCommand> shown;
  } help;
  doc.surroundings().help = &help;
  ToolButton* button = bar.toolbar().controls().btnAdvanced;
  // The first callback opens the menu and the second acts on it while it is up. The button is
  // highlighted for just that time.
  ASSERT_TRUE(test::answerPopUp([&] { click(button); },
                                [&](QMenu& menu) {
                                  EXPECT_TRUE(button->isHighlighted());
                                  EXPECT_EQ(menu.actions().last()->text(), "Show grey value");
                                  menu.setActiveAction(menu.actions().last());
                                  QTest::keyClick(&menu, Qt::Key_Return);
                                }));
  EXPECT_TRUE(application.greyValue);
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_THAT(help.shown, ElementsAre(ShowGreyValue));
  doc.surroundings().help = nullptr;
}

// The pop-up opens under the pointer, over its first entry: the second click of a double click on
// the button lands there and must not choose it, while a click the user aims at an entry does.
TEST_F(StepBarTest, TheSecondClickOfADoubleClickOnTheButtonChoosesNoEntry) {
  // However slow the machine is to answer the pop-up, the press comes within the double click.
  const int interval = QApplication::doubleClickInterval();
  // One hour in milliseconds. The interval belongs to the whole application, so the guard below
  // puts the old one back however the test ends.
  QApplication::setDoubleClickInterval(3'600'000);
  const auto restore = qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
  ToolButton* button = bar.toolbar().controls().btnAdvanced;
  QStringList chosen;
  bool stayedOpen = false;
  const auto openUnderThePointer = [&] {
    // The pointer is placed before the click because the menu opens where the pointer is.
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    click(button);
  };
  ASSERT_TRUE(test::answerPopUp(openUnderThePointer, [&](QMenu& menu) {
    chosen.clear();
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* action) { chosen << action->text(); });
    const QPoint underPointer = menu.mapFromGlobal(QCursor::pos());
    // The test means something only if the pointer really rests on an entry; over a gap the second
    // click would choose nothing anyway.
    ASSERT_EQ(menu.actionAt(underPointer), menu.actions().first());
    QTest::mousePress(&menu, Qt::LeftButton, {}, underPointer);
    QTest::mouseRelease(&menu, Qt::LeftButton, {}, underPointer);
    // Noted at once, since the menu will have closed by the time the outer checks run.
    stayedOpen = QApplication::activePopupWidget() == &menu;
    const QPoint aimed = menu.actionGeometry(menu.actions().last()).center();
    // Moving the pointer to the entry first is what tells an aimed click from the second half of a
    // double click, as the interval has not run out.
    QTest::mouseMove(&menu, aimed);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, aimed);
  }));
  EXPECT_TRUE(stayedOpen);
  EXPECT_THAT(chosen, ElementsAre("Show grey value"));
  EXPECT_TRUE(application.greyValue);
}

TEST_F(StepBarTest, DeletingTheLastImplantAsksWhetherToInsertOthersOrCloseTheStep) {
  // Opens the Implants step afresh for each answer and sends the entry's signal directly. The case
  // holds no implants, so each deletion leads to the question.
  const auto deleteAndAnswer = [&](QMessageBox::StandardButton answer) {
    doc.workflow().setGuiCommand(Implants);
    prompts.shown.clear();
    prompts.answers = {answer};
    emit submenu.btn_clicked(ImplantDelete);
  };
  ASSERT_FALSE(doc.commands().isOn(ImplantDentalNotation));
  deleteAndAnswer(QMessageBox::Yes);
  EXPECT_TRUE(doc.commands().isOn(ImplantDentalNotation)) << "the tooth chart is up";
  ASSERT_EQ(prompts.shown.size(), 1u);
  // A reference into the recorded prompts, which the next deletion clears; the checks on it must
  // stay ahead of that call.
  const Prompt& box = prompts.shown.front();
  EXPECT_EQ(box.title, "No Implants");
  EXPECT_EQ(box.text, "What would you like to do next?");
  EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
  EXPECT_THAT(box.buttonTexts,
              ElementsAre(std::pair{QMessageBox::Yes, QString(" Insert implants ")},
                          std::pair{QMessageBox::No, QString(" Close process step Implants ")}));
  deleteAndAnswer(QMessageBox::Cancel);
  EXPECT_TRUE(doc.commands().isOn(Implants)) << "closing the box does nothing";
  deleteAndAnswer(QMessageBox::No);
  EXPECT_FALSE(doc.commands().isOn(Implants));
}

}  // namespace

TEST_F(StepBarTest, TheOrderButtonStandsBesideTheComparisonAndProstheticStepsAndOrders) {
  int orders = 0;
  // The order itself is the web service's; here the button's command is only counted.
  doc.commands().guard(ExportCreatePO, [&](Command&) {
    ++orders;
    // Refusing the command here stops it after the count, so no order goes out.
    return false;
  });
  doc.account().settings.values["PO"] = "1";
  ToolButton* button = bar.toolbar().controls().btnCreateOrder;
  const struct {
    int processType;
    bool shown;
  } cases[] = {{kPlanningWithModel, false},
               {kPlanningWithBrick, false},
               {kSurfaceExtraction, false},
               {kVolumeCompare, true},
               {kProsthodontics, true}};
  // The last row leaves the process type at prosthodontics with the button showing, and the click
  // and the viewing check after the loop rely on that.
  for (const auto& [processType, shown] : cases) {
    doc.workflow().setProcessType(processType, false);
    session.setActiveMode(kEditingMode, false, true);
    settle();
    EXPECT_EQ(button->isVisible(), shown) << processType;
  }
  EXPECT_EQ(button->toolTip(), "Create order");
  click(button);
  EXPECT_EQ(orders, 1);

  // The process type still allows the button, so it is the viewing mode alone that hides it.
  session.setActiveMode(kViewingMode, false, true);
  settle();
  EXPECT_FALSE(button->isVisible());
}
