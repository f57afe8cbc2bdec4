#include <gmock/gmock.h>
#include "controls/dialog_placement.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <set>

#include "controls/fonts.h"
#include "controls/help_window.h"
#include "controls/named_colors.h"
#include "controls/popup_boxes.h"
#include "controls/tool_button.h"
#include "controls/toolbar_scroll_area.h"
#include "controls/volume_buttons_bar.h"
#include "support/commands/command_sink.h"
#include "tests/support/event_waits.h"
#include "tests/support/test_files.h"

namespace {

TEST(NamedColors, TheTableHasItsRowsInOrder) {
  ASSERT_EQ(colorTableSize(), 941);
  std::set<int> ids;
  for (const NamedColor& row : colorTable()) ids.insert(std::atoi(row.name.c_str()));
  EXPECT_EQ(ids.size(), 908u);
  EXPECT_EQ(colorTable()[1].color, QColor(244, 237, 124));
  EXPECT_EQ(colorTable().back().name, "814 2X");
  EXPECT_EQ(findColorTableEntry(1788).color, QColor(239, 43, 45));
  EXPECT_EQ(findColorTableEntry(50).name, "Orange");
  EXPECT_EQ(findColorTableEntry(810).name, "810");
  EXPECT_EQ(colorTable().back().color, QColor(112, 63, 175));

  const QColor palette[] = {{249, 214, 22}, {86, 142, 20},  {201, 206, 196},
                            {252, 181, 20}, {96, 175, 221}, {71, 214, 193},
                            {247, 127, 0},  {239, 43, 45},  {153, 33, 53}};
  for (size_t i = 0; i < kSurfaceColorIds.size(); ++i) {
    EXPECT_EQ(findColorTableEntry(kSurfaceColorIds[i]).color, palette[i]) << i;
  }
}

TEST(Fonts, SizesFollowTheScreenAndTheClass) {
  QWidget root;
  QWidget group(&root);
  QPushButton button(&group);
  QTextBrowser browser(&root);
  QLabel version(&root);
  version.setObjectName("aboutVersionLabel");

  FontController(1920).applyFonts(&root, true);
  EXPECT_EQ(button.font().pixelSize(), 15);
  EXPECT_EQ(button.maximumHeight(), 22);
  EXPECT_EQ(browser.font().pixelSize(), 16);
  EXPECT_EQ(version.font(), root.font());

  FontController(1366).applyFonts(&root, false);
  EXPECT_EQ(browser.font().pointSize(), 8);
  EXPECT_TRUE(QFileInfo::exists(getFontFile("/images/fonts/NotoSansCJKsc-Regular.otf")));
  EXPECT_TRUE(getFontFile("/images/fonts/andika-R.ttf").endsWith("/Andika-Regular.ttf"));
}

TEST(Fonts, TheApplicationFontFollowsTheWidthOfTheScreen) {
  const QFont original = QApplication::font();
  const std::pair<double, int> widths[] = {
      {1920, 15}, {1400, 13}, {3840, 13}, {FontController::kNoScreen, 11}};
  for (const auto& [width, pixels] : widths) {
    QApplication::setFont(original);
    FontController(width).applyApplicationFont();
    EXPECT_EQ(QApplication::font().pixelSize(), pixels) << width;
  }
  QApplication::setFont(original);
  FontController(1366).applyApplicationFont();
  EXPECT_EQ(QApplication::font(), original);

  QWidget root;
  QLabel label(&root);
  FontController(FontController::kNoScreen).applyFonts(&root);
  EXPECT_EQ(label.font().pixelSize(), 11);
}

TEST(ToolButton, TheMarkIsDrawnOverTheOffImageAtTheNextRefresh) {
  const test::ScratchFolder folder;
  const auto square = [&](const char* name, int side, QColor color) {
    QPixmap picture(side, side);
    picture.fill(color);
    picture.save((folder / name).c_str());
    return QString((folder / name).c_str());
  };
  ToolButton button;
  button.setImages(square("on.png", 20, Qt::green), square("off.png", 20, Qt::blue),
                   square("mark.png", 4, Qt::red), {20, 20});
  const auto colorAt = [&](int xy) {
    return button.icon().pixmap(20).toImage().pixelColor(xy, xy);
  };

  button.showOn();
  button.setSelected(true);
  EXPECT_EQ(colorAt(10), Qt::green);
  button.refresh();
  EXPECT_EQ(colorAt(10), Qt::red);
  EXPECT_EQ(colorAt(7), Qt::blue);
  EXPECT_FALSE(button.isHighlighted());
}

TEST(HelpWindow, ShowsAllOfItsTextAndShrinksAgain) {
  HelpWindow window;
  window.setHelpText(QString("Place the markers on the nerve canal. ").repeated(8));
  const auto* text = window.findChild<QTextEdit*>();
  EXPECT_GE(text->viewport()->height(), text->document()->size().height());
  const int tall = window.height();
  window.setHelpText("Done.");
  EXPECT_LT(window.height(), tall / 2);
}

// On a window lower than its text, the help is as high as it may be and its text scrolls; given
// the room again, it shows all of it.
TEST(HelpWindow, ALongTextScrollsWithinTheHeightItMayTake) {
  HelpWindow window;
  window.setHelpText(QString("Place the markers on the nerve canal. ").repeated(20));
  const int tall = window.height();
  const auto* text = window.findChild<QTextEdit*>();
  window.setMostHeight(tall / 2);
  EXPECT_LE(window.height(), tall / 2);
  EXPECT_GT(window.height(), tall / 2 - 10);
  EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
  // A new text keeps the limit.
  window.setHelpText(QString("Mark the nerve. ").repeated(30));
  EXPECT_LE(window.height(), tall / 2);
  window.setMostHeight(0);
  EXPECT_GT(window.height(), tall / 2);
  EXPECT_GE(text->viewport()->height(), text->document()->size().height());
  EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Short of its whole height by no more than the blank below its last line, it shows no bar.
  const int whole = window.height();
  window.setMostHeight(whole - 2);
  EXPECT_LE(window.height(), whole - 2);
  EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // A window given its limit before its first text, as the main window's are.
  HelpWindow fresh;
  fresh.setMostHeight(tall / 2);
  fresh.setHelpText(QString("Place the markers on the nerve canal. ").repeated(20));
  EXPECT_LE(fresh.height(), tall / 2);
  EXPECT_GT(fresh.findChild<QTextEdit*>()->verticalScrollBar()->maximum(), 0);
}

// Wider than its room, the toolbar's row shows only whole buttons wherever it is scrolled, by the
// wheel or by its bar: a turn of the wheel scrolled it ten pixels, and the buttons at both ends
// were cut. A turn goes on a button at a time, and each comes whole into sight on the way to the
// end and back.
TEST(ToolbarScrollArea, ShowsOnlyWholeButtonsWhereverItIsScrolled) {
  ToolbarScrollArea area;
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  std::vector<QPushButton*> buttons;
  for (int i = 0; i < 9; ++i) {
    buttons.push_back(new QPushButton(QString("Button %1 ").arg(i) + QString(4 * (i % 3), 'x')));
    layout->addWidget(buttons.back());
  }
  area.setWidget(row);
  area.resize(330, 60);
  area.show();
  ASSERT_TRUE(test::waitExposed(area));
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  settle();
  QScrollBar& bar = *area.horizontalScrollBar();
  ASSERT_GT(bar.maximum(), 0);
  std::set<const QPushButton*> seen;
  const auto check = [&](const std::string& how) {
    const QRect sight = area.viewport()->rect();
    for (const QPushButton* button : buttons) {
      const QRect at(button->mapTo(area.viewport(), QPoint()), button->size());
      if (sight.contains(at))
        seen.insert(button);
      else
        EXPECT_FALSE(sight.intersects(at)) << how << ": " << button->text().toStdString();
    }
  };
  for (const int turn : {120, -120}) {
    seen.clear();
    check("before the wheel turned by " + std::to_string(turn));
    for (int i = 0; i < 12; ++i) {
      QWheelEvent wheel(QPointF(10, 10), area.mapToGlobal(QPoint(10, 10)), {}, {0, turn},
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(area.viewport(), &wheel);
      settle();
      check("the wheel turned " + std::to_string(i + 1) + " times by " + std::to_string(turn));
    }
    EXPECT_EQ(seen.size(), buttons.size()) << "by " << turn;
  }
  EXPECT_EQ(bar.value(), 0);
  for (int value = 0; value <= bar.maximum(); value += 7) {
    bar.setValue(value);
    settle();
    check("the bar at " + std::to_string(value));
  }
}

// A wheel of finer steps, or a touchpad, sends a notch in parts: the row goes on a button a notch,
// not a button a part.
TEST(ToolbarScrollArea, AWheelOfFinerStepsGoesOnAButtonANotch) {
  ToolbarScrollArea area;
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  for (int i = 0; i < 12; ++i) layout->addWidget(new QPushButton(QString("Button %1").arg(i)));
  area.setWidget(row);
  area.resize(200, 60);
  area.show();
  ASSERT_TRUE(test::waitExposed(area));
  const auto turn = [&area](int by, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    QWheelEvent wheel(QPointF(10, 10), area.mapToGlobal(QPoint(10, 10)), {}, {0, by}, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(area.viewport(), &wheel);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  QScrollBar& bar = *area.horizontalScrollBar();
  turn(120);
  const int oneNotch = bar.value();
  ASSERT_GT(oneNotch, 0);
  turn(-120);
  ASSERT_EQ(bar.value(), 0);
  for (int part = 0; part < 7; ++part) turn(15);
  EXPECT_EQ(bar.value(), 0) << "seven eighths of a notch";
  turn(15);
  EXPECT_EQ(bar.value(), oneNotch);
  for (int part = 0; part < 8; ++part) turn(-15);
  EXPECT_EQ(bar.value(), 0);
  // A turn that is none goes back a notch, the parts turned before it forgotten.
  turn(120);
  turn(120);
  turn(60);
  turn(0);
  EXPECT_EQ(bar.value(), oneNotch);
  turn(60);
  EXPECT_EQ(bar.value(), oneNotch);
  // A touchpad's swipe opens and closes with events that turn nothing: a notch forward between
  // them goes on a notch, not back.
  turn(120);
  const int twoNotches = bar.value();
  turn(-120);
  turn(0, Qt::ScrollBegin);
  for (int part = 0; part < 8; ++part) turn(15, Qt::ScrollUpdate);
  turn(0, Qt::ScrollEnd);
  EXPECT_EQ(bar.value(), twoNotches);
}

struct CommandLog final : ICommandSink {
  bool runGuiCommand(oxaGuiCommand, int, const ON_UUID&, oxaGuiCommand) override { return false; }
  bool executeCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand related,
                      bool mirror, const QString&) override {
    executed.push_back({command, state});
    EXPECT_EQ(related, oxaGuiCommand::NoGuiCommand);
    EXPECT_TRUE(mirror);
    return true;
  }
  std::vector<std::pair<oxaGuiCommand, int>> executed;
};

TEST(VolumeViewButtonsBar, AViewChoiceRunsItsCommandAndAPartnersOrderLeavesOnlyTheList) {
  CommandLog commands;
  QWidget window;
  VolumeViewButtonsBar bar(commands, &window);
  window.show();
  auto* views = bar.findChild<QComboBox*>("viewTypes");
  ASSERT_EQ(views->count(), 6);
  QTest::keyClick(views, Qt::Key_End);
  EXPECT_THAT(commands.executed,
              testing::ElementsAre(testing::Pair(oxaGuiCommand::SetDefaultVolumeViewDirection, 6)));

  EXPECT_FALSE(bar.setViewBarButtonIcon(2, 1));
  EXPECT_TRUE(bar.setViewBarButtonIcon(1, 0));
  EXPECT_TRUE(bar.hideDICOMButton()->icon().isNull());
  EXPECT_FALSE(bar.setButtonToolTip(4, "Four"));

  bar.updateForState(true, false);
  EXPECT_TRUE(bar.autoClippingButton()->isVisible());
  bar.updateForState(true, true);
  for (const auto* button : bar.findChildren<QToolButton*>()) EXPECT_FALSE(button->isVisible());
  EXPECT_TRUE(views->isVisible());
}

TEST(PopupBoxes, TheLockBoxStraddlesItsButtonUntilTheMouseLeaves) {
  QWidget window;
  QWidget frame(&window);
  frame.move(0, 300);
  QWidget button(&frame);
  button.setGeometry(200, 100, 30, 20);
  radioBox box(&window, {});
  elementsControlBox elements(&window);
  window.show();

  placeSliceLockBox(box, button, elements);
  EXPECT_EQ(box.pos(), QPoint(240 - 81, 400 - 48));
  EXPECT_TRUE(box.isVisible() && elements.isHidden());
  EXPECT_TRUE(test::waitUntil([&] { return box.isHidden(); }));
}

TEST(PopupBoxes, AChoiceIsAnnouncedAtOnceAndClosesTheBoxLater) {
  elementsControlBox box;
  box.show();
  const QSignalSpy chosen(&box, &elementsControlBox::radios_clicked);
  box.findChild<QRadioButton*>("radio2")->click();
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(box.mode(), elementsControlBox::kShow);
  EXPECT_TRUE(box.isVisible());
  EXPECT_TRUE(test::waitUntil([&] { return box.isHidden(); }));
}

TEST(DialogPlacement, ADialogAtTheCursorStaysWhollyOnItsScreen) {
  // A second screen to the right of the first.
  const QRect area(1920, 0, 1280, 1000);
  const QSize size(400, 200);
  const struct {
    std::optional<QPoint> cursor;
    QPoint corner;
  } cases[] = {
      {std::nullopt, {2360, 400}},
      {QPoint(2500, 500), {2300, 400}},
      {QPoint(3190, 990), {2800, 800}},
      {QPoint(1925, 5), {1920, 0}},
  };
  for (const auto& [cursor, corner] : cases) {
    EXPECT_EQ(placedAt(size, area, cursor), corner) << corner.x();
    EXPECT_TRUE(area.contains(QRect(placedAt(size, area, cursor), size)));
  }
  EXPECT_EQ(placedAt({2000, 1200}, area, QPoint(3000, 900)), area.topLeft());
}

// A box goes as near the middle as it covers nothing to keep clear, above where below is as near;
// where each place covers something, where it covers the fewest; and it stays on its area.
TEST(DialogPlacement, ABoxStandsNearestTheMiddleWhereItCoversTheFewest) {
  const QRect area(0, 0, 1000, 600);
  const QSize size(200, 100);
  struct Case {
    const char* what;
    std::vector<QRect> keepClear;
    QPoint corner;
    QPoint middle = {500, 300};
  };
  const Case cases[] = {
      {"nothing in the way", {}, {400, 250}},
      {"a bar across the middle", {{0, 290, 1000, 20}}, {400, 190}},
      {"between a bar above and one below", {{0, 330, 1000, 20}, {0, 200, 1000, 20}}, {400, 230}},
      {"a button at the middle", {{495, 295, 10, 10}}, {400, 195}},
      {"a middle beyond the area", {}, {0, 0}, {-300, -300}},
      {"rows that leave no room",
       {{0, 0, 1000, 90},
        {0, 110, 1000, 90},
        {0, 210, 1000, 90},
        {0, 310, 1000, 90},
        {0, 410, 1000, 90},
        {0, 510, 1000, 90}},
       {400, 210}},
  };
  for (const Case& c : cases) {
    const QPoint corner = placedClear(size, area, c.keepClear, c.middle);
    EXPECT_EQ(corner, c.corner) << c.what << ": " << corner.x() << ", " << corner.y();
    EXPECT_TRUE(area.contains(QRect(corner, size))) << c.what;
  }
  // Larger than its area, it keeps the area's corner.
  EXPECT_EQ(placedClear({1200, 700}, area, {}, {500, 300}), area.topLeft());
}

// On a screen scaled to 960 by 540 points the implant catalogue's dialog opened 1033 wide, its
// Cancel button past the screen's edge. A dialog that asks for more than its screen has is shrunk
// onto it, down to its least size; one that fits keeps its size and place.
TEST(DialogPlacement, ADialogLargerThanItsScreenIsShrunkOntoIt) {
  keepDialogsOnScreen(*QCoreApplication::instance());
  QDialog large;
  auto* layout = new QVBoxLayout(&large);
  layout->addWidget(new QLabel("Implant"));
  auto* cancel = new QPushButton("Cancel");
  layout->addWidget(cancel, 0, Qt::AlignRight);
  const QRect area = large.screen()->availableGeometry();
  large.resize(area.width() + 500, area.height() + 300);
  large.show();
  // Its content and its title bar on the screen; the window system may draw the rest of its frame
  // over the screen's edge.
  const QRect inside = large.geometry();
  EXPECT_TRUE(area.contains(inside))
      << inside.width() << " by " << inside.height() << " at " << inside.x() << ", " << inside.y();
  EXPECT_GE(large.frameGeometry().top(), area.top());
  EXPECT_TRUE(area.contains(cancel->mapToGlobal(cancel->rect().bottomRight())));
  EXPECT_GE(large.width(), large.minimumSizeHint().width());

  QDialog small;
  small.resize(300, 200);
  small.move(area.topLeft() + QPoint(40, 60));
  small.show();
  EXPECT_EQ(small.size(), QSize(300, 200));
  EXPECT_EQ(small.pos(), area.topLeft() + QPoint(40, 60));
}

// A window manager put a second window of the shell, which its layout had made wider than it was
// resized to, at the screen's bottom right with its lower edge off the screen. A main window is
// placed by the program, at the size that it is shown with: in the middle, wholly on its screen.
TEST(DialogPlacement, AWindowIsPlacedWhollyOnItsScreenAtTheSizeItIsShownWith) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(new QLabel(QString(30, 'x')));
  const QRect area = window.screen()->availableGeometry();
  window.resize(100, area.height() / 2);
  window.move(area.bottomRight() - QPoint(50, 50));
  placeInMiddleOfScreen(window);
  window.show();
  const QRect frame = window.frameGeometry();
  EXPECT_GE(window.width(), window.minimumSizeHint().width());
  EXPECT_TRUE(area.contains(frame))
      << frame.width() << " by " << frame.height() << " at " << frame.x() << ", " << frame.y();
  EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 2);
}

}  // namespace
