/*
 * Drives the main window's menu bar the way an account sees it: a test writes menu options into
 * the local shell's settings, sets a case up, and then looks up, triggers or keys the entries that
 * result. The options must be written before the case is set up, because the set-up is what fills
 * the bar. A rebuild replaces the menus, so a pointer to a menu or an entry is good only until the
 * next one. The prompts and the window watchers play the user, and have to be ready before the
 * entry that needs them is triggered.
 */
#include <vtkPolyData.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <chrono>
#include <nlohmann/json.hpp>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "dialogs/coordinate_system_chooser.h"
#include "dialogs/mouse_chooser.h"
#include "dialogs/object_chooser.h"
#include "mainwindow/menus/window_menus.h"
#include "planning/case/case_loading.h"
#include "planning/objects/case_objects.h"
#include "shell/local_account.h"
#include "shell/shell_server.h"
#include "storage/versions.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell_client.h"
#include "tests/support/mesh_shapes.h"

namespace {

using namespace std::chrono_literals;

/// The window with the local shell behind it, whose settings hold the account's menu options.
class MenuBar : public WindowTest {
 protected:
  // The shell object reaches the server by its pipe name, so it is made last, once the account is
  // loaded and the server listens.
  MenuBar() {
    QString error;
    EXPECT_TRUE(account.load(error)) << error.toStdString();
    EXPECT_TRUE(server.listen(error)) << error.toStdString();
    doc.account().shell = std::make_shared<zarn::OldCommObject>(std::make_unique<CCommObject>(
        CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts));
  }
  // The document belongs to the base class and outlives the members below. The shell was given the
  // client and talks to the server, so it is dropped here while both still exist.
  ~MenuBar() override { doc.account().shell.reset(); }

