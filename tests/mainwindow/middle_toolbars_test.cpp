/*
 * Drives the panel of the active object through the real window and checks labels, dialogs, menus,
 * undo steps and the case behind them. A test puts an object into the session, touches it to make
 * it the active one, and calls refresh(), which requests the toolbar update and lets it run; then
 * it clicks labels by number. Answers to menus, dialogs and questions have to be in place before
 * the click that raises them. The fixtures build on one another: scans first, then implants, then
 * a catalogue database, while the template fixture branches off from the first and reads the panel
 * below the maximised view.
 */
#include "mainwindow/panel/middle_toolbars.h"

#include <vtkActor2DCollection.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolTip>
#include <QtMath>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "controls/click_label.h"
#include "controls/popup_boxes.h"
#include "controls/tool_button.h"
#include "dialogs/case/color_selection_dialog.h"
#include "dialogs/implants/drill_diameter_dialog.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/scan_body.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/visibility_bar.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/steps/step_row.h"
#include "planning/case/case_loading.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/covered_controls.h"
#include "tests/support/event_waits.h"
#include "tests/support/sample_implant.h"
#include "tests/support/test_files.h"
#include "views/frames/view_frame.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;
using testing::HasSubstr;

// The base of the fixtures here. It switches the window to the PRCommon step and offers helpers
// that look at the panel of the normal view; the panel below a maximised view is reached through
// maximizedPanel().
class MiddleToolbarsTest : public WindowTest {
 protected:
  MiddleToolbarsTest() {
    provide({PRCommon});
    doc.runGuiCommand(PRCommon, kCommandOn);
    settle();
  }

  /// The model scan of the jaw, activated last.
  oxaPolyData* addScan() {
    // The colour is what the swatch tests look for: 10, 20, 30 is 0a, 14, 1e in hexadecimal, so
    // the swatch's style reads #0a141e.
    oxaPolyData* scan = doc.objects().addPolyData(
        test::tetrahedron(2), getModelObjectName(kLowerJaw), QColor(10, 20, 30));
    // The touch makes the scan the active object, and it has to come before refresh(), since the
    // panel shows whichever object is active when it is updated.
    scan->touch();
    refresh();
    return scan;
  }

  void refresh() {
    // The request is followed by settle(), so a test may read the labels as soon as this returns.
    // Changes made directly on an object or attribute need this call before the panel is read.
    doc.ui().request(Refresh::MiddleToolbars);
    settle();
  }

  /// Clicks the label and closes the dialog that it opens; tells whether that was the colour
  /// dialog.
  bool clickClosingDialog(QWidget* button) {
    // Stays false both when no dialog opens and when another kind of dialog does, so a false
    // result alone doesn't tell which of the two happened.
    bool colourDialog = false;
    // The watcher has to stand before the click, because a modal dialog would keep click() from
    // returning until something closes it. It ends with this function, so it doesn't answer later
    // dialogs.
    const test::WindowAnswers<QDialog> closer([&colourDialog](QDialog& dialog) {
      colourDialog = qobject_cast<ColorSelectionDialog*>(&dialog) != nullptr;
      dialog.close();
    });
    click(button);
    return colourDialog;
  }

  ObjectPanel& panel() const { return window->middleToolbars().panel(); }
  MidToolbarLabel* label(int id) const { return panel().findLabel(id); }

  // Gives the labels in the panel's own order, by object name or, where a label has none, by its
  // number: the colour swatch appears as "22". A label counts only if its parents are on screen
  // too, as isVisible() asks for that.
  QStringList visibleLabels() const {
    QStringList names;
    for (const MidToolbarLabel* each : panel().labels())
      if (each->isVisible())
        names << (each->objectName().isEmpty() ? QString::number(each->getId())
                                               : each->objectName());
    return names;
  }
};

TEST_F(MiddleToolbarsTest, AnActiveScanShowsItsPanelInBothToolbars) {
  EXPECT_THAT(visibleLabels(), testing::IsEmpty());
  const oxaPolyData* scan = addScan();
  ASSERT_EQ(doc.selection().getActiveObject(), scan);
  EXPECT_THAT(visibleLabels(),
              ElementsAre("labelSymbol", "labelObjectSeries", "22", "labelLock", "labelDelete"));
  EXPECT_TRUE(panel().opacitySlider().isVisible());
  EXPECT_EQ(label(3)->text(), "Model");
  EXPECT_THAT(label(22)->styleSheet().toStdString(), HasSubstr("background-color:#0a141e"));
  EXPECT_EQ(label(28)->toolTip(), "Delete " + doc.selection().getActiveObjectKindName(false));
  // The toolbar below a maximised view shows the same panel.
  const ObjectPanel& other = window->middleToolbars().maximizedPanel();
  // The other panel is itself off screen here, so isVisible() would be false for its labels
  // whatever their state. isVisibleTo() asks whether a label would show if its panel did, which
  // makes the two panels comparable.
  for (const MidToolbarLabel* each : panel().labels())
    EXPECT_EQ(other.findLabel(each->getId())->isVisibleTo(&other), each->isVisibleTo(&panel()))
        << each->getId();
}

// One scan goes through the three buttons in turn. Deleting comes last, because it takes the
// object away and leaves the panel empty.
TEST_F(MiddleToolbarsTest, TheButtonsLockColourAndDeleteTheActiveScan) {
  oxaPolyData* scan = addScan();
  click(label(21));
  EXPECT_TRUE(doc.objects().isPositionLocked(scan));
  click(label(21));
  EXPECT_FALSE(doc.objects().isPositionLocked(scan));
  EXPECT_TRUE(clickClosingDialog(label(22)));
  // The answer is queued before the click, since the delete button asks its question during the
  // click itself.
  prompts.answers = {QMessageBox::Yes};
  click(label(28));
  EXPECT_EQ(session.findObjectByName(getModelObjectName(kLowerJaw)), nullptr);
  EXPECT_THAT(visibleLabels(), testing::IsEmpty());
}

