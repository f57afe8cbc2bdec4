/*
 * Drives the planning window as a user would, by key strokes, clicks, help events and close
 * requests, and reads the effect back from the undo stack, the prompts, the session and the stored
 * window settings. The shortcut tests start from three empty undo commands, so a single index
 * tells whether a key undid, redid or added a step. The closing tests set the session's mode and
 * modified flag, then ask the window to close. Answers have to be queued in prompts.answers before
 * the action, because questions are raised while the key or the close request is still being
 * handled.
 */
#include <QComboBox>
#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <QToolTip>

#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <numbers>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "controls/tool_button.h"
#include "dialogs/coordinate_system_chooser.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "storage/versions.h"
#include "support/settings/window_settings.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "volume/volume_data.h"
#include "widgets/arch/dental_notation_widget.h"

namespace {

class ShortcutTest : public WindowTest {
 protected:
  // A plain QUndoCommand changes nothing when undone, so these three steps can be taken back and
  // repeated without touching the document; only the index moves.
  ShortcutTest() {
    for (int i = 0; i < 3; ++i)
      doc.workflow().pushUndoCommand(std::make_unique<QUndoCommand>("move"));
    settle();
  }

  // The index counts the commands now in effect: 3 at the start, 2 after one undo, 3 again after a
  // redo, and one more for a newly pushed command.
  int changes() const { return doc.workflow().getUndoStack().index(); }
  // Focus is set first so that the widget receiving the key is also the one holding the focus;
  // keyClick itself sends press and release to the given target.
  static void type(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    target->setFocus();
    QTest::keyClick(target, key, modifiers);
  }
};

// A key event that a widget ignores travels on to its parents, so handling it at more than one
// level would undo several steps per stroke. The index goes 3, 2 by Ctrl+Z, 1 by Alt+Backspace, 2
// by Ctrl+Y and 3 by the button, where nothing is left to redo.
TEST_F(ShortcutTest, OneStrokeUndoesOneChangeThoughItPassesEveryParent) {
  QWidget* ignoresKeys = window->viewGrid().getView(1, 0);
  type(ignoresKeys, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(changes(), 2);
  type(window->viewGrid().axialView().getRenderWidget(), Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(changes(), 1);
  type(ignoresKeys, Qt::Key_Y, Qt::ControlModifier);
  click(window->stepBar().toolbar().controls().btnRedo);
  EXPECT_EQ(changes(), 3);
  EXPECT_FALSE(window->stepBar().toolbar().controls().btnRedo->isEnabled());
}

TEST_F(ShortcutTest, TextFieldsAndModalDialogsLeaveThePlanAlone) {
  QLineEdit field(window.get());
  field.show();
  QTest::keyClicks(&field, "note");
  // The field has an undo history of its own: Ctrl+Z takes back the typed text there and must not
  // reach the plan's stack, which is checked at the end.
  type(&field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "");

  QDialog dialog(window.get());
  // open() makes the dialog modal and returns at once; exec() would block here and the key could
  // not be sent.
  dialog.open();
  type(&dialog, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(changes(), 3);
}

TEST_F(ShortcutTest, DeleteActsOnlyInAViewAndHelpAndTipsFollowTheirOptions) {
  // The key asks to delete the active object.
  const vtkNew<vtkPolyData> mesh;
  doc.selection().activateModelObject(doc.objects().addPolyData(mesh, "scan"), false, false);
  prompts.answers = {QMessageBox::No};
  QLineEdit field(window.get());
  field.setText("note");
  field.show();
  type(&field, Qt::Key_Delete, {});
  // No question has come up so far, so the one found below stems from the same key in the axial
  // view.
  EXPECT_EQ(prompts.text(), "");
  type(window->viewGrid().axialView().getRenderWidget(), Qt::Key_Delete, {});
  EXPECT_EQ(prompts.text(), "Are you sure you want to delete the object 'scan'?");
  // The manual, which lies beside the program where there is one.
  type(&field, Qt::Key_F1, {});
  EXPECT_THAT(prompts.shown.back().text.toStdString(),
              testing::EndsWith("/Tarvelune_en.pdf' could not be found."));

  field.setToolTip("tip");
  // The hidden case comes first, so no tip from an earlier turn can still be visible when none is
  // expected.
  for (const bool tips : {false, true}) {
    session.options().m_bShowToolTips = tips;
    // Sending the help event directly spares the wait for the hover delay.
    QHelpEvent ask(QEvent::ToolTip, {2, 2}, field.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&field, &ask);
    EXPECT_EQ(QToolTip::isVisible(), tips);
    QToolTip::hideText();
  }
}

TEST_F(ShortcutTest, ReturnInTheAxialViewTogglesTheInsertionWhileTheToothButtonsChoosePositions) {
  const auto chartShown = [&] { return session.options().m_bShowDentalNotation; };
  // Tells by the wording of the prompt whether Return was taken as an attempt to go on without a
  // chosen position.
  const auto toldWhereToClick = [&] {
    return prompts.text().find("Please click at first on the magenta colored circles") !=
           std::string::npos;
  };
  QWidget* axial = window->viewGrid().axialView().getRenderWidget();
  type(axial, Qt::Key_Return, {});
  EXPECT_FALSE(chartShown()) << "no tooth buttons without a volume";

  // Being static, the image outlives the test body and with it the fixture's document that shows
  // it.
  static const ImagePointer image = test::imageOf(phantom::makeVolume());
  test::showImported(doc, image);
  doc.anatomy().showJawWidgets(kLowerJaw, false);
  settle();
  oxaDentalNotationWidget* chart = doc.anatomy().getDentalNotationWidget();
  // Asserted rather than expected, since the chart is dereferenced below.
  ASSERT_NE(chart, nullptr);
  ASSERT_FALSE(chartShown());
  type(axial, Qt::Key_Return, {});
  EXPECT_TRUE(chartShown()) << "the insertion begins on the tooth chart";
  // Not with a modifier, not in another view, not while the buttons insert wax-up teeth.
  type(axial, Qt::Key_Return, Qt::ShiftModifier);
  type(window->viewGrid().coronalView().getRenderWidget(), Qt::Key_Return, {});
  chart->insertMode = 1;
  type(axial, Qt::Key_Return, {});
  // One check covers the three strokes above: had one of them counted as the second Return, the
  // hint would have been shown.
  EXPECT_FALSE(toldWhereToClick());
  // With no tooth chosen, the second Return says how to choose one.
  chart->insertMode = 0;
  type(axial, Qt::Key_Return, {});
  EXPECT_TRUE(toldWhereToClick());
}

// Three tilts times six cases give 18 nudges, each of which has to be a single undo step of the
// given length, in the direction of the arrow on the screen. The turn with Ctrl, the strokes that
// must do nothing and the undo follow on the placement the last nudge leaves.
TEST_F(ShortcutTest, ArrowsNudgeTheActiveObjectWhereTheyPointInASliceViewAndCtrlTurnsIt) {
  const vtkNew<vtkPolyData> mesh;
  oxaPolyData* scan = doc.objects().addPolyData(mesh, "scan");
  doc.selection().activateModelObject(scan, false, false);
  settle();
  // Both lambdas read the object's transform anew at each call, so calls before and after a key
  // can be compared.
  const auto placement = [&] { return getObjectUserDataXform(scan); };
  const auto origin = [&] { return placement() * ON_3dPoint(0, 0, 0); };
  // Where a point falls on the view's screen: x to the right, y upwards, z into the screen.
  const auto onScreen = [](ViewFrame& view, const ON_3dPoint& point) {
    // The result is in the renderer's normalised view coordinates, not in model units, so only
    // signs and zeros of it are used below. It is copied at once, because the pointer leads into
    // the renderer's own array, which the next conversion overwrites.
    vtkRenderer* renderer = view.getRenderer();
    renderer->SetWorldPoint(point.x, point.y, point.z, 1);
    renderer->WorldToView();
    const double* seen = renderer->GetViewPoint();
    return ON_3dVector(seen[0], seen[1], seen[2]);
  };

  struct Case {
    const char* what;
    // Held by reference, so that comparing addresses further down tells which view it is.
    ViewFrame& view;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double length;
  };
  ViewFrame& axial = window->viewGrid().axialView();
  ViewFrame& coronal = window->viewGrid().coronalView();
  ViewFrame& sagittal = window->viewGrid().sagittalView();
  // Tilted either way, so that neither its own axis nor the line across it is a view's own.
  for (const double tilt : {0.3, 2.8, -2.5}) {
    // Turning about a level line gives the object's own axis a z of cos(tilt): about 0.96, -0.94
    // and -0.80. It points up once and down twice, so a step that took its sign from the axis
    // alone would go against the arrow in some cases.
    doc.objects().setObjectTransform(scan, ON_Xform::Rotation(tilt, {1, 0.2, 0}, {5, 6, 7}),
                                     ViewType::Unassigned, true);
    for (const auto& [what, view, key, modifiers, length] :
         {Case{"left in the axial view", axial, Qt::Key_Left, {}, 0.05},
          {"a large step right", axial, Qt::Key_Right, Qt::AltModifier, 0.2},
          {"up in the coronal view", coronal, Qt::Key_Up, {}, 0.05},
          {"left in the coronal view", coronal, Qt::Key_Left, {}, 0.05},
          {"right in the sagittal view", sagittal, Qt::Key_Right, {}, 0.05},
          {"down in the sagittal view", sagittal, Qt::Key_Down, Qt::AltModifier, 0.2}}) {
      const ON_3dPoint before = origin();
      // A transform applied to a vector leaves out its translation, so this is the direction of
      // the object's own axis, of length 1.
      const ON_3dVector axis = placement() * ON_3dVector(0, 0, 1);
      const ON_3dVector screenBefore = onScreen(view, before);
      // Read again for each case, because the stack already holds the initial commands and the
      // earlier nudges.
      const int index = changes();
      type(view.getRenderWidget(), key, modifiers);
      EXPECT_EQ(changes(), index + 1) << what;
      const ON_3dVector moved = origin() - before;
      EXPECT_NEAR(moved.Length(), length, 1e-9) << what;
      const ON_3dVector seen = onScreen(view, origin()) - screenBefore;
      // Converts the shift on the screen into progress in the arrow's direction: for Left, a
      // seen.x of -0.01 becomes 0.01. It must come out positive whatever the tilt.
      const double forward = key == Qt::Key_Left    ? -seen.x
                             : key == Qt::Key_Right ? seen.x
                             : key == Qt::Key_Up    ? seen.y
                                                    : -seen.y;
      EXPECT_GT(forward, 0) << what << " tilted by " << tilt;
      if (&view == &axial) continue;
      // In the coronal and sagittal views it goes along its own axis, or across it in the slice.
      const bool along = key == Qt::Key_Up || key == Qt::Key_Down;
      // A sideways step stays in the slice, so its depth on the screen must not change.
      if (!along) {
        EXPECT_NEAR(seen.z, 0, 1e-9) << what;
      }
      // For up and down the cross product vanishes when the move is parallel to the axis; for left
      // and right the dot product vanishes when it is perpendicular.
      EXPECT_NEAR(along ? ON_CrossProduct(moved, axis).Length() : ON_DotProduct(moved, axis), 0,
                  1e-9)
          << what << " tilted by " << tilt;
    }
  }

  // Ctrl turns by 0.2 degrees about the line of sight through its origin, and only left and right
  // do.
  const ON_Xform before = placement();
  type(axial.getRenderWidget(), Qt::Key_Left, Qt::ControlModifier);
  // What was done on top of the old placement, in world coordinates: placement = motion * before.
  const ON_Xform motion = placement() * before.Inverse();
  // The trace of a rotation is 1 + 2 cos(angle). For 0.2 degrees, 0.00349 radians, it is about
  // 2.9999878, from which acos gives the angle back, though without its sense.
  EXPECT_NEAR(std::acos((motion[0][0] + motion[1][1] + motion[2][2] - 1) / 2),
              0.2 * std::numbers::pi / 180, 1e-9);
  const double* sight = axial.getRenderer()->GetActiveCamera()->GetDirectionOfProjection();
  const ON_3dVector lineOfSight(sight[0], sight[1], sight[2]);
  // A rotation leaves the direction of its own axis unchanged, which shows that the axis is the
  // line of sight; the unmoved origin below shows that it passes through there.
  EXPECT_NEAR((motion * lineOfSight - lineOfSight).Length(), 0, 1e-9);
  EXPECT_NEAR(origin().DistanceTo(before * ON_3dPoint(0, 0, 0)), 0, 1e-9);
  // Taken before four strokes in a row that must not add a step, all covered by the one comparison
  // after them.
  const int index = changes();
  type(axial.getRenderWidget(), Qt::Key_Up, Qt::ControlModifier);
  // Nothing in the 3-D view, nothing with Shift, nothing for a locked object; undo takes it back.
  type(window->viewGrid().volumeView().getRenderWidget(), Qt::Key_Left, {});
  type(axial.getRenderWidget(), Qt::Key_Left, Qt::ShiftModifier);
  setIntAttribute(scan, 1, "LockPosition");
  type(axial.getRenderWidget(), Qt::Key_Left, {});
  EXPECT_EQ(changes(), index);
  type(axial.getRenderWidget(), Qt::Key_Z, Qt::ControlModifier);
  // The turn left the origin in place, so comparing the direction of one axis is enough to see
  // that it was undone, for an object that is locked by now.
  EXPECT_NEAR((placement() * ON_3dVector(1, 0, 0) - before * ON_3dVector(1, 0, 0)).Length(), 0,
              1e-12);
}

TEST_F(ShortcutTest, CtrlShiftLOffersTheLanguagesAndInstallsThePickedOne) {
  QStringList offered;
  // Has to be called before the key: the chooser runs its own event loop while the key is handled,
  // and the zero timer fires inside that loop, once the dialog is the active modal widget. A
  // negative pick closes the chooser without choosing.
  const auto answer = [&](int pick) {
    QTimer::singleShot(0, [&offered, pick] {
      auto* chooser = qobject_cast<DlgSelectCOOSys*>(QApplication::activeModalWidget());
      ASSERT_NE(chooser, nullptr);
      // The lambda runs once per opening, so the list must not grow from one to the next.
      offered.clear();
      for (int i = 0; i < chooser->comboBox->count(); ++i)
        offered << chooser->comboBox->itemText(i);
      if (pick < 0) return chooser->reject();
      chooser->comboBox->setCurrentIndex(pick);
      // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
      // it is emitted by hand.
      emit chooser->comboBox->activated(pick);
    });
  };
  QWidget* view = window->viewGrid().getView(1, 0);
  // Counted from zero, 5 is the last of the six languages, "de".
  answer(5);
  type(view, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(offered, QStringList({"en", "it", "es", "ru", "fr", "de"}));
  EXPECT_EQ(application.languages, QStringList{"de"});

  answer(-1);
  type(view, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(application.languages, QStringList{"de"}) << "a chooser closed without a pick";
  settle();
  const QWidgetList windows = QApplication::topLevelWidgets();
  EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
    return qobject_cast<DlgSelectCOOSys*>(w);
  })) << "neither chooser is left behind";
}

TEST_F(ShortcutTest, AKeyIsHeldUntilItsRelease) {
  QWidget* view = window->viewGrid().axialView().getRenderWidget();
  view->setFocus();
  // Press and release are sent apart, since keyClick would leave no moment between them in which
  // to ask.
  QTest::keyPress(view, Qt::Key_Shift);
  EXPECT_TRUE(doc.window().isKeyHeld(Qt::Key_Shift));
  QTest::keyRelease(view, Qt::Key_Shift);
  EXPECT_FALSE(doc.window().isKeyHeld(Qt::Key_Shift));
}

TEST_F(WindowTest, TitleNamesTheVersionInOneShortLine) {
  ASSERT_EQ(session.model().versionCount(), 2);
  session.model().addVersionLayer(1, "two\nimplants in the lower left", "me");
  session.setCaseTitle("Doe");
  settle();
  // The line break in the name is dropped without a space in its place, and the text is cut after
  // 20 characters, "twoimplants in the l", before the dots.
  EXPECT_EQ(window->windowTitle(), "(17) Doe  '#2: twoimplants in the l...'");
}

// Each case closes twice: Cancel must keep the window open, and the case's own button must let it
// go.
TEST_F(WindowTest, ClosingAsksWhatTheStateCallsFor) {
  const struct {
    int mode;
    bool modified;
    const char* question;
    QMessageBox::StandardButton leave;
  } cases[] = {
      {kEditingMode, false, "Exit planning software?", QMessageBox::Ok},
      {kEditingMode, true, "Save changes?", QMessageBox::No},
      {kViewingMode, true, "Do not create case and lose current planning data?", QMessageBox::Ok},
  };
  for (const auto& [mode, modified, question, leave] : cases) {
    // The turn before has closed the window, so it is shown again.
    window->show();
    session.setMode(mode, false, true);
    session.SetModifiedFlag(modified);
    openWindowSettings()->remove("");
    prompts.answers = {QMessageBox::Cancel, leave};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompts.shown.back().text, question);
    EXPECT_TRUE(window->close());
    // A close that goes through stores the window's size.
    EXPECT_EQ(openWindowSettings()->value("size"), window->size());
  }
}

// A locked version is read-only but for a template computed or an object moved: those are offered
// for saving, else they would be left in the autosave copy alone.
TEST_F(WindowTest, ClosingALockedVersionOffersToSaveWhatWasMovedInIt) {
  oxaPolyData* scan = doc.objects().addPolyData(test::tetrahedron(2), "scan");
  ASSERT_NE(scan, nullptr);
  window->show();
  session.setActiveMode(kReadOnlyMode, false, true);
  session.SetModifiedFlag(true);
  // Cancel is queued as a tripwire: if a question came up after all, it would keep the window open
  // and close() would return false. The modified flag alone must not raise one here.
  prompts.answers = {QMessageBox::Cancel};
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(prompts.shown.empty());

  window->show();
  doc.objects().setObjectTransform(scan, ON_Xform::Translation({1, 0, 0}), ViewType::Unassigned,
                                   true);
  prompts.answers = {QMessageBox::Cancel, QMessageBox::No};
  EXPECT_FALSE(window->close());
  // Counted before the second close, so this is the question the move alone has brought up.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown.back().text, "Save changes?");
  EXPECT_TRUE(window->close());

  // Saving clears the change with the modified flag.
  session.SetModifiedFlag(false);
  EXPECT_FALSE(session.hasTemplateChanges());
}

// Leaving a changed version for a locked one keeps the change in the case, unsaved: closing there
// lost it without a word.
TEST_F(WindowTest, ClosingOnALockedVersionOffersToSaveTheVersionLeft) {
  session.model().addVersionLayer(1, "moved 16", "me");
  ASSERT_EQ(session.model().versionCount(), 3);
  window->show();
  session.setMode(kEditingMode, false, true);
  const int changed = session.model().currentLayerIndex();
  // Picks a version other than the current one: 2 if that is 1, otherwise 1.
  const int locked = changed == 1 ? 2 : 1;
  setVersionLocked(session.model(), locked, true);
  doc.objects().addPolyData(test::tetrahedron(2), "DigitalWaxup-25");
  session.SetModifiedFlag(true);
  // The changed version must need saving and be editable before the switch, or the question at the
  // end would prove nothing.
  ASSERT_TRUE(session.needsSave() && session.isEditable());
  ASSERT_TRUE(doc.storage().versions().switchToVersion(locked));
  // The session is now read-only, yet the first close below still has to ask.
  ASSERT_FALSE(session.isEditable());
  prompts.answers = {QMessageBox::Cancel, QMessageBox::No};
  EXPECT_FALSE(window->close());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown.back().text, "Save changes?");
  EXPECT_TRUE(window->close());
}

// The versions' list locks a version without a save: what was changed in it before is the case's
// still, and closing quit without a word.
TEST_F(WindowTest, ClosingAVersionLockedOverItsChangesOffersToSaveThem) {
  window->show();
  session.setMode(kEditingMode, false, true);
  doc.objects().addPolyData(test::tetrahedron(2), "DigitalWaxup-25");
  session.SetModifiedFlag(true);
  // Locks the version being worked in while its change is unsaved, with no switch to another one.
  doc.executeCommand(oxaGuiCommand::eToggleLayerLock, session.getActiveVersionIndex());
  ASSERT_TRUE(session.isVersionLocked() && !session.isEditable());
  prompts.answers = {QMessageBox::Cancel, QMessageBox::No};
  EXPECT_FALSE(window->close());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown.back().text, "Save changes?");
  EXPECT_TRUE(window->close());
}

TEST_F(ShortcutTest, AFailedSaveKeepsTheWindowOpenAndWorking) {
  session.model().setCaseAttribute("17", "caseID", true);
  session.model().setCaseAttribute(doc.account().getUserId(), "UserID", true);
  // No folder can be created under /proc, so the write fails whatever rights the test runs with.
  session.setFilePath("/proc/no-such-folder/17-vol.oxa");
  prompts.answers = {QMessageBox::Ok};
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible() && session.isModified());
  EXPECT_THAT(prompts.text(), testing::HasSubstr("no-such-folder"));
  // The window must still act on shortcuts after the failed close: one undo takes the index from 3
  // to 2.
  type(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(changes(), 2);

  doc.window().ForceToClose();
  EXPECT_FALSE(window->isVisible());
  // Neither the refused close nor the forced one has stored a size.
  EXPECT_FALSE(openWindowSettings()->contains("size"));
}

}  // namespace
