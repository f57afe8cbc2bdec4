#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "support/files/platform.h"
#include "support/prompts/dialog_prompts.h"
#include "support/prompts/kit_notices.h"
#include "tests/support/event_waits.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

using testing::HasSubstr;

void onNextBox(std::function<void(QMessageBox&)> act) {
  QTimer::singleShot(
      0, [act] { act(*qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); });
}

TEST(DialogPrompts, NamesAreNeverTakenAsMarkup) {
  DialogPrompts prompts;
  prompts.setDefaultTitle("Edition");
  onNextBox([](QMessageBox& box) {
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_THAT(box.informativeText().toStdString(), HasSubstr("&lt;b&gt;"));
    EXPECT_EQ(box.windowTitle(), "Edition");
    box.accept();
  });
  prompts.show({.text = "<img src=x>", .informativeText = "O'Neil <b>"});
}

// The window manager draws the title in a bar with the window's icon and buttons; without a title
// of its own a box shows the program's name.
TEST(DialogPrompts, AShortQuestionLeavesRoomForItsTitle) {
  const QString name = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("Tarvelune Implant Planing");
  for (const QString& title : {QString("Tarvelune Implant Planing"), QString()}) {
    onNextBox([&](QMessageBox& box) {
      EXPECT_GE(
          box.width(),
          QFontMetrics(QApplication::font()).horizontalAdvance("Tarvelune Implant Planing") + 100)
          << title.toStdString();
      box.accept();
    });
    DialogPrompts().show({.text = "Approved?", .title = title, .atCursor = true});
  }
  QGuiApplication::setApplicationDisplayName(name);
}

// The dialog's layout sets its size from the field's: a width set on the dialog alone was dropped,
// and a long proposal showed only its end.
TEST(DialogPrompts, ALineOfTextShowsItsProposalWhole) {
  for (const QString& proposal :
       {QString("Case Identification (100001)"), QString(120, QChar('W')), QString("x")}) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* field = dialog->findChild<QLineEdit*>();
      ASSERT_NE(field, nullptr);
      const int text = field->fontMetrics().horizontalAdvance(proposal);
      EXPECT_GE(dialog->width(), 313) << proposal.toStdString();
      if (proposal.size() < 100) {
        EXPECT_GT(field->width(), text) << proposal.toStdString();
      }
      EXPECT_LE(dialog->width(), dialog->screen()->availableGeometry().width());
      static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(DialogPrompts().askText({.proposal = proposal}), proposal);
  }
}

TEST(DialogPrompts, TheRepeatFlagFollowsItsCheckBox) {
  for (const bool ticked : {false, true}) {
    onNextBox([ticked](QMessageBox& box) {
      box.checkBox()->setChecked(ticked);
      box.button(QMessageBox::Ok)->click();
    });
    bool repeat = true;
    DialogPrompts().infoSlot("Notice", "", true, true, &repeat);
    EXPECT_EQ(repeat, !ticked);
  }
}

TEST(DialogPrompts, AnOwnCheckBoxStartsAsAskedAndComesBackAsLeft) {
  for (const bool ticked : {false, true}) {
    onNextBox([ticked](QMessageBox& box) {
      ASSERT_NE(box.checkBox(), nullptr);
      EXPECT_EQ(box.checkBox()->text(), "Locked ones too");
      EXPECT_TRUE(box.checkBox()->isChecked());
      box.checkBox()->setChecked(ticked);
      box.button(QMessageBox::Yes)->click();
    });
    const PromptAnswer answer = DialogPrompts().show({.text = "All?",
                                                      .buttons = QMessageBox::Yes | QMessageBox::No,
                                                      .checkBox = "Locked ones too",
                                                      .checkBoxChecked = true});
    EXPECT_EQ(answer.button, QMessageBox::Yes);
    EXPECT_EQ(answer.checkBoxChecked, ticked);
    EXPECT_FALSE(answer.doNotRepeat);
  }
}