// With the lock set, delete and colour lead to the help window instead of their dialogs, and the
// scan stays in the session. The lock button is the exception: it must go on working, or a locked
// object could not be released from the panel.
TEST_F(MiddleToolbarsTest, ALockedScanAnswersDeleteAndColourWithTheLockButStillUnlocks) {
  oxaPolyData* scan = addScan();
  doc.objects().setPositionLocked(scan, true);
  refresh();
  click(label(28));
  EXPECT_TRUE(prompts.shown.empty()) << "no question is asked";
  EXPECT_TRUE(window->helpWindow().isVisible());
  EXPECT_EQ(session.findObjectByName(getModelObjectName(kLowerJaw)), scan);
  EXPECT_FALSE(clickClosingDialog(label(22)));
  click(label(21));
  EXPECT_FALSE(doc.objects().isPositionLocked(scan));
  settle();
  EXPECT_FALSE(window->helpWindow().isVisible()) << "the lock's help goes with the lock";
}

TEST_F(MiddleToolbarsTest, TheModelsTitleGluesItToTheWaxupAndBack) {
  addScan();
  // Adding the scan may have marked the case as modified already. Clearing the flag here makes the
  // later check speak for the click alone.
  session.SetModifiedFlag(false);
  click(label(3));
  EXPECT_TRUE(doc.selection().isModelGluedToWaxup());
  EXPECT_TRUE(session.isModified());
  EXPECT_EQ(label(3)->text(), "Model (simultaneous movement)");
  click(label(3));
  EXPECT_FALSE(doc.selection().isModelGluedToWaxup());
  EXPECT_EQ(label(3)->text(), "Model");
}

TEST_F(MiddleToolbarsTest, AnUndoneColourIsShownAgainInTheSwatch) {
  oxaPolyData* scan = addScan();
  // The undo stack runs a command's change when it is pushed, so the swatch turns red at once:
  // 255;0;0 is #ff0000. Undo then has to bring back the scan's first colour, #0a141e, without a
  // refresh requested by the test.
  doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoChangeColor>(scan->ModelObjectId(), "255;0;0", doc));
  settle();
  EXPECT_THAT(label(22)->styleSheet().toStdString(), HasSubstr("background-color:#ff0000"));
  doc.runGuiCommand(Undo, kCommandOn);
  settle();
  EXPECT_THAT(label(22)->styleSheet().toStdString(), HasSubstr("background-color:#0a141e"));
}

// The slider's range ends at 10, but the stored value may lie below it. For a stored 5 the handle
// stands at 10 while the tip still tells the true 5%, so showing the opacity doesn't alter it.
TEST_F(MiddleToolbarsTest, TheSliderShowsTheStoredOpacityWithinItsRange) {
  oxaPolyData* scan = addScan();
  setAttribute(scan, "5", "Opacity");
  refresh();
  EXPECT_EQ(panel().opacitySlider().value(), 10);
  EXPECT_EQ(panel().opacitySlider().toolTip(), "Opacity (5%)");
  setAttribute(scan, "", "Opacity");
  refresh();
  EXPECT_EQ(panel().opacitySlider().value(), 100);
}

TEST_F(MiddleToolbarsTest, AMoveOfTheSliderIsOneUndoableChangeOfOpacity) {
  oxaPolyData* scan = addScan();
  // The opacity is stored outright so that the undo has a known value to return to, and the
  // refresh moves the slider there before the test moves it.
  setAttribute(scan, "100", "Opacity");
  refresh();
  QUndoStack& undo = doc.workflow().getUndoStack();
  // Commands on the stack are counted from zero, so the old count is also the index of the next
  // one pushed: with 2 commands before, the new one is text(2) and the count becomes 3.
  const int steps = undo.count();
  panel().opacitySlider().setValue(40);
  settle();
  EXPECT_EQ(attributeText(scan, "Opacity"), "40");
  ASSERT_EQ(undo.count(), steps + 1);
  EXPECT_EQ(undo.text(steps), "the change of opacity.");
  doc.runGuiCommand(Undo, kCommandOn);
  settle();
  EXPECT_EQ(attributeText(scan, "Opacity"), "100");
  EXPECT_EQ(panel().opacitySlider().value(), 100);
}

TEST_F(MiddleToolbarsTest, AClearedPanelHidesEverything) {
  addScan();
  // The scan is still in the session and still active; it is the request that empties the panel.
  // The model's flag is checked as well as the labels, because hidden labels alone could also mean
  // that nothing was active.
  doc.ui().request(Refresh::ClearMiddleToolbars);
  settle();
  EXPECT_THAT(visibleLabels(), testing::IsEmpty());
  EXPECT_TRUE(window->middleToolbars().model().cleared);
}

// Adds the implant step and helpers for implants and their menus. Since it builds on the scan
// fixture, a test can also bring in a scan to see what the panel does when the active object is no
// implant.
class ImplantPanelTest : public MiddleToolbarsTest {
 protected:
  ImplantPanelTest() {
    provide({Implants});
    doc.runGuiCommand(Implants, kCommandOn);
    settle();
  }

  // The reference outlives the local pointer because the session's model holds the implant as
  // well. It must not be used once the implant has been deleted from the case.
  oxaImplant& addImplant(int quadrant, int position) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    // The newest implant becomes the active one. A test that adds a second implant and wants the
    // first in the panel has to touch the first again and refresh.
    implant->mesh.touch();
    refresh();
    return *implant;
  }

  /// Answers the next menu with its entry `text` where it offers one, else dismisses it; what it
  /// offered goes to `offered`.
  void chooseInNextMenu(const QString& text) {
    // The list is emptied here and filled when the menu opens, so it always tells about the menu
    // that followed the latest call. Read it after the click, not before.
    offered.clear();
    nextMenu = std::make_unique<test::WindowAnswers<QMenu>>([this, text](QMenu& menu) {
      QAction* chosen = nullptr;
      for (QAction* action : menu.actions()) {
        offered << action->text();
        if (action->text() == text) chosen = action;
      }
      if (!chosen) {
        menu.close();
        return;
      }
      // Return on the active entry takes the path of a user at the keyboard: the entry is
      // triggered and the menu closes by itself. A bare trigger() would leave the menu open and
      // the click waiting for it.
      menu.setActiveAction(chosen);
      QTest::keyClick(&menu, Qt::Key_Return);
    });
  }

  QStringList offered;
  // Kept as a member so that it outlasts chooseInNextMenu() and is there when the click comes. It
  // is declared after `offered`, which its handler writes to, and is therefore destroyed first.
  std::unique_ptr<test::WindowAnswers<QMenu>> nextMenu;
};

