// A drag whose release never reaches its widget must still end: otherwise the work it puts off
// until the mouse rests is repeated for good, and the idle window renders twice a second.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <functional>

#include "tests/support/event_waits.h"
#include "widgets/mouse_move_observer.h"

namespace {

using namespace std::chrono_literals;

struct Ending {
  const char* name;
  std::function<void(QWidget& window, QWidget& elsewhere)> happen;
};

void releaseOn(QWidget& widget) {
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

TEST(IdleWindow, ADragEndsWhereverItsReleaseGoesWhenFocusIsLostAndWhenADialogOpens) {
  const Ending endings[] = {
      {"released outside the view", [](QWidget&, QWidget& elsewhere) { releaseOn(elsewhere); }},
      {"focus lost",
       [](QWidget& window, QWidget&) {
         QEvent deactivated(QEvent::WindowDeactivate);
         QApplication::sendEvent(&window, &deactivated);
       }},
      {"a dialog opened", [](QWidget& window, QWidget&) {
         auto* dialog = new QDialog(&window);
         dialog->setAttribute(Qt::WA_DeleteOnClose);
         dialog->setModal(true);
         dialog->show();
       }}};
  QWidget window;
  QWidget elsewhere(&window);
  window.resize(200, 200);
  window.show();
  ASSERT_TRUE(test::waitExposed(&window));
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    int rests = 0;
    oxaMouseMoveObserver observer([&] { ++rests; }, 40ms);
    observer.buttonPressed();
    observer.mouseMoved();
    ending.happen(window, elsewhere);
    // The move before the end is finished once; nothing is repeated after it.
    ASSERT_TRUE(test::waitUntil([&] { return !observer.isButtonDown(); }));
    EXPECT_EQ(rests, 1);
    test::awaitTimersDue(40ms);
    EXPECT_EQ(rests, 1);
    // The user closes the dialog.
    qDeleteAll(window.findChildren<QDialog*>());
  }
}

// The release that comes to the view ends the drag as before, and the work stays its owner's.
TEST(IdleWindow, AReleaseOnTheViewEndsTheDragWithoutFurtherWork) {
  int rests = 0;
  oxaMouseMoveObserver observer([&] { ++rests; }, 40ms);
  observer.buttonPressed();
  observer.mouseMoved();
  observer.buttonReleased();
  QWidget view;
  releaseOn(view);
  test::awaitTimersDue(40ms);
  EXPECT_FALSE(observer.isButtonDown());
  EXPECT_EQ(rests, 0);
}

}  // namespace
