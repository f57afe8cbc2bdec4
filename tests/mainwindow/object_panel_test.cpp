/*
 * Drives an ObjectPanel through its public calls and reads back which labels show, what they say
 * and which signals leave it. The fixture's show() fills a PanelModel with updateInfoPanel before
 * handing it to the panel, so the choice of labels and their display are tested together. The last
 * test puts a panel into a ToolbarStrip instead and measures whether a two-line value fits under a
 * larger application font. Layout and the slider's signal settle only when events are processed,
 * so the tests do that before reading them.
 */
#include "mainwindow/panel/object_panel.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/panel/panel_model.h"
#include "mainwindow/panel/panel_texts.h"
#include "tests/mainwindow/panel_situations.h"
#include "tests/support/event_waits.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;

// Lists the labels on screen in the order of labels(). A widget counts as visible only while its
// ancestors are shown too, so the host has to be shown first. A label without an object name
// appears as its id, which is how "22" gets into the scan's list.
QStringList visibleNames(const ObjectPanel& panel) {
  QStringList names;
  for (const MidToolbarLabel* label : panel.labels())
    if (label->isVisible())
      names << (label->objectName().isEmpty() ? QString::number(label->getId())
                                              : label->objectName());
  return names;
}

class ObjectPanelTest : public testing::Test {
 protected:
  // The fatal ASSERT macros cannot be used in a constructor, so a failed wait is recorded and the
  // test body still runs.
  ObjectPanelTest() {
    host.resize(1200, 46);
    host.show();
    EXPECT_TRUE(test::waitExposed(&host));
  }

  // Each call starts from a fresh model, so a second situation in the same test inherits nothing
  // from the first through the model.
  void show(const PanelSituation& situation) {
    PanelModel model;
    updateInfoPanel(situation, model);
    panel.showModel(model);
    QCoreApplication::processEvents();
  }

  QWidget host;
  // The host is declared first because the panel takes it as parent, and that parent deletes the
  // panel. Being created before the constructor body shows the host, the panel appears along with
  // it; a child added to a visible widget would stay hidden.
  ObjectPanel& panel = *new ObjectPanel(&host);
};

TEST_F(ObjectPanelTest, HoldsEveryLabelOnceInTheOrderOfTheRow) {
  QList<int> ids;
  for (const MidToolbarLabel* label : panel.labels()) ids << label->getId();
  EXPECT_EQ(ids.size(), 60);
  // A set drops duplicates, so 60 entries here as well mean that no id occurs twice.
  EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 60);
  EXPECT_EQ(ids.indexOf(45), ids.indexOf(12) + 1);
  EXPECT_EQ(ids.back(), 28);
  EXPECT_EQ(panel.findLabel(41), nullptr);
  EXPECT_EQ(panel.findLabel(61)->value(), 2);
  EXPECT_EQ(panel.findLabel(12)->styleSheet(), "MidToolbarLabel { background-color: #eae9e0 }");
  // The host is already on screen, so the labels are hidden by the panel itself until a model
  // arrives.
  EXPECT_THAT(visibleNames(panel), testing::IsEmpty());
}

TEST_F(ObjectPanelTest, ShowsTheModelOfAnImplantAndOfAScan) {
  show(test::implantSelected());
  EXPECT_THAT(visibleNames(panel),
              ElementsAre("labelSymbol", "labelObjectNumber", "labelObjectSeries",
                          "labelImplantDiam", "labelImplantLength", "labelSleeveSymbol",
                          "labelSurgicalKit", "labelSleeveInnerDiam", "labelSleeveLength",
                          "labelSleeveDist", "labelDrillLength", "labelLock", "labelDelete"));
  EXPECT_FALSE(panel.opacitySlider().isVisible());
  panel.showTexts(implantPanelTexts({.company = "Acme",
                                     .series = "Conical",
                                     .diameterText = "4.1",
                                     .lengthText = "10",
                                     .kitName = "Kit",
                                     .quadrant = 3,
                                     .position = 6,
                                     .innerRadius = 1.125,
                                     .outerRadius = 2.5,
                                     .sleeveLength = 5,
                                     .distance = 8.5},
                                    1));
  panel.showLocked(true);
  // Quadrant 3 and position 6 are written side by side as "36", and the inner radius 1.125 is
  // shown doubled, as the diameter 2.25.
  EXPECT_EQ(panel.findLabel(2)->text(), "36");
  EXPECT_EQ(panel.findLabel(9)->text(), "Inner Ø\n2.25");

  // The same panel goes from implant to scan, so labels left over from the implant would turn up
  // in this list.
  show(test::scanSelected());
  EXPECT_THAT(visibleNames(panel),
              ElementsAre("labelSymbol", "labelObjectSeries", "22", "labelLock", "labelDelete"));
  EXPECT_TRUE(panel.opacitySlider().isVisible());
}

