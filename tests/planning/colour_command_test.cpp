/*
 * Tests the colour command on two routes: through its dialog with runGuiCommand, and directly with
 * the colour as text in executeCommand. The fixture sets the session to editing the lower jaw;
 * addScan supplies the object, and pickInDialog has to be called before the command, because the
 * dialog is answered while the command runs. Results are read from the object's colour and from
 * the colour steps on the undo stack.
 */
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "dialogs/case/color_selection_dialog.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/workflow/workflow.h"
#include "tests/casefile/samples.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/event_waits.h"

namespace {

using enum oxaGuiCommand;

class ColourCommand : public PlanningTest {
 protected:
  ColourCommand() {
    session.setCurrentJaw(kLowerJaw);
    session.setMode(kEditingMode, false, false);
  }

  int colourSteps() const {
    const QUndoStack& undo = doc.workflow().getUndoStack();
    int steps = 0;
    // The comparison adds 0 or 1, so steps of other kinds on the stack are passed over; the text
    // has to match to the full stop.
    for (int i = 0; i < undo.count(); ++i) steps += undo.text(i) == "the change of color.";
    return steps;
  }

  oxaPolyData* addScan(const QString& name, const QColor& colour) {
    oxaPolyData* scan = doc.objects().addPolyData(test::tetrahedron(2), name, colour);
    scan->touch();
    return scan;
  }

  /// Once the dialog is open: what it shows, then each colour picked in turn, then Cancel.
  void pickInDialog(std::vector<QColor> colours) {
    // Kept in a member because the dialog opens only after this function has returned; the colours
    // are captured by value for the same reason.
    dialogAnswer = std::make_unique<test::WindowAnswers<ColorSelectionDialog>>(
        [this, colours](ColorSelectionDialog& dialog) {
          opened = dialog.getColorDialog()->currentColor();
          noteShown = dialog.findChild<QLabel*>("messageLabel")->isVisible();
          for (const QColor& colour : colours) dialog.getColorDialog()->setCurrentColor(colour);
          QTest::mouseClick(dialog.findChild<QPushButton*>("cancelPushButton"), Qt::LeftButton);
        });
  }

  std::unique_ptr<test::WindowAnswers<ColorSelectionDialog>> dialogAnswer;
  QColor opened;
  bool noteShown = false;
};

TEST_F(ColourCommand, EachColourTouchedIsOneUndoStepAndCancelKeepsTheLast) {
  oxaPolyData* scan = addScan("user_mesh-1", QColor(12, 200, 255));
  pickInDialog({Qt::red, Qt::green});
  doc.runGuiCommand(eSetObjectColor);
  EXPECT_EQ(opened, QColor(12, 200, 255));
  EXPECT_FALSE(noteShown);
  EXPECT_EQ(scan->color(), ON_Color(0, 255, 0));
  EXPECT_EQ(colourSteps(), 2);
  // Red and green were two steps, so one undo leads back to red, not to the 12, 200, 255 of the
  // start.
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(scan->color(), ON_Color(255, 0, 0));
}

TEST_F(ColourCommand, TheExecutorTakesRedGreenBlueAndColourNamesAndNothingElse) {
  oxaPolyData* scan = addScan("user_mesh-1", QColor(1, 2, 3));
  const ON_UUID id = scan->ModelObjectId();
  doc.executeCommand(eSetObjectColor, kCommandToggle, id, NoGuiCommand, true, "255;0;0");
  EXPECT_EQ(scan->color(), ON_Color(255, 0, 0));
  doc.executeCommand(eSetObjectColor, kCommandToggle, id, NoGuiCommand, true, "#00ff00");
  EXPECT_EQ(scan->color(), ON_Color(0, 255, 0));
  // A part above 255, a part too few, parts that are no numbers and an unknown name: none may
  // alter the green or add a third step.
  for (const char* bad : {"300;0;0", "1;2", "x;y;z", "nonsense"})
    doc.executeCommand(eSetObjectColor, kCommandToggle, id, NoGuiCommand, true, bad);
  EXPECT_EQ(scan->color(), ON_Color(0, 255, 0));
  EXPECT_EQ(colourSteps(), 2);
}

TEST_F(ColourCommand, TheJawsModelShowsTheNoteOnTheDefaultColour) {
  addScan(getModelObjectName(kLowerJaw), QColor(1, 2, 3));
  pickInDialog({});
  doc.runGuiCommand(eSetObjectColor);
  EXPECT_TRUE(noteShown);
  EXPECT_EQ(colourSteps(), 0);
}

TEST_F(ColourCommand, ALockedObjectOrNoneOpensNoDialog) {
  // First with no object at all, then below with one whose position is locked.
  doc.runGuiCommand(eSetObjectColor);
  oxaPolyData* scan = addScan("user_mesh-1", QColor(1, 2, 3));
  doc.objects().setPositionLocked(scan, true);
  doc.runGuiCommand(eSetObjectColor);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(colourSteps(), 0);
}

}  // namespace
