#include <gmock/gmock.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QTest>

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

}  // namespace