// Quadrant 3 and position 6 make tooth 36 in the FDI scheme. In the universal scheme the lower
// left side runs from 17 for tooth 38 through 18 for 37 to 19 for 36, which is what the label
// shows after the switch.
TEST_F(ImplantPanelTest, TheActiveImplantShowsItsToothAndSleeve) {
  oxaImplant& implant = addImplant(3, 6);
  implant.setLengthSleeve(5);
  refresh();
  EXPECT_THAT(visibleLabels(),
              testing::IsSupersetOf({"labelSymbol", "labelObjectNumber", "labelObjectSeries",
                                     "labelImplantDiam", "labelImplantLength",
                                     "labelSleeveInnerDiam", "labelSleeveLength", "labelLock"}));
  EXPECT_EQ(label(2)->text(), "36");
  EXPECT_EQ(label(11)->text(), "Length\n5");
  // The scheme is an attribute of the case, not of the implant, so the implant keeps its FDI
  // number and just the label's text changes.
  session.setCaseIntAttribute(2, "DentalNotationScheme");
  refresh();
  EXPECT_EQ(label(2)->text(), "19");
}

// The abutment of two pieces gives a prosthetic axis, a one-piece implant of most makers none.
TEST_F(ImplantPanelTest, TheParallelButtonComesWithASecondImplantWhoseAbutmentHasAnAxis) {
  // With a single implant there is nothing to be parallel to, so the button is absent. Then the
  // second implant, which is active, decides: changing its company takes the button away although
  // both implants are still there.
  addImplant(3, 6);
  EXPECT_THAT(visibleLabels(), testing::Not(testing::Contains("labelAbutmentSetParallel")));
  oxaImplant& second = addImplant(3, 4);
  EXPECT_THAT(visibleLabels(), testing::Contains("labelAbutmentSetParallel"));
  second.setCompany("Paris");
  refresh();
  EXPECT_THAT(visibleLabels(), testing::Not(testing::Contains("labelAbutmentSetParallel")));
}

TEST_F(ImplantPanelTest, RenumberingMovesTheImplantToAFreeToothAndMarksTheCaseModified) {
  oxaImplant& implant = addImplant(3, 6);
  addImplant(3, 5);
  // The implant at 35 was added last and is active. The touch brings the one at 36 back into the
  // panel, whose menu would otherwise renumber the wrong implant.
  implant.mesh.touch();
  refresh();
  session.SetModifiedFlag(false);
  chooseInNextMenu("37");
  click(label(1));
  EXPECT_EQ(implant.getFdiNumber(), 37);
  EXPECT_TRUE(session.isModified());
  EXPECT_EQ(label(2)->text(), "37");

  // A tooth held by another implant is left out of the menu, while free neighbours on both sides
  // are offered. The implant's own tooth is a case of its own and is checked with the second menu.
  EXPECT_FALSE(offered.contains("35")) << "another implant's";
  EXPECT_TRUE(offered.contains("36") && offered.contains("38"));

  // The first renumbering has set the flag. It is cleared again so that the last check can show
  // that a menu left without a choice doesn't mark the case.
  session.SetModifiedFlag(false);
  chooseInNextMenu("");
  click(label(1));
  EXPECT_EQ(implant.getFdiNumber(), 37);
  EXPECT_TRUE(offered.contains("37")) << "its own";
  EXPECT_FALSE(session.isModified());
}

// The texts that the 3-D view writes over its picture.
QStringList volumeViewTexts(CTarveluneDoc& doc) {
  QStringList texts;
  vtkActor2DCollection* actors = doc.sliceViews().getVolumeView()->getRenderer()->GetActors2D();
  // A VTK collection keeps its own place in the walk. It has to be set back to the start, or
  // GetNextActor2D() would go on from wherever the last walk stopped.
  actors->InitTraversal();
  while (vtkActor2D* actor = actors->GetNextActor2D()) {
    auto* text = vtkTextActor::SafeDownCast(actor);
    // The cast gives null for 2-D actors that are not texts, and an actor may have no input yet.
    // Hidden texts are left out because the tests ask what the user can read in the picture.
    if (text && text->GetVisibility() && text->GetInput()) texts << text->GetInput();
  }
  return texts;
}

TEST_F(ImplantPanelTest, ARenumberedImplantIsLabelledWithItsNewToothInTheThreeDView) {
  doc.display().setShowImplantLabels(true);
  oxaImplant& implant = addImplant(3, 6);
  implant.mesh.setPolyData(test::tetrahedron(2));
  doc.implants().showInViews(implant);
  refresh();
  // Makes sure that the old label was really drawn. Without this, the later check that "36" is
  // gone would also pass in a view that never wrote labels.
  ASSERT_TRUE(volumeViewTexts(doc).contains("36"));

  chooseInNextMenu("37");
  click(label(1));
  ASSERT_EQ(implant.getFdiNumber(), 37);
  EXPECT_TRUE(volumeViewTexts(doc).contains("37"));
  EXPECT_FALSE(volumeViewTexts(doc).contains("36"));
}

TEST_F(ImplantPanelTest, ALockedImplantIsNotRenumberedButStillUnlocks) {
  oxaImplant& implant = addImplant(3, 6);
  doc.objects().setPositionLocked(&implant.mesh, true);
  refresh();
  session.SetModifiedFlag(false);
  click(label(1));
  // The click on a locked implant's number must not open a menu, so no popup may be left standing
  // after it. The tooth, the modified flag and the help window then show that the lock answered in
  // its place.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(implant.getFdiNumber(), 36);
  EXPECT_FALSE(session.isModified());
  EXPECT_TRUE(window->helpWindow().isVisible());
  click(label(21));
  EXPECT_FALSE(doc.objects().isPositionLocked(&implant.mesh));
}

// Unlocking by the label shows the lock's help and leaves it open. Deleting the implant then has
// to close it, even though the lock itself is already off by that time.
TEST_F(ImplantPanelTest, TheLocksHelpGoesWithTheLastImplant) {
  oxaImplant& implant = addImplant(3, 6);
  doc.objects().setPositionLocked(&implant.mesh, true);
  refresh();
  click(label(21));
  ASSERT_TRUE(window->helpWindow().isVisible()) << "unlocking tells what the lock does";
  prompts.answers = {QMessageBox::Yes};
  click(label(28));
  settle();
  ASSERT_TRUE(doc.implants().getImplants().empty());
  EXPECT_FALSE(window->helpWindow().isVisible()) << "no implant is left to lock or unlock";
}

