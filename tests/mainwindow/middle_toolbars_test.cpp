#include "mainwindow/panel/middle_toolbars.h"

#include <QSlider>

#include "casefile/poly_data.h"
#include "casefile/user_strings.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/object_panel.h"
#include "planning/case/case_objects.h"
#include "planning/case/object_kinds.h"
#include "planning/selection/selection.h"
#include "planning/undo/undo_objects.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;
using testing::HasSubstr;

class MiddleToolbarsTest : public WindowTest {
 protected:
  MiddleToolbarsTest() {
    provide({PRCommon});
    doc.runGuiCommand(PRCommon, kCommandOn);
    settle();
  }

  /// Rows for commands that the program may still lack; each call is recorded.
  void record(std::initializer_list<oxaGuiCommand> commands) {
    for (const oxaGuiCommand id : commands) {
      if (doc.commands().has(id)) continue;
      doc.commands().add({id, [this](Command& command) {
                            ran.push_back({command.id, command.objectId});
                            return Ending::Stop;
                          }});
    }
  }

  /// The model scan of the jaw, activated last.
  oxaPolyData* addScan() {
    oxaPolyData* scan = doc.objects().addPolyData(
        test::tetrahedron(2), getModelObjectName(kLowerJaw), QColor(10, 20, 30));
    scan->touch();
    refresh();
    return scan;
  }

  void refresh() {
    doc.ui().request(Refresh::MiddleToolbars);
    settle();
  }

  ObjectPanel& panel() const { return window->middleToolbars().panel(); }
  MidToolbarLabel* label(int id) const { return panel().findLabel(id); }

  QStringList visibleLabels() const {
    QStringList names;
    for (const MidToolbarLabel* each : panel().labels())
      if (each->isVisible())
        names << (each->objectName().isEmpty() ? QString::number(each->getId())
                                               : each->objectName());
    return names;
  }

  struct Ran {
    oxaGuiCommand id;
    ON_UUID object;
    bool operator==(const Ran&) const = default;
  };
  std::vector<Ran> ran;
};

TEST_F(MiddleToolbarsTest, AnActiveScanShowsItsPanelInBothToolbars) {
  record({ObjectLock, DeleteObject_GUI, eSetObjectColor});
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
  for (const MidToolbarLabel* each : panel().labels())
    EXPECT_EQ(other.findLabel(each->getId())->isVisibleTo(&other), each->isVisibleTo(&panel()))
        << each->getId();
}

TEST_F(MiddleToolbarsTest, ButtonsWhoseCommandTheProgramLacksAreNotShown) {
  addScan();
  EXPECT_THAT(visibleLabels(), ElementsAre("labelSymbol", "labelObjectSeries"));
}

TEST_F(MiddleToolbarsTest, ClicksRunTheirCommandsForTheActiveObject) {
  record({ObjectLock, DeleteObject_GUI, eSetObjectColor});
  const oxaPolyData* scan = addScan();
  const ON_UUID id = scan->ModelObjectId();
  click(label(21));
  click(label(22));
  click(label(28));
  EXPECT_THAT(
      ran, ElementsAre(Ran{ObjectLock, id}, Ran{eSetObjectColor, id}, Ran{DeleteObject_GUI, id}));
}

TEST_F(MiddleToolbarsTest, ALockedScanAnswersDeleteWithTheLockHelpButStillUnlocksAndColours) {
  record({ObjectLock, DeleteObject_GUI, eSetObjectColor});
  oxaPolyData* scan = addScan();
  doc.objects().setPositionLocked(scan, true);
  refresh();
  EXPECT_FALSE(label(21)->pixmap(Qt::ReturnByValue).isNull());
  click(label(28));
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(window->helpWindow().isVisible());
  click(label(21));
  click(label(22));
  EXPECT_THAT(ran, ElementsAre(Ran{ObjectLock, scan->ModelObjectId()},
                               Ran{eSetObjectColor, scan->ModelObjectId()}));
}

TEST_F(MiddleToolbarsTest, AnUndoneColourIsShownAgainInTheSwatch) {
  record({eSetObjectColor});
  oxaPolyData* scan = addScan();
  doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoChangeColor>(scan->ModelObjectId(), "255;0;0", doc));
  settle();
  EXPECT_THAT(label(22)->styleSheet().toStdString(), HasSubstr("background-color:#ff0000"));
  doc.runGuiCommand(Undo, kCommandOn);
  settle();
  EXPECT_THAT(label(22)->styleSheet().toStdString(), HasSubstr("background-color:#0a141e"));
}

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

TEST_F(MiddleToolbarsTest, AClearedPanelHidesEverything) {
  addScan();
  doc.ui().request(Refresh::ClearMiddleToolbars);
  settle();
  EXPECT_THAT(visibleLabels(), testing::IsEmpty());
  EXPECT_TRUE(window->middleToolbars().model().cleared);
}

}  // namespace
