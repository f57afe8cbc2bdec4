/*
 * Runs `chooseInPopUp` against a real menu whose early closing is scripted, and compares the
 * result, the number of openings, the entries chosen and the failure added. Each table row
 * configures an Opener, which may send the menu a leave event or hide it before running a local
 * event loop until it closes.
 */
#include "tests/support/pop_ups.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <QEventLoop>
#include <QMenu>

namespace {

// Closes as soon as the mouse leaves it, as the toolbar's pop-ups do.
class LeavingMenu : public QMenu {
 protected:
  void leaveEvent(QEvent*) override { hide(); }
};

enum class Before { kNothing, kLeave, kClose };

// Opens a pop-up as `QMenu::exec` does; `before` comes before the answer the first time it opens,
// or every time with `every`.
struct Opener {
  Before before = Before::kNothing;
  bool every = false;
  QStringList entries{"Print Screen", "Notes"};
  bool opens = true;
  // Counts calls, including those that open nothing.
  int opened = 0;
  QStringList chosen = {};

  void operator()() {
    if (!opens) {
      ++opened;
      return;
    }
    LeavingMenu menu;
    for (const QString& entry : entries) menu.addAction(entry);
    QObject::connect(&menu, &QMenu::triggered,
                     [this](QAction* action) { chosen << action->text(); });
    menu.popup({100, 100});
    if (opened++ == 0 || every) {
      if (before == Before::kLeave) {
        QEvent leave(QEvent::Leave);
        // Delivered at once: the application's event filter sees the menu still visible, then
        // `leaveEvent` hides it, before the queued answer can run.
        QCoreApplication::sendEvent(&menu, &leave);
      } else if (before == Before::kClose) {
        menu.hide();
      }
    }
    // A menu already hidden has emitted `aboutToHide`, so the loop below would never quit.
    if (!menu.isVisible()) return;
    QEventLoop loop;
    QObject::connect(&menu, &QMenu::aboutToHide, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

TEST(PopUps, APopUpTakenFromOutsideIsOpenedAgainAndOneThatClosesOfItselfIsAFailure) {
  struct Case {
    const char* name;
    Opener opener;
    bool chose;
    int opened;
    const char* failure;  // empty when none
  };
  const Case cases[] = {
      {"answered at once", {}, true, 1, ""},
      {"left before the answer", {.before = Before::kLeave}, true, 2, ""},
      {"closes of itself",
       {.before = Before::kClose, .every = true},
       false,
       1,
       "closed before it was answered"},
      {"without the entry", {.entries = {"Print Screen"}}, false, 1, "offers no Notes"},
      {"never opened", {.opens = false}, false, 1, "no pop-up opened"},
  };
  // A copy, as the table is const and the opener changes while it runs.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestPartResultArray failures;
    bool chose = false;
    {
      const testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // By reference, since `std::function` would otherwise copy the opener and its counts would
      // be lost here.
      chose = test::chooseInPopUp(std::ref(c.opener), "Notes");
    }
    EXPECT_EQ(chose, c.chose);
    EXPECT_EQ(c.opener.opened, c.opened);
    EXPECT_EQ(c.opener.chosen, c.chose ? QStringList{"Notes"} : QStringList{});
    ASSERT_EQ(failures.size(), *c.failure ? 1 : 0);
    if (*c.failure) {
      EXPECT_THAT(failures.GetTestPartResult(0).message(), testing::HasSubstr(c.failure));
    }
  }
}

}  // namespace