TEST_F(ImplantPanelTest, AKitThatStepsTheSleeveDistanceByATenthOffersItsWholeRange) {
  oxaImplant& implant = addImplant(3, 6);
  session.SetModifiedFlag(false);
  QStringList groups;
  const test::WindowAnswers<QMenu> chooser([&groups](QMenu& menu) {
    for (QAction* group : menu.actions()) {
      // The distances come in two levels: a group such as "2." holds the entries that begin with
      // it, here "2.5". Entries without a submenu are no groups and are passed over, so the first
      // and last group give the ends of the range.
      if (!group->menu()) continue;
      groups << group->text();
      for (QAction* entry : group->menu()->actions())
        if (entry->text() == "2.5") entry->trigger();
    }
    // Triggering an entry from code doesn't close the menu that holds it. The menu is closed by
    // hand, or the click below would not come back.
    menu.close();
  });
  click(label(12));
  EXPECT_DOUBLE_EQ(implant.getDistSleeve(), 2.5);
  EXPECT_TRUE(session.isModified());
  EXPECT_EQ(label(12)->text(), "Distance\n2.5");
  ASSERT_FALSE(groups.isEmpty());
  EXPECT_EQ(groups.front(), "0.");
  EXPECT_EQ(groups.back(), "24.");
}

TEST_F(ImplantPanelTest, AChosenOuterSleeveDiameterIsTakenInWholeHundredths) {
  oxaImplant& implant = addImplant(3, 6);
  ASSERT_EQ(implant.getSurgicalKitEnum(), 0);
  session.SetModifiedFlag(false);
  // The implant keeps a radius, while the menu and the label speak of diameters. With an outer
  // radius of 2.5, say, the diameter is 5 and the entry looked for is "5.50", with the two
  // decimals that the menu writes.
  const double outer = 2 * implant.getSleeveOuterRadius();
  const QString wanted = QString::number(outer + 0.5, 'f', 2);
  bool found = false;
  const test::WindowAnswers<QMenu> chooser([&](QMenu& menu) {
    for (QAction* group : menu.actions()) {
      if (!group->menu()) continue;
      for (QAction* entry : group->menu()->actions()) {
        if (entry->text() != wanted) continue;
        found = true;
        entry->trigger();
      }
    }
    menu.close();
  });
  click(label(10));
  // Tells a missing entry apart from one that was chosen but not taken over, and prints the text
  // that was looked for.
  EXPECT_TRUE(found) << wanted.toStdString();
  EXPECT_NEAR(2 * implant.getSleeveOuterRadius(), outer + 0.5, 1e-9);
  EXPECT_TRUE(session.isModified());
}

// The drill diameter belongs to the partner maker's implant alone: another object that becomes
// active does not show it, nor the number of the implant that was active before.
TEST_F(ImplantPanelTest, ThePartnerImplantsDrillDiameterGoesWithIt) {
  oxaImplant& partner = addImplant(3, 6);
  partner.setCompany("Faltrum");
  partner.setImplantDrillDiameter("2.8");
  partner.mesh.touch();
  refresh();
  ASSERT_TRUE(label(54)->isVisible());
  EXPECT_EQ(label(54)->text(), "Drill Diameter:2.8");

  // Adding the second implant makes it active, so the drill label must go although the partner's
  // implant is still in the case. Touching the partner brings the label back, and a scan in its
  // place hides it once more.
  oxaImplant& other = addImplant(3, 5);
  ASSERT_EQ(doc.selection().getActiveImplant(), &other);
  EXPECT_FALSE(label(54)->isVisible());
  partner.mesh.touch();
  refresh();
  EXPECT_TRUE(label(54)->isVisible());
  addScan();
  EXPECT_FALSE(label(54)->isVisible());
}

// The drill dialog stays open beside the views; while it is, the label opens no second one, and an
// implant that goes meanwhile is left alone when the dialog is accepted.
TEST_F(ImplantPanelTest, TheDrillDialogIsOneAtATimeAndLeavesAnImplantThatWentAlone) {
  oxaImplant& partner = addImplant(3, 6);
  partner.setCompany("Faltrum");
  partner.mesh.touch();
  refresh();
  // Searches the window anew at each call, so it counts the dialogs that exist at that moment,
  // hidden ones included.
  const auto dialogs = [this] { return window->findChildren<QDlgSurgicalKitSelect*>(); };
  click(label(54));
  ASSERT_EQ(dialogs().size(), 1);
  // A QPointer turns null when its dialog is destroyed, which the test relies on below; a plain
  // pointer would be left dangling.
  QPointer<QDlgSurgicalKitSelect> dialog = dialogs().front();
  EXPECT_TRUE(dialog->isVisible());
  click(label(54));
  EXPECT_EQ(dialogs().size(), 1);

  // The implant goes while the dialog made for it is still open. Accepting the dialog afterwards
  // must find no implant to write to: the case stays unmodified and no implant comes back.
  ASSERT_TRUE(doc.implants().deleteImplantAtPosition(3, 6));
  session.SetModifiedFlag(false);
  dialog->accept();
  settle();
  EXPECT_FALSE(session.isModified());
  EXPECT_EQ(doc.implants().getImplants().size(), 0u);
  // Qt puts off a deleteLater() until control returns to a suitable event loop, which a running
  // test may not do in time. Sending the pending events by hand destroys the dialog now, so that
  // the null check is reliable.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());

  // Once it is closed the label opens one again.
  oxaImplant& next = addImplant(3, 5);
  next.setCompany("Faltrum");
  next.mesh.touch();
  refresh();
  click(label(54));
  EXPECT_EQ(dialogs().size(), 1);
  dialogs().front()->reject();
}

// Fixation pins are numbered along the arch among their own kind; implants do not count.
TEST_F(ImplantPanelTest, AFixationPinIsNumberedAmongThePinsAlongTheArch) {
  // Company and series make an implant count as a fixation pin, as the check of isPifFixationPin()
  // confirms. They are set after addImplant() has refreshed the panel, so the loop below touches
  // each pin and refreshes before reading the labels.
  const auto addPin = [this](int quadrant, int position) -> oxaImplant& {
    oxaImplant& pin = addImplant(quadrant, position);
    pin.setCompany("Generic Pif");
    pin.setSeries("Fixation");
    pin.setDiameterText("1.5");
    return pin;
  };
  // The implant at 41 lies between the pins on the way along the arch from 34 to 45. If it were
  // counted, the pin at 45 would be FP:3 instead of FP:2. The right pin is also added first, which
  // shows that the order of adding doesn't matter.
  addImplant(4, 1);
  oxaImplant& right = addPin(4, 5);
  oxaImplant& left = addPin(3, 4);
  ASSERT_TRUE(left.isPifFixationPin());
  for (const auto& [pin, number] : {std::pair(&left, "FP:1"), std::pair(&right, "FP:2")}) {
    pin->mesh.touch();
    refresh();
    EXPECT_EQ(label(2)->text(), number);
    EXPECT_EQ(label(3)->text(), "fixation pins");
    EXPECT_FALSE(label(12)->isVisible()) << "a pin keeps no sleeve distance";
  }
}