TEST(DialogPrompts, AMenuGroupsItsEntriesAndMarksTheCurrentOne) {
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList top;
    QMenu* group = nullptr;
    for (QAction* action : menu->actions()) {
      top << action->text();
      if (action->menu()) group = action->menu();
    }
    EXPECT_EQ(top, (QStringList{"No kit", "A && B", "Ulmer"}));
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->actions().size(), 2);
    group->actions()[1]->trigger();
    menu->close();
  });
  EXPECT_EQ(DialogPrompts().chooseFromMenu({.entries = {"No kit", "Ulmer 1", "A & B", "Ulmer 2"},
                                            .groups = {"Ulmer "},
                                            .current = "A & B"}),
            "Ulmer 2");
}

TEST(DialogPrompts, EscapeIsNeverAYes) {
  onNextBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
  EXPECT_EQ(DialogPrompts().ask("Delete?", ""), QMessageBox::No);
}

TEST(DialogPrompts, AQuestionClosesUnansweredWhenWhatItAsksAboutGoes) {
  auto running = std::make_unique<QObject>();
  onNextBox([&running](QMessageBox&) { running.reset(); });
  const PromptAnswer answer = DialogPrompts().show({.text = "Stop?",
                                                    .buttons = QMessageBox::Yes | QMessageBox::No,
                                                    .closesWith = running.get()});
  EXPECT_EQ(answer.button, QMessageBox::NoButton);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(DialogPrompts, ATimedBoxReturnsAtOnceAndGoes) {
  DialogPrompts().showTimedMessageBox("Notice", "", 10);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
  EXPECT_TRUE(test::waitUntil([] { return QApplication::topLevelWidgets().isEmpty(); }));
}

// A notice that does not wait stands over the main window, as one that waits does: without it the
// window manager put the window over the notice at the first click there, and the notice, a window
// of its own, kept the program running after the main window had closed.
TEST(DialogPrompts, ANoticeThatDoesNotWaitStaysOverTheMainWindow) {
  QWidget window;
  window.show();
  DialogPrompts prompts;
  prompts.setMainWindow(&window);
  prompts.infoSlot("It was written to /tmp/plan.pdf", "Surgical Plan");
  auto* notice = window.findChild<QMessageBox*>();
  ASSERT_TRUE(notice) << "the notice is not the main window's";
  EXPECT_TRUE(notice->isVisible());
  EXPECT_FALSE(notice->isModal());
  ASSERT_TRUE(notice->windowHandle());
  EXPECT_EQ(notice->windowHandle()->transientParent(), window.windowHandle());
  delete notice;
}

TEST(DialogPrompts, AnUnattendedRunNeverWaits) {
  DialogPrompts prompts;
  bool splashHidden = false;
  prompts.setBeforePrompt([&] { splashHidden = true; });
  prompts.setUnattended(true);
  EXPECT_EQ(prompts.ask("Go on?", ""), QMessageBox::NoButton);
  EXPECT_EQ(prompts.chooseFile({}), "");
  EXPECT_TRUE(splashHidden);
}

// Where Qt's own chooser opens for each request, the folder and the proposed name; the working
// folder is another one, which a bare name or a missing folder must never lead to.
TEST(FileDialogStart, AChooserOpensInItsOwnFolderElseTheCasesNeverTheWorkingOne) {
  const test::ScratchFolder caseFolder, remembered, working;
  const auto path = [](const test::ScratchFolder& folder) {
    return QString::fromStdString(folder.path().string());
  };
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(path(working)));
  const QString ofCase = path(caseFolder), own = path(remembered);
  DialogPrompts prompts;
  prompts.setCaseFolder(&prompts, [&] { return ofCase; });
  const struct {
    FileRequest::Kind kind;
    QString start, folder, name;
  } cases[] = {
      {FileRequest::SaveFile, "4711-Stent.stl", ofCase, "4711-Stent.stl"},
      {FileRequest::SaveFile, "", ofCase, ""},
      {FileRequest::OpenFile, own + "/scan.stl", own, "scan.stl"},
      {FileRequest::SaveFile, "/gone/away/plan.pdf", ofCase, "plan.pdf"},
      {FileRequest::Folder, "", ofCase, ""},
      {FileRequest::Folder, own, own, ""},
      {FileRequest::OpenFiles, own, own, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start.toStdString());
    QString folder, name;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      folder = dialog->directory().absolutePath();
      if (auto* field = dialog->findChild<QLineEdit*>()) name = field->text();
      dialog->reject();
    });
    EXPECT_TRUE(prompts.chooseFiles({.kind = c.kind, .start = c.start}).isEmpty());
    EXPECT_EQ(folder, c.folder);
    if (c.kind != FileRequest::Folder) {
      EXPECT_EQ(name, c.name);
    }
  }
  // Without a case, the home folder.
  prompts.releaseCaseFolder(&prompts);
  QString folder;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  prompts.chooseFile({.kind = FileRequest::SaveFile, .start = "x.stl"});
  EXPECT_EQ(folder, QDir::homePath());
  QDir::setCurrent(here);
}

