/*
 * Drives the implants step through the real window with a sample catalogue, and follows the chart
 * dialog as it opens, places or changes implants, and gives way to the axial view or the step's
 * sub-menu. Tests open the step with openStep(), click widgets found by object name, and then
 * compare the planner, the selection, the workflow and what is visible. Chart and sub-menu take
 * turns on the screen while the step is open. Whether the chart appears depends on an account
 * setting, on a preferred implant series and on an attribute kept with the case, so most tests
 * begin by changing one of these.
 */
#include "mainwindow/implant_chart.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "casefile/document/document.h"
#include "catalogue/catalogue.h"
#include "controls/tool_button.h"
#include "dialogs/implants/insert_implants_dialog.h"
#include "dialogs/implants/predefined_implant_dialog.h"
#include "dialogs/implants/slot_tool_button.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/surgical_kit_list.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/steps/process_submenu.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "views/frames/slice_frames.h"

namespace {

using enum oxaGuiCommand;

constexpr char kCompany[] = "Sample (not for clinical use)";

/// The window with the sample catalogue, in an account that places implants through the chart.
class ImplantChartTest : public WindowTest {
 protected:
  // Replaces the catalogue alone and inherits the rest. The returned pointer leads into this
  // object, so it is good only as long as the object lives.
  struct CatalogueApplication : Application {
    const Catalogue* catalogue() const override { return &open; }
    Catalogue open;
  };

  // The document and window already stand when this runs, so the catalogue is opened first, then
  // handed to the document and the implant environment, and the toolbars are refreshed last to
  // take up the changed settings.
  ImplantChartTest() {
    catalogueApplication.open = buildRepositories({}, prompts, sampleCataloguePath());
    doc.surroundings().application = &catalogueApplication;
    environment.catalogue = &catalogueApplication.open;
    environment.prompts = &prompts;
    // Company and series together name a series of the sample catalogue, so the step opens without
    // asking for a preferred implant. Tests that want the question take them away again.
    doc.account().settings.values["useImplantInsertDialog"] = "1";
    doc.account().settings.predefinedCompany = kCompany;
    doc.account().settings.predefinedSeries = "Straight";
    doc.workflow().refreshToolbarsForStepStates();
    settle();
  }
  // The document and the window, which ask for the application as they go, outlive this stand-in.
  ~ImplantChartTest() override { doc.surroundings().application = &application; }

  InsertImplantsDlg& chart() const { return window->implantChart().GetInsertImplant(); }
  // Returns null when no child has both this name and this type, so a renamed widget shows up as a
  // null pointer in the test. The default type is enough for a click.
  template <class Widget = QWidget>
  Widget* inChart(const char* name) const {
    return chart().findChild<Widget*>(name);
  }
  // Settles before returning, so that a test can look at the chart straight away.
  void openStep() {
    doc.runGuiCommand(Implants, kCommandOn);
    settle();
  }