// The box that opens when the mouse enters a value label, and closes when it has left both.
TEST_F(ImplantPanelTest, ThePlusMinusBoxOpensOnlyWhereThereIsAStepAndGoesWhenTheMouseLeaves) {
  auto* box = window->findChild<plusMinusBox*>();
  ASSERT_NE(box, nullptr);
  // Hands the event straight to the label, so entering works without moving the mouse. For
  // leaving, the true position of the cursor matters too, which is why the test sets it before
  // each Leave.
  const auto hover = [&](int id, QEvent::Type type) {
    QEvent event(type);
    QApplication::sendEvent(label(id), &event);
    settle();
  };
  // Stepping to the next implant is allowed as a command even before there is one. The box staying
  // shut over a lone implant is therefore due to the missing second implant, not to a disabled
  // command.
  ASSERT_TRUE(doc.commands().canRun(ImplActivateNext));

  addImplant(3, 6);
  hover(2, QEvent::Enter);
  EXPECT_FALSE(box->isVisible()) << "no other implant to step to";

  addImplant(3, 5);
  hover(2, QEvent::Enter);
  ASSERT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isPlusEnabled() && box->isMinusEnabled());
  // The label's area is in screen coordinates, while the box's geometry is relative to its parent.
  // The box is moved into screen coordinates below before the two are compared.
  const QRect labelArea(label(2)->mapToGlobal(QPoint(0, 0)), label(2)->size());
  EXPECT_TRUE(box->geometry()
                  .translated(box->parentWidget()->mapToGlobal(QPoint(0, 0)))
                  .intersects(labelArea))
      << "the mouse reaches the box without leaving the label";

  QCursor::setPos(labelArea.center());
  hover(2, QEvent::Leave);
  EXPECT_TRUE(box->isVisible()) << "still over the label";
  // The box opens above its label, so a point 300 pixels below the label's centre lies outside
  // both, and the box may close.
  QCursor::setPos(labelArea.center() + QPoint(0, 300));
  hover(2, QEvent::Leave);
  EXPECT_FALSE(box->isVisible());

  hover(16, QEvent::Enter);
  EXPECT_FALSE(box->isVisible());
}

// The box opens above its label, over the view above the toolbar: the view's own window stands
// above all that the main window draws, and takes the clicks of what it covers. Nothing of the
// main window lies under the box there either, so what its picture leaves uncovered stays dark.
TEST_F(ImplantPanelTest, EveryPartOfThePlusMinusBoxIsShownAndTakesItsClicksOverTheView) {
  auto* box = window->findChild<plusMinusBox*>();
  ASSERT_NE(box, nullptr);
  addImplant(3, 6);
  addImplant(3, 5);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(label(2), &enter);
  settle();
  ASSERT_TRUE(box->isVisible());
  const QRect area(box->mapToGlobal(QPoint()), box->size());
  const auto globalRect = [](const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
  };
  const auto views = window->findChildren<ViewFrame*>();
  // A condition of the test: if the box missed the views, nothing could cover it and the checks
  // below would prove nothing.
  ASSERT_TRUE(std::ranges::any_of(views, [&](const ViewFrame* view) {
    return view->isVisible() && globalRect(view).intersects(area);
  })) << "the box stands clear of the views here";

  const std::vector<const QWidget*> own = test::ownWindowsFromTheTop(*window);
  // The corners of a QRect are its last pixels inside, so the five points all belong to the box:
  // at a width of 60 the right edge is at x + 59.
  for (const QPoint at :
       {area.topLeft(), area.topRight(), area.center(), area.bottomLeft(), area.bottomRight()}) {
    // The list runs from the top window down, so the first one that holds the point is the one
    // that gets its click. Reaching the end means that the main window itself would get it.
    const auto above = std::ranges::find_if(
        own, [&](const QWidget* widget) { return globalRect(widget).contains(at); });
    EXPECT_TRUE(above != own.end() && *above == box)
        << at.x() << "," << at.y() << " goes to "
        << (above == own.end() ? "the main window" : test::describeWidget(**above));
  }

  // The picture's border runs along the box's top and bottom, no darker than itself.
  const auto edgesShown = [&] {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    // The grabbed picture is in device pixels, so the 4 pixels left out at each corner grow with
    // the screen's scale: at 1.5 they are 6. Rounding up keeps a partly covered pixel out of the
    // check.
    const int corner = qCeil(4 * shot.devicePixelRatio());
    for (int x = corner; x < shot.width() - corner; ++x) {
      for (const int y : {0, shot.height() - 1}) {
        // Gray runs from 0 for black to 255 for white. One pixel under 100 in the first or last
        // row is enough to call the edge dark.
        if (qGray(shot.pixel(x, y)) < 100) return false;
      }
    }
    // A failed grab gives an image of no width, for which the loop above checks nothing. It must
    // not pass as a good picture.
    return !shot.isNull();
  };
  // The screen may show the box a little after Qt has painted it, so the picture is taken again
  // until it is right or the wait runs out.
  EXPECT_TRUE(test::waitUntil(edgesShown)) << "a dark line along an edge of the box";
}

