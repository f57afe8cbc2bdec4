// The arrow's strip of a toolbar too narrow for its buttons, as a pop-up on a desktop that gives
// none of the program's windows the keyboard.
#include <gmock/gmock.h>

#include <xcb/xcb.h>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <cstdlib>
#include <utility>
#include <vector>

#include "mainwindow/steps/toolbar_overflow.h"
#include "tests/support/event_waits.h"

namespace {

/// The display's keyboard grabbed by another client while this lives, as a desktop's own
/// grab would.
class KeyboardHeldElsewhere {
 public:
  KeyboardHeldElsewhere() : m_connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(m_connection)) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const xcb_grab_keyboard_cookie_t grab = xcb_grab_keyboard(
        m_connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_connection, grab, nullptr);
    m_held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  ~KeyboardHeldElsewhere() {
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    xcb_disconnect(m_connection);
  }
  KeyboardHeldElsewhere(const KeyboardHeldElsewhere&) = delete;
  KeyboardHeldElsewhere& operator=(const KeyboardHeldElsewhere&) = delete;

  bool held() const { return m_held; }

 private:
  xcb_connection_t* m_connection;
  bool m_held = false;
};

/// A toolbar of three buttons, shown too narrow for the last two, which wait in the strip.
class ToolbarOverflowTest : public testing::Test {
 protected:
  ToolbarOverflowTest() {
    auto* row = new QHBoxLayout(&toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A window of its own, as narrow as the toolbar that a window's layout gives less room.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->addWidget(logo);
    std::vector<QAbstractButton*> movable;
    for (int i = 0; i < 3; ++i) {
      auto* button = new QToolButton;
      button->setFixedSize(60, 30);
      row->addWidget(button);
      movable.insert(movable.begin(), button);
    }
    auto* end = new QHBoxLayout;
    row->addLayout(end);
    overflow = new ToolbarOverflow(toolbar, *logo, movable, *end);
    toolbar.move(300, 0);
    toolbar.resize(100, 40);
  }

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "for the X window system";
    toolbar.show();
    ASSERT_TRUE(test::waitExposed(toolbar));
    ASSERT_TRUE(overflow->arrow().isVisible());
  }

  QWidget toolbar;
  QLabel* logo = new QLabel("logo", &toolbar);
  ToolbarOverflow* overflow = nullptr;
};

// The strip's first opening takes the keyboard, and the program loses it again as the strip
// closes. The window system tells of that loss late: once the strip has opened again, where it
// can take no keyboard. The strip stays open for it, and a click beside it still closes it.
TEST_F(ToolbarOverflowTest, OpenedWithoutTheKeyboardTheStripOutlivesTheNewsOfItsLoss) {
  QAbstractButton& arrow = overflow->arrow();
  const QFrame& strip = overflow->strip();
  QTest::mouseClick(&arrow, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] {
    return QGuiApplication::focusWindow() == strip.windowHandle();
  })) << "the strip takes no keyboard";
  QTest::mouseClick(&arrow, Qt::LeftButton);
  ASSERT_FALSE(strip.isVisible());

  const KeyboardHeldElsewhere keyboard;
  ASSERT_TRUE(keyboard.held());
  QTest::mouseClick(&arrow, Qt::LeftButton);
  ASSERT_TRUE(strip.isVisible());
  ASSERT_TRUE(test::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }))
      << "the program is never told that it lost the keyboard";
  EXPECT_TRUE(strip.isVisible());

  QTest::mouseClick(toolbar.windowHandle(), Qt::LeftButton, {}, {5, 20});
  EXPECT_FALSE(strip.isVisible());
}

// The window system may give the toolbar a new width while the strip is open, as it tells late
// of a width asked for just before. The strip then holds the buttons that the toolbar has no room
// for now, each whole, as wide as they need, and hangs under the arrow where it is now.
TEST_F(ToolbarOverflowTest,
       OpenAsTheToolbarsWidthChangesTheStripHoldsItsButtonsWholeUnderTheArrow) {
  ASSERT_TRUE(test::resizeShown(toolbar, {160, 40}));
  QAbstractButton& arrow = overflow->arrow();
  const QFrame& strip = overflow->strip();
  const auto moved = [&] {
    return strip.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  };
  ASSERT_EQ(moved().size(), 1);
  QTest::mouseClick(&arrow, Qt::LeftButton);
  ASSERT_TRUE(strip.isVisible());

  for (const auto& [width, buttons] : {std::pair{100, 2}, std::pair{160, 1}}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(test::resizeShown(toolbar, {width, 40}));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(moved().size(), buttons);
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(strip.size(), strip.sizeHint());
    for (const QAbstractButton* button : moved())
      EXPECT_TRUE(strip.rect().contains(button->geometry())) << button->x();
    EXPECT_EQ(strip.geometry().right(), arrow.mapToGlobal(QPoint(arrow.width() - 1, 0)).x());
  }
}

}  // namespace