  // Changes the one setting and keeps the others as they were, then loads the account again so
  // that it takes the new value. The number is stored as decimal text: 1024 becomes "1024". A
  // failed assertion leaves only this helper, not the test that called it.
  void setMenuOptions(unsigned options) {
    QFile file(LocalAccount::settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ShellJson settings = ShellJson::parse(file.readAll().toStdString());
    file.close();
    settings["app_settings"]["menuOptions"] = std::to_string(options);
    // Emptied first, so that a shorter text, such as one with "0" after one with "1024", leaves no
    // tail of the old JSON behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(settings.dump()));
    file.close();
    QString error;
    ASSERT_TRUE(account.load(error)) << error.toStdString();
  }

  void loadCase() {
    ASSERT_TRUE(doc.loading().setupAfterLoad(1));
    settle();
  }

  // The texts keep their "&" marks, so expected titles have to be written with them.
  QStringList titles() const {
    QStringList texts;
    for (const QAction* menu : window->menuBar()->actions()) texts << menu->text();
    return texts;
  }

  // Goes one level deep, in the order of the bar: an entry that opens a submenu counts as one
  // entry, and what lies in the submenu is not listed. Every title must have a menu, since it is
  // used unchecked.
  std::vector<QAction*> entries() const {
    std::vector<QAction*> found;
    for (const QAction* title : window->menuBar()->actions()) {
      for (QAction* entry : title->menu()->actions()) {
        if (!entry->isSeparator()) found.push_back(entry);
      }
    }
    return found;
  }

  // Matches the whole text, "&" included, and returns the first hit. Null means that no menu has
  // such an entry, which some tests expect.
  QAction* entry(const QString& text) const {
    for (QAction* action : entries()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  // The server is built on the account, so the account must stay declared before it; destruction
  // then runs the other way round.
  LocalAccount account;
  ShellServer server{account};
  FakeShellClient client;
};

TEST_F(MenuBar, TheShellsOptionsChooseTheMenusAndASecondCaseAddsNothing) {
  const QStringList all = {
      "&File", "&Edit", "&Projects", "&Stent", "&Beta functions", "&ZAZ Study Precision", "&STG"};
  // 8 and 1 each bring one menu and 1024 brings all seven. 1025 is 1024 plus 1, and shows that the
  // option for "&Stent" adds no second "&Stent" to the full set.
  for (const auto& [options, expected] : std::initializer_list<std::pair<unsigned, QStringList>>{
           {0, {}},
           {8, {"&STG"}},
           {1, {"&Stent"}},
           {1024, all},
           {1025, all},
       }) {
    setMenuOptions(options);
    loadCase();
    EXPECT_EQ(titles(), expected) << options;
    // Titles alone would miss entries appended to a menu that is already there, so the entries are
    // counted across the second set-up too.
    const size_t count = entries().size();
    loadCase();
    EXPECT_EQ(titles(), expected) << options;
    EXPECT_EQ(entries().size(), count) << options;
  }
}

// The options would give all seven menus, and the menus are built explicitly, so only the missing
// case can keep the bar empty.
TEST_F(MenuBar, IsEmptyUntilACaseIsSetUp) {
  setMenuOptions(1024);
  ASSERT_TRUE(doc.account().loadFromShell());
  window->menus().buildMenus();
  EXPECT_TRUE(titles().isEmpty());
}

TEST_F(MenuBar, EveryEntryShownActsAndNoneWithoutItsFeatureIsThere) {
  setMenuOptions(1024);
  loadCase();
  // Only the sender itself may ask who listens.
  struct Listened : QAction {
    // isSignalConnected is protected in QObject. Named through a derived class, it still yields a
    // pointer to a QObject member, which can then be called on a plain QAction.
    static bool isConnected(const QAction* action) {
      return (action->*(&Listened::isSignalConnected))(
          QMetaMethod::fromSignal(&QAction::triggered));
    }
  };
  for (const QAction* action : entries()) {
    EXPECT_TRUE(Listened::isConnected(action)) << action->text().toStdString();
  }
  // Nothing would make these work: no handler, an empty one, or a feature that is gone.
  for (const char* absent : {"&Open...", "&Insert Implant Definition", "&Update Geometry",
                             "compare with pre-op planning", "toggle Texture", "set Opacity",
                             "re-center volume data", "&fit markers", "&fit Medentika Scanbody",
                             "&create calibration body", "print text to evaluation body"}) {
    EXPECT_EQ(entry(absent), nullptr) << absent;
  }
  // Separators are left out of entries(), so they are counted on the File menu itself, the first
  // of the bar.
  const QMenu* file = window->menuBar()->actions().front()->menu();
  EXPECT_EQ(std::ranges::count_if(file->actions(), &QAction::isSeparator), 1);
}

TEST_F(MenuBar, SetActiveObjectOpensTheChooserOfTheVersionsMeshes) {
  setMenuOptions(1024);
  loadCase();
  QAction* chooser = entry("set active object (shift to delete)");
  ASSERT_NE(chooser, nullptr);
  chooser->trigger();
  const QWidgetList windows = QApplication::topLevelWidgets();
  // The chooser is still open when trigger() has returned, so it can be looked up among the
  // top-level windows. Hidden ones, perhaps left from earlier, do not count.
  const auto shown = std::ranges::find_if(
      windows, [](QWidget* w) { return qobject_cast<DlgSelectObject*>(w) && w->isVisible(); });
  ASSERT_NE(shown, windows.end());
  (*shown)->close();
  (*shown)->deleteLater();
}

// Unlocking the open version refreshes the tools, which rebuilds the menus while the menu that
// delivered the click is still in its own code.
TEST_F(MenuBar, AnEntryThatRebuildsTheMenusLeavesItsMenuStandingUntilItReturns) {
  setMenuOptions(1024);
  loadCase();
  // A locked version, so that the entry runs its command.
  setVersionLocked(session.model(), session.getActiveVersionIndex(), true);
  QAction* unlock = entry("unlock Version");
  ASSERT_NE(unlock, nullptr);
  // A QPointer turns null when its object is destroyed, which lets the test see when the old menu
  // goes.
  const QPointer<QMenu> file = window->menuBar()->actions().front()->menu();
  unlock->trigger();
  EXPECT_TRUE(file) << "deleted under the click";
  settle();
  // Deferred deletions wait for control to return to an outer event loop, so they are delivered by
  // hand here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(file);
  EXPECT_NE(entry("unlock Version"), nullptr);
}

// "&New" empties the window of the case: not of unsaved planning, unless the user says so.
TEST_F(MenuBar, NewAsksBeforeItThrowsAwayUnsavedPlanning) {
  setMenuOptions(1024);
  loadCase();
  const CFlatMesh box = test::boxMesh({0, 0, 0}, {1, 1, 1});
  ASSERT_NE(doc.objects().addPolyData(meshToPolyData(&box), "Planned"), nullptr);
  // Set by hand, so that the case counts as unsaved whether or not adding the object marked it.
  session.SetModifiedFlag(true);
  QAction* emptying = entry("&New");
  ASSERT_NE(emptying, nullptr);

  prompts.answers = {QMessageBox::No};
  emptying->trigger();
  EXPECT_THAT(prompts.text(), testing::HasSubstr("not saved"));
  EXPECT_NE(session.model().findObjectByName("Planned"), nullptr);

  prompts.answers = {QMessageBox::Yes};
  emptying->trigger();
  EXPECT_EQ(session.model().findObjectByName("Planned"), nullptr);
}

TEST_F(MenuBar, ACommandsEntryShowsOnlyWhileTheProgramCanRunIt) {
  setMenuOptions(1024);
  loadCase();
  QAction* import = entry("&Import Wax up STL");
  ASSERT_NE(import, nullptr);
  QMenu& file = *window->menuBar()->actions().front()->menu();
  // Emits the signal without opening the menu, so that the visibility is brought up to date as it
  // would be for a user.
  QMetaObject::invokeMethod(&file, "aboutToShow");
  EXPECT_EQ(import->isVisible(), doc.commands().canRun(oxaGuiCommand::PRWaxupImport));
}

// Chosen from its open menu by the keys, the chooser comes up at its entry, where the eye is, and
// not wherever the mouse was left.
TEST_F(MenuBar, AChooserOfAnEntryComesUpAtTheEntry) {
  setMenuOptions(1024);
  loadCase();
  for (const char* text : {"Select UI Language", "set active object (shift to delete)"}) {
    SCOPED_TRACE(text);
    QAction* action = entry(text);
    ASSERT_NE(action, nullptr);
    QMenu* edit = nullptr;
    for (QAction* title : window->menuBar()->actions()) {
      if (title->menu()->actions().contains(action)) edit = title->menu();
    }
    ASSERT_NE(edit, nullptr);
    // Opens the menu below its title. It must be on the screen before its entries have a place and
    // it can take keys.
    window->menuBar()->setActiveAction(edit->menuAction());
    ASSERT_TRUE(test::waitExposed(edit));
    edit->setActiveAction(action);
    const QPoint entryPlace = edit->mapToGlobal(edit->actionGeometry(action).center());
    QPoint shownAt;
    // Set up before the key press, so that the chooser is noted and dismissed as soon as it opens.
    const test::WindowAnswers<MouseChooser> closer([&](MouseChooser& chooser) {
      shownAt = chooser.pos();
      chooser.reject();
    });
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    ASSERT_EQ(closer.opened(), 1);
    // The distance is the sum of both offsets: 10 across and 15 down give 25 and pass, 20 and 15
    // give 35 and fail.
    EXPECT_LT((shownAt - entryPlace).manhattanLength(), 30)
        << shownAt.x() << "," << shownAt.y() << " for the entry at " << entryPlace.x() << ","
        << entryPlace.y();
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<MouseChooser*>(window)) window->deleteLater();
  }
}

// The menu's shortcut and the window's key filter would each open one.
TEST_F(MenuBar, TheLanguageKeyOpensOneChooserAndCancelLeavesTheLanguage) {
  // With 0 there are no menus, so the key has to work without an entry; with 1024 the entry's
  // shortcut is there as well.
  for (const unsigned options : {0U, 1024U}) {
    setMenuOptions(options);
    loadCase();
    // Every chooser that opens is cancelled, a second one too.
    const test::WindowAnswers<DlgSelectCOOSys> closer(
        [](DlgSelectCOOSys& chooser) { chooser.reject(); }, 2);
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(closer.opened(), 1) << options;
    EXPECT_TRUE(application.languages.isEmpty()) << options;
  }
}

}  // namespace