// A catalogue abutment has its maker's shape: the free abutment's sizes leave the panel, and the
// visibility bar offers the add-on button. The two keys are those the case file keeps.
TEST_F(ImplantPanelTest, ACatalogueAbutmentTakesAwayTheFreeAbutmentsSizesAndBringsTheAddOnButton) {
  oxaImplant& implant = addImplant(3, 6);
  doc.display().setShowAbutments(true);
  ASSERT_TRUE(doc.commands().isOn(ShowAbutment));
  // Asks for the bar's update each time, as it doesn't come with refresh(), which requests the
  // middle toolbars alone. isHidden() looks at the button's own state, whether or not the bar is
  // on screen.
  const auto addOnButtonShown = [&] {
    doc.ui().request(Refresh::BottomToolbar);
    settle();
    return !window->visibilityBar().findButton(21)->isHidden();
  };
  refresh();
  EXPECT_TRUE(label(15)->isVisible());
  EXPECT_FALSE(addOnButtonShown());

  oxaPolyData* abutment = doc.objects().addPolyData(test::tetrahedron(2), "Abutment-X;");
  // The surface becomes this implant's abutment by its attributes: one names the implant by its
  // id, the other tells the kind. The lookup that follows proves that the link is found before the
  // panel is judged by it.
  setAttribute(abutment, toQString(implant.ModelObjectId()), "AbutmentOfImplant");
  setAttribute(abutment, "Abutment", "AbutmentKind");
  ASSERT_EQ(doc.implants().catalogueAbutments().findAnchorPolyDataOf(implant), abutment);
  implant.mesh.touch();
  refresh();
  EXPECT_FALSE(label(15)->isVisible());
  EXPECT_TRUE(addOnButtonShown());
}

// The sample catalogue with an abutment that takes one add-on, and a kit whose sleeves are known
// by their descriptions, on an implant of the catalogue.
class CataloguePanelTest : public ImplantPanelTest {
 protected:
  CataloguePanelTest() {
    // The tests write to the catalogue, so they work on a copy in the scratch folder and leave the
    // shared sample as it is. The check is an EXPECT because the ASSERT macros can't be used in a
    // constructor.
    EXPECT_TRUE(QFile::copy(sampleCataloguePath(), path));
    // The new abutment and its add-on borrow the mesh of a sleeve, so no mesh bytes have to be
    // written here. The add-on's matrix is the identity but for a 2 at the end of the third row,
    // which moves the cap 2 along the third axis. The last statement ties sleeve 500 to the sample
    // implant at the single distance of 6.
    test::writeBytes(folder / "add-on.sql", R"(
        INSERT INTO abutment (id, company_id, series, order_code, axis, color) VALUES
          (1, 1, 'S', 'ABU-1', '0 0 0 0 0 1', '10,20,30');
        INSERT INTO abutment_model SELECT 1, polfile FROM sleeve_model LIMIT 1;
        INSERT INTO abutment_addon (id, name, order_code) VALUES (5, 'Cap 2 mm', 'CAP-1');
        INSERT INTO abutment_addon_model SELECT 5, polfile, 0 FROM sleeve_model LIMIT 1;
        INSERT INTO abutment_abutment_addon VALUES
          (1, 5, '{"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,2, 0,0,0,1]}');
        INSERT INTO surgical_kit (id, company_id, enum, name, description) VALUES
          (79, 1, 'steco_EV_Kit', 'EV kit', 'EV kit');
        INSERT INTO sleeve (id, surgical_kit_id, order_code, name, description, length,
                            inner_radius, thickness) VALUES
          (500, 79, 'EV-SL', 'EV sleeve', 'EV sleeve 5 mm, bore 5 mm', 5, 2.5, 0.5);
        INSERT INTO implant_sleeve (implant_id, sleeve_id, min_dist, max_dist)
          SELECT id, 500, 6, 6 FROM implant WHERE order_code = 'SMP-ST-40-100';)");
    // With -bail, sqlite3 stops at the first statement that fails and returns an error, so a
    // script that no longer fits the catalogue's tables is noticed here and not in a later test.
    EXPECT_EQ(test::runCommand(QString("sqlite3 -bail '%1' < '%2'")
                                   .arg(path, (folder / "add-on.sql").c_str())
                                   .toStdString())
                  .exitCode,
              0);
    // The catalogue is opened after the script has run, so that it finds the added rows.
    catalogue = buildRepositories({}, prompts, path);
    // Its check for damage reads the file, which a test changes later.
    catalogue.survey->wait();
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    // As the program starts: the planner hears of the implants' abutments and add-ons.
    withCatalogue.environment = &environment;
    // The document has to know the application with the catalogue before onServicesReady() is
    // called, and both come before the implant is inserted from its catalogue description.
    doc.surroundings().application = &withCatalogue;
    doc.loading().onServicesReady();
    implant = doc.implants().insertImplantFromDescription(3, 6, kSampleImplant);
    EXPECT_NE(implant, nullptr);
    // The order code links the implant to the abutment row written above, and so decides which
    // add-ons the menu offers. The touch and refresh bring the result into the panel.
    implant->setOrderCodeAbutment("ABU-1");
    implant->mesh.touch();
    refresh();
  }

  // The document lives in the base fixture and outlasts withCatalogue, which is a member here.
  // Putting the base's application back keeps the document from holding a pointer to a destroyed
  // object while the base is taken down.
  ~CataloguePanelTest() override { doc.surroundings().application = &application; }

  struct CatalogueApplication : Application {
    ImplantEnvironment* implantEnvironment() override { return environment; }
    ImplantEnvironment* environment = nullptr;
  };

  CatalogueApplication withCatalogue;
  // The order of these members counts: path is formed from folder and must follow it. On the way
  // down the catalogue is destroyed first, while the folder that holds its file still exists.
  test::ScratchFolder folder;
  QString path = (folder / "catalogue.db").c_str();
  ScopedImplantEnvironment environment;
  Catalogue catalogue;
  oxaImplant* implant = nullptr;
};

// The add-on is chosen from the catalogue's list for the abutment, and put on it in the case.
TEST_F(CataloguePanelTest, TheAddOnMenuOffersTheAbutmentsAddOnsAndPutsTheChosenOneOnIt) {
  CatalogueAbutments& abutments = doc.implants().catalogueAbutments();
  // The abutment itself must be in the case before an add-on can be put on it.
  // findAnchorPolyDataOf() finds the abutment's surface, whereas findAnchorPolyData(), used below,
  // finds that of the add-on.
  ASSERT_TRUE(abutments.findAnchorPolyDataOf(*implant));
  ASSERT_TRUE(label(53)->isVisible());
  EXPECT_EQ(label(53)->text(), "Abutment cap");
  session.SetModifiedFlag(false);

  chooseInNextMenu("CAP-1;Cap 2 mm");
  click(label(53));
  EXPECT_THAT(offered, ElementsAre("No Abutment Cap", "CAP-1;Cap 2 mm"));
  EXPECT_EQ(implant->getOrderCodeAbutmentAddOn(), "CAP-1");
  EXPECT_TRUE(abutments.findAnchorPolyData(*implant)) << "the add-on's surface";
  EXPECT_TRUE(session.isModified());
  EXPECT_EQ(label(53)->text(), "Abutment cap CAP-1");

  // No cap is no add-on of the catalogue's: the implant keeps none.
  chooseInNextMenu("No Abutment Cap");
  click(label(53));
  EXPECT_EQ(implant->getOrderCodeAbutmentAddOn(), "");
  EXPECT_FALSE(abutments.findAnchorPolyData(*implant));
  EXPECT_EQ(label(53)->text(), "Abutment cap");

  // A locked implant keeps its add-on, and no menu opens.
  chooseInNextMenu("CAP-1;Cap 2 mm");
  click(label(53));
  doc.objects().setPositionLocked(&implant->mesh, true);
  refresh();
  // This second watcher is there to count: its opened() has to stay 0, which shows that the lock
  // stopped the menu itself and not just the choice made in it.
  const test::WindowAnswers<QMenu> closer([](QMenu& menu) { menu.close(); });
  click(label(53));
  EXPECT_EQ(closer.opened(), 0);
  EXPECT_EQ(implant->getOrderCodeAbutmentAddOn(), "CAP-1");
}

