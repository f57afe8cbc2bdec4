/*
 * Drives context menus that block their caller until they close. Each test first queues a
 * zero-delay callback, then calls the function that opens the menu. The menu's own event loop runs
 * the callback, which inspects or triggers entries and closes the menu, and the text returned by
 * the blocked call is then checked.
 */
#include "mainwindow/panel/context_menus.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/support/event_waits.h"
#include "tests/support/qt_printers.h"

namespace {

// Once the menu is open, hands it to `choose`, which triggers an entry or closes it.
void whenOpen(std::function<void(QMenu&)> choose) {
  // The callback has to be queued before the blocking call, as nothing after that call runs while
  // the menu is up. It holds a copy of `choose`, because this function has returned by the time
  // the timer fires.
  QTimer::singleShot(0, [choose] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    choose(*menu);
  });
}

QAction* actionNamed(QMenu& menu, const QString& text) {
  // iconText() is the label without mnemonic marks and trailing dots, so the entry made from
  // "More..." is found as "More".
  for (QAction* action : menu.actions())
    if (action->iconText() == text) return action;
  ADD_FAILURE() << "no entry " << text.toStdString();
  // Callers trigger the result at once, so a failed search still hands them a real action.
  return menu.addAction(text);
}

class ContextMenus : public testing::Test {
 protected:
  ContextMenus() {
    widget.resize(200, 50);
    widget.show();
    EXPECT_TRUE(test::waitExposed(&widget));
  }
  QWidget widget;
};

TEST_F(ContextMenus, AFlatMenuReturnsTheEntryAndHighlightsTheLaterOfTwoEqualOnes) {
  bool laterHighlighted = false;
  whenOpen([&](QMenu& menu) {
    // Entries 0 and 2 are both "12"; the highlight has to be on index 2, while index 0 is the one
    // triggered.
    laterHighlighted = menu.activeAction() == menu.actions()[2];
    menu.actions()[0]->trigger();
    menu.close();
  });
  EXPECT_EQ(execContextMenu(&widget, {}, {"12", "R&D", "12"}, "12"), "12");
  EXPECT_TRUE(laterHighlighted);

  whenOpen([](QMenu& menu) {
    menu.actions()[1]->trigger();
    menu.close();
  });
  EXPECT_EQ(execContextMenu(&widget, {}, {"12", "R&D"}, ""), "R&D");

  whenOpen([](QMenu& menu) { menu.close(); });
  // Closing without a trigger gives an empty string, although "12" was the proposed entry.
  EXPECT_EQ(execContextMenuAt(&widget, {}, {"12"}, "12"), "");
}

TEST_F(ContextMenus, GroupsTakeTheEntriesThatStartWithThem) {
  QStringList groupTitles;
  QStringList inFour;
  bool ampersandHighlighted = false;
  whenOpen([&](QMenu& menu) {
    for (QAction* action : menu.actions()) {
      if (QMenu* sub = action->menu()) {
        groupTitles << sub->title();
        if (sub->title() == "4.")
          for (QAction* entry : sub->actions()) inFour << entry->iconText();
      }
    }
    ampersandHighlighted = menu.activeAction() && menu.activeAction()->iconText() == "A&B";
    actionNamed(menu, "More")->trigger();
    menu.close();
  });
  const QString chosen = execObjectContextMenu(&widget, {}, {"4.25", "10.5", "A&B", "More..."},
                                               {"1.", "4.", "10."}, "A&B", true);
  EXPECT_EQ(chosen, "More");
  // "1." gets no submenu: "10.5" starts with "10." but not with "1.", and a group without entries
  // is left out.
  EXPECT_THAT(groupTitles, testing::ElementsAre("4.", "10."));
  EXPECT_THAT(inFour, testing::ElementsAre("4.25"));
  EXPECT_TRUE(ampersandHighlighted);

  whenOpen([](QMenu& menu) {
    actionNamed(menu, "A&B")->trigger();
    menu.close();
  });
  EXPECT_EQ(execObjectContextMenu(&widget, {}, {"A&B"}, {}, "", true), "A&B");
}

}  // namespace