// A file to open with no folder of its own is looked for beside a case that the user keeps in a
// folder of his own, else where the last one was opened from, in this run or an earlier one, else
// at home; never in the working folder, nor in the program's case store.
TEST(FileDialogStart, AnOpenStartsBesideTheUsersCaseElseWhereTheLastFileWasOpened) {
  const test::ScratchFolder ownCase, opened, working;
  const auto path = [](const test::ScratchFolder& folder) {
    return QString::fromStdString(folder.path().string());
  };
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(path(working)));
  const QString scan = path(opened) + "/scan.stl";
  QFile file(scan);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString stored = getDataRoot() + "/Cases/u/c";
  ASSERT_TRUE(QDir().mkpath(stored));
  QString caseFolder = path(ownCase);
  // Shows `request` and returns the folder it opened in; picks `pick` where one is given.
  const auto shownIn = [&](UserPrompts& prompts, FileRequest::Kind kind, const QString& pick) {
    QString folder;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      folder = dialog->directory().absolutePath();
      if (pick.isEmpty()) return dialog->reject();
      dialog->selectFile(pick);
      static_cast<QDialog*>(dialog)->accept();
    });
    const QStringList chosen = prompts.chooseFiles({.kind = kind});
    EXPECT_EQ(chosen, pick.isEmpty() ? QStringList() : QStringList{pick});
    return folder;
  };
  {
    DialogPrompts prompts;
    prompts.setCaseFolder(&prompts, [&] { return caseFolder; });
    EXPECT_EQ(shownIn(prompts, FileRequest::OpenFile, scan), path(ownCase));
    EXPECT_EQ(shownIn(prompts, FileRequest::OpenFiles, {}), path(ownCase));
    caseFolder = stored;
    EXPECT_EQ(shownIn(prompts, FileRequest::OpenFile, {}), path(opened));
    EXPECT_EQ(shownIn(prompts, FileRequest::SaveFile, {}), stored);
  }
  // The next run remembers it; once it is gone, home.
  DialogPrompts nextRun;
  nextRun.setCaseFolder(&nextRun, [&] { return stored; });
  EXPECT_EQ(shownIn(nextRun, FileRequest::OpenFile, {}), path(opened));
  QDir(path(opened)).removeRecursively();
  EXPECT_EQ(shownIn(nextRun, FileRequest::OpenFile, {}), QDir::homePath());
  QDir::setCurrent(here);
}

TEST(KitNotices, NarrowImplantsCountOnlyInTheirKit) {
  ScriptedPrompts prompts;
  displayStentInformations(prompts, std::vector<KitUse>{{900, 3.0}});
  EXPECT_TRUE(prompts.shown.empty());
  displayStentInformations(prompts, std::vector<KitUse>{{900, 3.0}, {64, 5.4}, {79, 4.2}});
  EXPECT_THAT(prompts.text(),
              AllOf(HasSubstr("steco sleeves"), HasSubstr("5.4 mm"), Not(HasSubstr("3.0 mm"))));
}

}  // namespace