// In the implant step the button stands in the panel, uncovered and named by its tip; a click
// puts a copy of the active implant where the slices cross, at the nearest free tooth.
TEST_F(CataloguePanelTest, TheAddImplantButtonCopiesTheActiveImplantWhereTheSlicesCross) {
  QPushButton* button = nullptr;
  for (auto* each : panel().findChildren<QPushButton*>())
    if (each->toolTip() == "Add implant") button = each;
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  // Two sides of being uncovered: the visible region has to be the button's whole area, and the
  // window has to find the button, not another widget, at its centre.
  EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect());
  EXPECT_EQ(window->childAt(button->mapTo(window.get(), button->rect().center())), button);
  // Pictures are kept only when the environment variable names a folder for them. In other runs
  // the window is not maximised and the test goes on in its normal size.
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS")) {
    // The whole screen, the window maximised and the button's tip shown.
    window->showMaximized();
    settle();
    EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect());
    QToolTip::showText(button->mapToGlobal(button->rect().center()), button->toolTip(), button);
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString("%1/add-implant-button.png").arg(keep));
  }

  doc.selection().activateImplant(implant, false, false);
  const auto crossing = views.getSliceCrossing();
  ASSERT_TRUE(crossing);
  // Where the slices cross at the implant at 36, the user is asked first, and asked again where
  // the crossing's nearest tooth is the one that holds it.
  const Point3d& p = crossing->point;
  // Moves the present implant onto the crossing, so that the copy would land on it. That raises
  // both questions: whether to place it in spite of the overlap, and whether to go on although
  // tooth 36 is taken. Each needs its Yes.
  doc.objects().setObjectTransform(&implant->mesh,
                                   ON_Xform::Translation(ON_3dVector(p[0], p[1], p[2])),
                                   ViewType::Unassigned, false);
  prompts.answers = {QMessageBox::Yes, QMessageBox::Yes};
  click(button);
  const std::vector<oxaImplant*> implants = doc.implants().getImplants();
  ASSERT_EQ(implants.size(), 2u) << prompts.text();
  EXPECT_THAT(prompts.text(), HasSubstr("might intersect with the existing one"));
  EXPECT_THAT(prompts.text(), HasSubstr("Tooth 36, nearest to the crossing of the slices, holds"));
  // The list's order is not taken for granted: of the two implants, the added one is the one that
  // isn't the fixture's.
  const oxaImplant* added = implants[0] == implant ? implants[1] : implants[0];
  EXPECT_EQ(added->getOrderCode(), implant->getOrderCode());
  // The placement maps the implant's own origin into the case, so this is where the copy stands.
  // It has to meet the crossing to within a millionth.
  const ON_3dPoint at = added->getPlacement() * ON_3dPoint(0, 0, 0);
  EXPECT_LT(distanceBetween({at.x, at.y, at.z}, crossing->point), 1e-6);
  EXPECT_EQ(doc.selection().getActiveImplant(), added);
}

// That kit is shown by its sleeve, as the kit menu offers it.
// The catalogue's body of the sample implants, once with its mesh and once with bytes that are no
// mesh: the second stands nowhere, and the panel says so under its name.
TEST_F(CataloguePanelTest, AScanBodyWhoseMeshDoesNotReadIsNamedAsNotLoaded) {
  const auto bodyLabelOn = [this](int position) {
    // Each call builds its own registry, so the second one reads the mesh from the changed
    // database instead of relying on what the first had read.
    oxaScanBodyRegistry registry(catalogue.implants, catalogue.scanbodies);
    environment.scanBodies = &registry;
    oxaImplant* placed = doc.implants().insertImplantFromDescription(3, position, kSampleImplant);
    EXPECT_TRUE(placed && placed->getScanBody());
    if (placed) placed->mesh.touch();
    refresh();
    const QString text = label(56)->isVisible() ? label(56)->text() : QString();
    // The registry is a local variable. The environment's pointer to it must be cleared before it
    // goes out of scope.
    environment.scanBodies = nullptr;
    return text;
  };
  EXPECT_EQ(bodyLabelOn(5), "ScanBody\nSMP-SB-IMPLANT");
  // Changes the mesh behind the open catalogue. The next body should still be known by its name,
  // with the note that it was not loaded.
  EXPECT_EQ(test::runCommand(QString("sqlite3 -bail '%1' \"UPDATE scanbody_model SET polfile = "
                                     "X'00112233445566778899'\"")
                                 .arg(path)
                                 .toStdString())
                .exitCode,
            0);
  EXPECT_EQ(bodyLabelOn(4), "ScanBody\nSMP-SB-IMPLANT (not loaded)");
}

TEST_F(CataloguePanelTest, TheKitOfSleevesKnownByTheirDescriptionShowsTheSleeve) {
  // Kit 79 is the one that the fixture's script adds. The label shows the description of its
  // sleeve, not the name of the kit.
  implant->setSurgicalKit(79);
  refresh();
  ASSERT_EQ(implant->getSurgicalKitEnum(), 79);
  EXPECT_EQ(label(7)->text(), "EV sleeve 5 mm, bore 5 mm");
}

