#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "casefile/document.h"
#include "casefile/poly_data.h"
#include "dialogs/case/color_selection_dialog.h"
#include "planning/case/case_objects.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/selection/selection.h"
#include "tests/casefile/samples.h"
#include "tests/planning/planning_fixture.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;

class ColourCommand : public PlanningTest {
 protected:
  ColourCommand() {
    session.setCurrentJaw(kLowerJaw);
    session.setMode(kEditingMode, false, false);
    if (!doc.commands().has(eSetObjectColor)) {
      doc.commands().add({eSetObjectColor, [this](Command& command) {
                            sent.push_back(command.text);
                            return Ending::Stop;
                          }});
    }
  }

  oxaPolyData* addScan(const QString& name, const QColor& colour) {
    oxaPolyData* scan = doc.objects().addPolyData(test::tetrahedron(2), name, colour);
    scan->touch();
    return scan;
  }

  /// Once the dialog is open: what it shows, then each colour picked in turn, then Cancel.
  void pickInDialog(std::vector<QColor> colours) {
    QTimer::singleShot(100, [this, colours] {
      auto* dialog = qobject_cast<ColorSelectionDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      opened = dialog->getColorDialog()->currentColor();
      noteShown = dialog->findChild<QLabel*>("messageLabel")->isVisible();
      for (const QColor& colour : colours) dialog->getColorDialog()->setCurrentColor(colour);
      QTest::mouseClick(dialog->findChild<QPushButton*>("cancelPushButton"), Qt::LeftButton);
    });
  }

  std::vector<QString> sent;
  QColor opened;
  bool noteShown = false;
};

TEST_F(ColourCommand, EachColourTouchedIsSentAtOnceAndCancelKeepsTheLast) {
  addScan("user_mesh-1", QColor(12, 200, 255));
  pickInDialog({Qt::red, Qt::green});
  doc.runGuiCommand(eSetObjectColor);
  EXPECT_EQ(opened, QColor(12, 200, 255));
  EXPECT_FALSE(noteShown);
  EXPECT_THAT(sent, ElementsAre("255;0;0", "0;255;0"));
}

TEST_F(ColourCommand, TheJawsModelShowsTheNoteOnTheDefaultColour) {
  addScan(getModelObjectName(kLowerJaw), QColor(1, 2, 3));
  pickInDialog({});
  doc.runGuiCommand(eSetObjectColor);
  EXPECT_TRUE(noteShown);
  EXPECT_TRUE(sent.empty());
}

TEST_F(ColourCommand, ALockedObjectOrNoneOpensNoDialog) {
  doc.runGuiCommand(eSetObjectColor);
  oxaPolyData* scan = addScan("user_mesh-1", QColor(1, 2, 3));
  doc.objects().setPositionLocked(scan, true);
  doc.runGuiCommand(eSetObjectColor);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
