#include <gmock/gmock.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <algorithm>

#include "controls/dialog_placement.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "tests/support/covered_controls.h"

namespace {

// The window manager writes the title, with the program's name, beside the window's icon and its
// buttons: while the fit ran, its narrow window showed "Calculate a better ...sition".
TEST(FitControl, TheWindowLeavesRoomForItsWholeTitleWhileItCalculatesAndAfter) {
  const QString name = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("Tarvelune");
  {
    DlgFitControl dialog(nullptr);
    dialog.show();
    const int title = QFontMetrics(QApplication::font())
                          .horizontalAdvance(QString::fromUtf8(
                              "Calculate a better Object Position \u2014 Tarvelune"));
    EXPECT_GE(dialog.width(), title + 100) << "while it calculates";
    dialog.OnFitFinished(false, "The object did not come to rest.");
    EXPECT_GE(dialog.width(), title + 100) << "once it has ended";
  }
  QGuiApplication::setApplicationDisplayName(name);
}

// On a small screen of twice the density the window leaves no room as wide as the whole title
// that covers none of its controls: the title gives way, not what the user waits to use.
TEST(FitControl, TheWindowGivesUpItsWholeTitleWhereOnlyANarrowerOneStandsClear) {
  QWidget window;
  const QRect area = window.screen()->availableGeometry();
  window.setGeometry(area);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  DlgFitControl box(&window);
  const int title = widthForWholeTitle(box);
  box.setMinimumWidth(0);
  const int least = box.sizeHint().width();
  ASSERT_LT(least + 40, title);
  // Buttons everywhere but in a column between the two widths, the height of the window.
  const int column = (least + title) / 2;
  for (int x = 0; x + 40 <= window.width() - column; x += 50) {
    for (int y = 0; y + 40 <= window.height(); y += 50) {
      auto* button = new QPushButton("o", &window);
      button->setGeometry(x, y, 40, 40);
      button->show();
    }
  }
  box.setMinimumWidth(title);
  box.setModal(true);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_THAT(test::controlsUnder(box, window), testing::IsEmpty()) << "while it calculates";
  box.OnFitFinished(false, "The object did not come to rest.");
  QApplication::processEvents();
  EXPECT_THAT(test::controlsUnder(box, window), testing::IsEmpty()) << "once it has ended";
}

// What the box draws outside the room that its layout gave it: a control squeezed or cut by its
// group, a text cut off below, the bar narrower than its least.
std::vector<std::string> cutInBox(QWidget& box) {
  std::vector<std::string> found = test::coveredOrCutControls(box);
  for (const QLabel* label : box.findChildren<QLabel*>()) {
    if (label->isVisible() && label->wordWrap() &&
        label->height() < label->heightForWidth(label->width()))
      found.push_back(test::describeWidget(*label) + ": cut off below");
  }
  for (const QProgressBar* bar : box.findChildren<QProgressBar*>()) {
    if (bar->isVisible() && bar->width() < bar->minimumWidth())
      found.push_back("the bar: squeezed");
  }
  return found;
}

/// The box over a window as large as its screen, shown once the test has laid out the window's
/// buttons, and as wide as its whole title asks.
class FitBoxOverWindow : public testing::Test {
 protected:
  void SetUp() override {
    window.setGeometry(window.screen()->availableGeometry());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box.setMinimumWidth(0);
  }

  void addButton(const QRect& where) {
    auto* button = new QPushButton("o", &window);
    button->setGeometry(where);
    button->show();
  }

  void showBox() {
    box.setMinimumWidth(widthForWholeTitle(box));
    box.setModal(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QApplication::processEvents();
  }

  QWidget window;
  DlgFitControl box{&window};
};

// On a dense small screen only a narrow column stands clear, narrower than the bar and Stop side
// by side: Stop goes under the bar, and once the fit has ended its text takes more lines.
TEST_F(FitBoxOverWindow, TheBoxStacksItsRowsWhereOnlyANarrowColumnStandsClear) {
  constexpr int kColumn = 300;
  ASSERT_GT(box.minimumSizeHint().width(), kColumn) << "the bar and Stop fit side by side";
  // Buttons up to the column at the window's right end, the height of the window.
  const int edge = window.width() - kColumn;
  for (int y = 0; y + 40 <= window.height(); y += 50) {
    for (int x = 0; x < edge; x += 50) addButton(QRect(std::min(x, edge - 40), y, 40, 40));
  }
  showBox();
  EXPECT_THAT(test::controlsUnder(box, window), testing::IsEmpty()) << "while it calculates";
  EXPECT_THAT(cutInBox(box), testing::IsEmpty()) << "while it calculates";
  const auto* stop = box.findChild<QPushButton*>("stopCalculationButton");
  EXPECT_GT(stop->y(), box.findChild<QProgressBar*>()->geometry().bottom());
  box.OnFitFinished(true);
  QApplication::processEvents();
  EXPECT_THAT(test::controlsUnder(box, window), testing::IsEmpty()) << "once it has ended";
  EXPECT_THAT(cutInBox(box), testing::IsEmpty()) << "once it has ended";
  box.findChild<QPushButton*>("advancedButton")->click();
  QApplication::processEvents();
  ASSERT_TRUE(box.areAdvancedOptionsShown());
  EXPECT_THAT(test::controlsUnder(box, window), testing::IsEmpty()) << "with its options";
  EXPECT_THAT(cutInBox(box), testing::IsEmpty()) << "with its options";
}

// Where no place stands clear, the box stands where it covers the fewest controls: the narrowest
// box, stacked and so taller, is not always that one.
TEST_F(FitBoxOverWindow, TheBoxCoversTheFewestControlsWhereNoPlaceStandsClear) {
  // A band a little larger than the box as it is laid out at first, with one button in its
  // middle, and buttons all around it.
  const int title = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  const QRect band(QPoint(100, 100), box.sizeHint() + QSize(6, title + 6));
  addButton(QRect(band.center() - QPoint(5, 5), QSize(10, 10)));
  for (int y = 0; y + 20 <= window.height(); y += 25) {
    for (int x = 0; x + 20 <= window.width(); x += 25) {
      if (!QRect(x, y, 20, 20).intersects(band)) addButton(QRect(x, y, 20, 20));
    }
  }
  showBox();
  EXPECT_EQ(test::controlsUnder(box, window).size(), 1u) << box.width() << " x " << box.height();
}

}  // namespace