// The partner edition shows the guide number where the sleeve distance stands, and steps nothing.
TEST_F(CataloguePanelTest, ThePartnerEditionsGuideNumberOpensNoStepBox) {
  auto* box = window->findChild<plusMinusBox*>();
  ASSERT_NE(box, nullptr);
  // Hides the box again before returning, so that a box left from the first call can't be taken
  // for one opened by the second.
  const auto boxOver12 = [&] {
    refresh();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(label(12), &enter);
    settle();
    const bool shown = box->isVisible();
    box->hide();
    return shown;
  };
  // Shows that the box does open over this label with the same implant. When it stays shut below,
  // the changed edition is the one thing that differs.
  ASSERT_TRUE(boxOver12()) << "the catalogue's distances step";
  doc.account().edition = Edition(8);
  EXPECT_FALSE(boxOver12());
  EXPECT_TRUE(label(12)->text().startsWith("GN:"));
}

// A sleeve support of the template design, with its glue channels in the panel.
class TemplatePanelTest : public MiddleToolbarsTest {
 protected:
  TemplatePanelTest() {
    // The setting and the version layer are in place before the toolbars are refreshed for the
    // state of the steps, and that comes before the click on the template step. The sleeve support
    // is begun last, within that step.
    doc.account().settings.cf602Flag = true;
    session.model().getCurrentVersionLayer();
    session.model().addVersionLayer(0, "first", "me");
    addScan();
    const auto implant = std::make_shared<oxaImplant>(4, 6);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    doc.workflow().refreshToolbarsForStepStates();
    settle();
    prompts.answers = {QMessageBox::No};  // the model step is left unapproved
    click(window->stepBar().toolbar().steps().getStepButton(kTemplateStep));
    doc.runGuiCommand(StentSleeveSupport, kCommandOn);
    refresh();
  }

  // Gives a reference without checking for null, so it is good only while the case has a design,
  // which the constructor sees to.
  oxaStent& stent() { return *doc.templateWorkflow().getStent(); }
  QUndoStack& undo() { return doc.workflow().getUndoStack(); }
  /// The design step maximises the 3-D view: its toolbar is the one below that view.
  MidToolbarLabel* label(int id) const {
    // This label() hides the one of the base fixture, so the tests below read the panel under the
    // maximised view. The helpers inherited from the base, such as visibleLabels(), still look at
    // the other panel.
    return window->middleToolbars().maximizedPanel().findLabel(id);
  }
};

TEST_F(TemplatePanelTest, TheGlueChannelsShowTheDesignAndEachChangeIsOneUndoStep) {
  ASSERT_EQ(stent().currentKind, SleeveSupport);
  stent().setGlueParameter(61, 3);
  refresh();
  EXPECT_TRUE(label(59)->isVisible() && label(61)->isVisible());
  EXPECT_EQ(label(59)->text(), "Vertical glue channel OFF");
  EXPECT_EQ(label(61)->text(), "Glue channels\n3");
  EXPECT_EQ(label(62)->text(), "Glue channel diameter\n1");

  // Counted after the channels were set to 3 directly, so the difference covers just the user's
  // changes: one click and two steps of the box make 3. The diameter goes from 1 to 0.9, a tenth
  // for each step.
  const int steps = undo().count();
  click(label(59));
  EXPECT_TRUE(stent().getGlueVert());
  EXPECT_EQ(label(59)->text(), "Vertical glue channel ON");
  window->middleToolbars().applyPlusMinus(61, +1);
  window->middleToolbars().applyPlusMinus(62, -1);
  settle();
  EXPECT_EQ(stent().getNumGlue(), 4);
  EXPECT_NEAR(stent().getGlueDiam(), 0.9, 1e-9);
  EXPECT_EQ(label(61)->text(), "Glue channels\n4");
  EXPECT_EQ(undo().count(), steps + 3);

  // Takes the three changes back in reverse order: the diameter, the number, the vertical channel.
  // The commands stay on the stack to be redone, until a new change is pushed.
  undo().undo();
  undo().undo();
  undo().undo();
  refresh();
  EXPECT_FALSE(stent().getGlueVert());
  EXPECT_EQ(stent().getNumGlue(), 3);
  EXPECT_EQ(label(61)->text(), "Glue channels\n3");

  // At its end a step changes nothing and leaves no step behind.
  for (int i = 0; i < 8; ++i) window->middleToolbars().applyPlusMinus(61, +1);
  EXPECT_EQ(stent().getNumGlue(), 9);
  EXPECT_EQ(undo().count(), steps + 6);

  doc.objects().setObjectLocked(&stent(), true);
  window->middleToolbars().applyPlusMinus(61, -1);
  EXPECT_EQ(stent().getNumGlue(), 9) << "a locked design";
}

// The number of a wire neither steps nor takes a click, and does not show a hand as if it did.
TEST_F(TemplatePanelTest, TheNumberOfAnElementThatItDoesNotStepOffersNoClick) {
  // The same label takes steps for a sleeve support, so its kind has to change with the element.
  // The clickable kind would by itself suggest a hand, hence the check that the cursor stays an
  // arrow.
  ASSERT_EQ(label(2)->getKind(), MidToolbarLabel::kValue) << "a sleeve support's steps";
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  refresh();
  ASSERT_EQ(stent().currentKind, BuccalWire);
  EXPECT_EQ(label(2)->getKind(), MidToolbarLabel::kClickable);
  EXPECT_EQ(label(2)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TemplatePanelTest, TheImprintsTitleAsksForItsTextAndTheChangeCanBeUndone) {
  // The text travels as an argument of the command, so this first imprint is made without a
  // dialog. The dialog comes with the click on the title.
  doc.executeCommand(StentName, kCommandOn, {}, NoGuiCommand, false, "ACME 7");
  refresh();
  ASSERT_EQ(stent().currentKind, Label);
  EXPECT_EQ(label(3)->text(), "Imprint\n'ACME 7'");

  QString offered;
  // The field's text is read before it is replaced, to show that the dialog starts from the
  // present imprint. An ASSERT that fails in here leaves just this handler.
  const test::WindowAnswers<QDialog> answer([&offered](QDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    offered = field->text();
    field->setText("Dr. Roe 12");
    dialog.accept();
  });
  click(label(3));
  EXPECT_EQ(offered, "ACME 7");
  EXPECT_EQ(stent().getLabel(), "Dr. Roe 12");
  EXPECT_EQ(label(3)->text(), "Imprint\n'Dr. Roe 12'");
  // The undo is checked on the design alone; no refresh follows, so the label's text is not looked
  // at again.
  undo().undo();
  EXPECT_EQ(stent().getLabel(), "ACME 7");
}

}  // namespace