  ScopedImplantEnvironment environment;
  CatalogueApplication catalogueApplication;
  ImplantPlanner& planner = doc.implants();
};

TEST_F(ImplantChartTest, TheStepOpensTheChartAndAFreeToothTakesThePreferredImplant) {
  // The help is switched on, so that its absence below is the chart's doing and not the option's.
  doc.session().options().m_bShowHelpWindow = true;
  openStep();
  ASSERT_TRUE(chart().isVisible());
  // No help sends the user to magenta circles that the chart's axial view does not show.
  EXPECT_FALSE(window->helpWindow().isVisible());
  EXPECT_EQ(window->helpPresenter().getStepHelpText(Implants), "");
  EXPECT_NEAR(chart().geometry().center().x(), window->geometry().center().x(), 2);
  EXPECT_EQ(inChart<QPushButton>("predefinedImplantPushButton")->text(),
            QString("Preferred implant series:\"%1 Straight\"").arg(kCompany));
  const ImplantSelection preferred = window->implantChart().predefinedDialog()->selection();
  // The click below places what this selection names, so an incomplete one ends the test here.
  ASSERT_TRUE(preferred.isComplete());

  // In the lower jaw the screen's left half is quadrant 3.
  click(inChart("rightFirstMolarToolButton"));
  // Quadrant 3, tooth 6, which the chart's table lists as "36".
  const oxaImplant* implant = planner.findImplantByPosition(3, 6);
  ASSERT_NE(implant, nullptr);
  EXPECT_EQ(QString::fromStdString(implant->getOrderCode()), preferred.orderCode);
  EXPECT_EQ(doc.selection().getActiveImplant(), implant);
  // The slot's button gives up its checked state once the tooth is taken; another click on it asks
  // for a change of implant.
  EXPECT_FALSE(inChart<SlotToolButton>("rightFirstMolarToolButton")->isCheckable());
  QAbstractItemModel& listed = *inChart<QTableView>("leftTableView")->model();
  ASSERT_EQ(listed.rowCount(), 1);
  EXPECT_EQ(listed.index(0, 0).data().toString(), "36");
  EXPECT_EQ(listed.index(0, 2).data().toString(), "Straight");

  // Closing the step takes the chart away, although an implant stands.
  doc.executeCommand(Implants, kCommandOff);
  settle();
  EXPECT_FALSE(chart().isVisible());
}

TEST_F(ImplantChartTest, AnOccupiedToothIsChangedThroughTheCatalogueAndThePanelOffersItsKit) {
  openStep();
  click(inChart("rightFirstMolarToolButton"));
  oxaImplant* implant = planner.findImplantByPosition(3, 6);
  ASSERT_NE(implant, nullptr);
  int asked = 0;
  // Stands in for the user's choice from the catalogue: it fills in the selection and returns true
  // to accept it. It is set only after the first click, which placed the preferred implant, so the
  // count covers the second click alone.
  planner.selectImplant = [&asked](ImplantSelection& selection, const auto&) {
    ++asked;
    selection = {.company = kCompany,
                 .series = "Tapered",
                 .diameter = "4.5",
                 .length = "13",
                 .orderCode = "SMP-TP-45-130"};
    return true;
  };
  click(inChart("rightFirstMolarToolButton"));
  EXPECT_EQ(asked, 1);
  // The same object must be found again: the implant is changed in place, so the pointer taken
  // before the change stays good for the checks on the kit.
  EXPECT_EQ(planner.findImplantByPosition(3, 6), implant);
  EXPECT_EQ(implant->getOrderCode(), "SMP-TP-45-130");
  EXPECT_EQ(inChart<QTableView>("leftTableView")->model()->index(0, 2).data().toString(),
            "Tapered");

  // The kit label of the middle toolbar runs the kit change.
  doc.ui().request(Refresh::MiddleToolbars);
  settle();
  MidToolbarLabel* kit = window->middleToolbars().panel().findLabel(7);
  ASSERT_TRUE(kit && kit->isVisible());
  // The menu is answered by the text of its entry, so the name is read from the implant's own list
  // instead of being written out here.
  const QString noKit = SurgicalKitList(*implant).nameOf(0);
  prompts.menuChoices = {noKit};
  click(kit);
  EXPECT_EQ(implant->getSurgicalKitEnum(), 0);
  // The label takes the new kit's name when the toolbars are refreshed again.
  doc.ui().request(Refresh::MiddleToolbars);
  settle();
  EXPECT_THAT(kit->text().toStdString(), testing::HasSubstr(noKit.toStdString()));
}

TEST_F(ImplantChartTest, ARefusedPreferredImplantLeavesTheStepClosed) {
  // No company and an unknown series leave no preferred implant, so opening the step asks for one.
  doc.account().settings.predefinedCompany.reset();
  doc.account().settings.predefinedSeries = "No such series";
  // Must stand before openStep(), since the dialog opens and is answered inside that call.
  const test::WindowAnswers<PredefinedImplantDialog> refusal(
      [](PredefinedImplantDialog& dialog) { dialog.reject(); });
  openStep();
  EXPECT_EQ(refusal.opened(), 1);
  EXPECT_FALSE(chart().isVisible());
  // Rejecting the dialog refuses the whole step, not just the chart.
  EXPECT_NE(doc.workflow().getCurrentGuiCommand(), Implants);
}

TEST_F(ImplantChartTest, AnAcceptedPreferredImplantIsReportedToTheShellAndOpensTheChart) {
  // Records the preferred implants reported to it, so that the test can read them afterwards.
  const auto shell = std::make_shared<FakeShell>();
  doc.account().shell = shell;
  doc.account().settings.predefinedCompany.reset();
  const test::WindowAnswers<PredefinedImplantDialog> choice([](PredefinedImplantDialog& dialog) {
    auto* series = dialog.findChild<QListWidget*>("seriesTableView");
    // value(0) gives null instead of failing when no series matches; nothing is then selected, and
    // the expectations after openStep() tell.
    series->setCurrentItem(series->findItems("Tapered", Qt::MatchExactly).value(0));
    QTest::mouseClick(dialog.findChild<QPushButton*>("okPushButton"), Qt::LeftButton);
  });
  openStep();
  // ElementsAre also fails on a second report, so the choice has to reach the shell exactly once.
  EXPECT_THAT(shell->predefinedImplants,
              testing::ElementsAre(std::pair<std::string, std::string>(kCompany, "Tapered")));
  EXPECT_TRUE(chart().isVisible());
  EXPECT_EQ(inChart<QPushButton>("predefinedImplantPushButton")->text(),
            QString("Preferred implant series:\"%1 Tapered\"").arg(kCompany));
  doc.account().shell.reset();
}

TEST_F(ImplantChartTest, OnlyTheSettingOneUsesTheChart) {
  // Only the text "1" counts, so "true" leaves the chart off. The step itself still opens.
  doc.account().settings.values["useImplantInsertDialog"] = "true";
  openStep();
  EXPECT_FALSE(chart().isVisible());
  EXPECT_EQ(doc.workflow().getCurrentGuiCommand(), Implants);
}

TEST_F(ImplantChartTest, TheAxialViewTakesTheChartsPlaceUntilItsButtonBringsItBack) {
  openStep();
  ASSERT_TRUE(chart().isVisible());
  auto* submenu = window->findChild<processSubmenu*>();
  ASSERT_NE(submenu, nullptr);
  EXPECT_FALSE(submenu->isVisible());

  click(inChart("axileSelectionPushButton"));
  EXPECT_FALSE(chart().isVisible());
  // The choice is written to the case, as "hide" or "show", and not just kept in the window;
  // opening the step again goes by it.
  EXPECT_EQ(session.model().caseAttributeText("InsertImplantDialog"), "hide");
  EXPECT_TRUE(submenu->isVisible());
  auto* back =
      window->viewGrid().axialView().findChild<QWidget*>("switchToInsertImplantDlgPushButton_");
  ASSERT_NE(back, nullptr);
  click(back);
  EXPECT_EQ(session.model().caseAttributeText("InsertImplantDialog"), "show");
  EXPECT_TRUE(chart().isVisible());
}

// Closed before any implant stood, the chart left the open step without its sub-menu: nothing on
// the screen inserted an implant until the step was closed and opened again.
TEST_F(ImplantChartTest, AChartClosedByTheUserGivesTheStepItsSubmenuWhichBringsTheChartBack) {
  auto* submenu = window->findChild<processSubmenu*>();
  ASSERT_NE(submenu, nullptr);
  // Ok and the window's own close button have to end alike: chart gone, sub-menu there, step still
  // open.
  for (const bool byOk : {true, false}) {
    SCOPED_TRACE(byOk ? "Ok" : "the window's close button");
    openStep();
    ASSERT_TRUE(chart().isVisible());
    EXPECT_FALSE(submenu->isVisible());
    if (byOk) {
      click(inChart("okPushButton"));
    } else {
      chart().close();
      settle();
    }
    EXPECT_FALSE(chart().isVisible());
    ASSERT_TRUE(submenu->isVisible());
    EXPECT_EQ(doc.workflow().getCurrentGuiCommand(), Implants);

    // Entry 1 brings the chart back instead of inserting at once, which the empty list of implants
    // below confirms.
    click(&submenu->entryButton(1));
    EXPECT_TRUE(chart().isVisible());
    EXPECT_FALSE(submenu->isVisible());
    EXPECT_TRUE(planner.getImplants().empty());
    // Closes the step, so that the second round starts from a closed one as the first did.
    doc.executeCommand(Implants, kCommandOff);
    settle();
  }
}

TEST_F(ImplantChartTest, TheAxialViewsButtonBackToTheChartStandsInTheImplantsStepAlone) {
  // The button exists before the step is opened, so finding it proves nothing; the test turns on
  // its visibility.
  QWidget* back =
      window->viewGrid().axialView().findChild<QWidget*>("switchToInsertImplantDlgPushButton_");
  ASSERT_NE(back, nullptr);
  openStep();
  // An implant is placed first, because the lock further down needs an active one that outlasts
  // the step.
  click(inChart("rightFirstMolarToolButton"));
  oxaImplant* implant = planner.findImplantByPosition(3, 6);
  ASSERT_NE(implant, nullptr);
  click(inChart("axileSelectionPushButton"));
  EXPECT_TRUE(back->isVisible());

  doc.executeCommand(Implants, kCommandOff);
  settle();
  EXPECT_FALSE(back->isVisible());
  // An implant unlocked while the step is closed brings no way into the chart elsewhere.
  ASSERT_EQ(doc.selection().getActiveImplant(), implant);
  // Toggled twice: the first call locks the implant, the second unlocks it, with the position
  // checked after each so that the unlocking is known to have happened.
  doc.executeCommand(ImplantLock, kCommandToggle);
  ASSERT_TRUE(doc.objects().isPositionLocked(&implant->mesh));
  doc.executeCommand(ImplantLock, kCommandToggle);
  settle();
  ASSERT_FALSE(doc.objects().isPositionLocked(&implant->mesh));
  EXPECT_FALSE(back->isVisible());

  // The case keeps the choice of the axial view, and the step offers the way back again.
  openStep();
  EXPECT_FALSE(chart().isVisible());
  EXPECT_TRUE(back->isVisible());
}

TEST_F(ImplantChartTest, ACaseThatGaveTheChartUpOpensTheStepWithTheButtonBackToIt) {
  // The value comes first and the name second. It is set before the step opens, as in a case where
  // the axial view was chosen earlier.
  session.model().setCaseAttribute("hide", "InsertImplantDialog");
  openStep();
  EXPECT_FALSE(chart().isVisible());
  QWidget* back =
      window->viewGrid().axialView().findChild<QWidget*>("switchToInsertImplantDlgPushButton_");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isVisible());
  // The click has to work although the chart was never shown in this window before.
  click(back);
  EXPECT_TRUE(chart().isVisible());
}

}  // namespace