TEST_F(ObjectPanelTest, ClicksReachTheOwnerByLabelId) {
  show({.editState = 2,
        .lastStep = Implants,
        .stepOn = true,
        .editable = true,
        .hasCurrent = true,
        .hasImplant = true,
        .implantIsCurrent = true});
  QSignalSpy clicks(&panel, &ObjectPanel::labelClicked);
  QTest::mouseClick(panel.findLabel(21), Qt::LeftButton);
  QTest::mouseClick(panel.findLabel(9), Qt::LeftButton);
  QTest::mouseClick(panel.findLabel(4), Qt::LeftButton);  // changes only through plus and minus
  // Three clicks give two signals, as label 4 sends none. The fatal check keeps the indexing below
  // from running on a shorter list.
  ASSERT_EQ(clicks.size(), 2);
  EXPECT_EQ(clicks[0][0].toInt(), 21);
  EXPECT_EQ(clicks[1][0].toInt(), 9);
}

TEST_F(ObjectPanelTest, AReleasedSliderMoveIsOneOpacityChoice) {
  QSignalSpy chosen(&panel, &ObjectPanel::opacityChosen);
  // The value has to differ from the one the slider starts with, since QSlider reports no change
  // otherwise.
  panel.opacitySlider().setValue(40);
  EXPECT_TRUE(chosen.isEmpty());  // delivered through the event loop
  QCoreApplication::processEvents();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0][0].toInt(), 40);
  panel.setOpacityToolTip(5);
  // The number comes from the argument and not from the slider, which still stands at 40.
  EXPECT_EQ(panel.opacitySlider().toolTip(), "Opacity (5%)");
}

// On a screen 1920 pixels wide the program's font is 15 pixels high. The font that stands in for
// Verdana spaces its lines further apart, and a value under its name was cut in half by the strip:
// a clamp's foot diameter could not be read. In a narrow window the strip scrolls, and its scroll
// bar took its height from the row and cut the values again.
TEST(ObjectPanelInStrip, ANameAndItsValueOnTwoLinesShowWholeInTheStrip) {
  // The font belongs to the whole application and would carry over into later tests, so it is kept
  // here and put back at the end.
  const QFont before = QApplication::font();
  QFont large = before;
  large.setPixelSize(15);
  QApplication::setFont(large);
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "narrow" : "wide");
    ToolbarStrip strip("middle", nullptr);
    auto* panel = new ObjectPanel;
    strip.setContent(panel);
    strip.resize(narrow ? 400 : 1200, strip.height());
    strip.show();
    ASSERT_TRUE(test::waitExposed(&strip));
    MidToolbarLabel* value = panel->findLabel(30);
    ASSERT_NE(value, nullptr);
    value->setWrappedText("Outer \u00d8\n6");
    // A row wider than the strip.
    if (narrow) value->setMinimumWidth(600);
    value->show();
    QCoreApplication::processEvents();
    // A QScrollArea makes its viewport the parent of its content, so this is the area the row can
    // be seen in.
    const QWidget* viewport = panel->parentWidget();
    const QScrollBar& bar = *strip.findChild<QScrollArea*>()->horizontalScrollBar();
    ASSERT_EQ(bar.isVisible(), narrow);
    EXPECT_LE(value->sizeHint().height(), viewport->height());
    // The height alone would miss a label placed too low, so its bottom edge is also checked, in
    // the viewport's coordinates.
    EXPECT_LE(value->mapTo(viewport, QPoint(0, value->height())).y(), viewport->height());
    if (narrow) {
      EXPECT_GE(bar.mapTo(&strip, QPoint()).y(),
                viewport->mapTo(&strip, QPoint(0, viewport->height())).y());
    }
  }
  QApplication::setFont(before);
}

}  // namespace
