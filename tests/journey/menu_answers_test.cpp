// Every entry of the menu bar answers a new user on a planned case: a case of the phantom's CT with
// its scan imported and locked and two implants placed, as the road leaves it before the
// template. An entry answers when a dialog, a message or a list comes up, or when the window shows
// something else than before: a view drawn anew, an object gone or shown. The table of the answers
// is written to build/menu-answers/answers.txt, and the pictures of some to build/menu-answers.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <map>
#include <set>

#include <vtkTextActor.h>

#include "casefile/document/document.h"
#include "controls/tool_button.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

// A change narrower or lower than a few words, such as the undo button that turns on, goes
// unseen.
bool isSeen(const QRect& change) { return change.width() >= 100 && change.height() >= 10; }

class MenuAnswers : public PhantomWindow {
 protected:
  MenuAnswers() : PhantomWindow("menu-answers") {}

  void SetUp() override {
    PhantomWindow::SetUp();
    phantom::writeStl(phantom::makeScan({.triangles = 60'000}), output / "phantom/scan.stl");
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json");
  }

  /// The road up to the template: the case saved, the arch's step done, the scan imported and its
  /// step approved, two implants placed and their step approved.
  void planTheCase() {
    expectTheSeries();
    startNewCase();
    saveNewCase();
    click(named("Occlusion"));
    oxaSplineWidgetOcclusion* spline = doc().anatomy().getAxialOcclusionSplineWidget();
    ASSERT_TRUE(spline);
    dragArchOntoTeeth(*spline, *doc().sliceViews().getAxialView(),
                      PhantomTruth::read(output / "phantom/truth.json"));
    const auto archApproved = dialogs.expectMessage("arch", "'Occlusion' approved?", "Yes");
    click(named("Occlusion"));
    ASSERT_TRUE(waitUntil([&] { return *archApproved; }));
    click(named("step model (common)"));
    const auto scanChosen = dialogs.expect(
        "scan-import",
        [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [this](QWidget& dialog) {
          chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(output / "phantom/scan.stl"));
        });
    click(entry(PRCommonImport));
    ASSERT_TRUE(waitUntil([&] { return *scanChosen && doc().objects().getModel(); }));
    // Each step on the way to the implants asks whether it is done.
    for (const char* step : {"Model", "Digital Waxup", "Right Nerve", "Left Nerve", "Nerve"})
      dialogs.expectMessage(step, QString("'%1' approved?").arg(step), "Yes");
    click(named("Implants"));
    // The chart's 35 lies over the crown of 34 on an arch laid by its handles alone.
    dialogs.expectMessage("implant-not-inserted", "At tooth 35 the arch runs", "OK");
    ASSERT_TRUE(markImplantTeeth({35, 36, 46}));
    ASSERT_TRUE(insertImplantsOnMarkedTeeth(2));
    const auto implantsApproved = dialogs.expectMessage("implants", "'Implants' approved?", "Yes");
    click(named("Stent"));
    ASSERT_TRUE(waitUntil([&] { return *implantsApproved; }));
    settle();
    dialogs.takeUnexpected();
  }

  QImage look() {
    settle();
    return window().grab().toImage();
  }

  /// Where two pictures of the window differ.
  static QRect changedArea(const QImage& before, const QImage& after) {
    if (before.size() != after.size()) return after.rect();
    QRect area;
    for (int y = 0; y < before.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
      for (int x = 0; x < before.width(); ++x) {
        if (a[x] != b[x]) area |= QRect(x, y, 1, 1);
      }
    }
    return area;
  }

  /// What the 3-D view's status line says.
  QString statusLine() {
    auto* status =
        vtkTextActor::SafeDownCast(doc().sliceViews().getVolumeView()->getStatusTextActor());
    return status && status->GetInput() ? QString::fromUtf8(status->GetInput()) : QString();
  }

  std::size_t objectCount() { return doc().session().model().m_object_table.size(); }
};

TEST_F(MenuAnswers, EveryEntryAnswersOnAPlannedCase) {
  const HangReporter hang(280s);
  planTheCase();
  if (HasFatalFailure()) return;
  picture("planned");

  std::vector<std::pair<QString, QString>> all;
  for (const QAction* title : window().menuBar()->actions()) {
    for (const QAction* action : title->menu()->actions()) {
      if (!action->isSeparator()) all.emplace_back(title->text(), action->text());
    }
  }
  // Every dialog is pictured on the screen, with the window behind it, and cancelled.
  QString current;
  std::shared_ptr<bool> pictured;
  const auto pictureTheScreen = [&](const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        qPath(output / "steps") + "/" + QString(name).remove('&').replace('/', '-') + ".png");
  };
  const auto armPicture = [&] {
    pictured = dialogs.expect(
        "answer",
        [](QWidget& widget) {
          auto* dialog = qobject_cast<QDialog*>(&widget);
          return dialog && !qobject_cast<QProgressDialog*>(dialog);
        },
        [&](QWidget& dialog) {
          pictureTheScreen(current);
          if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            QAbstractButton* button = box->escapeButton();
            if (!button) button = box->defaultButton();
            if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
            if (button) return click(*button);
          }
          static_cast<QDialog&>(dialog).reject();
        });
  };

  // A list that an entry offers is looked at and left without a choice.
  QTimer popupCloser;
  int popups = 0;
  QString popupPlace;
  QObject::connect(&popupCloser, &QTimer::timeout, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    // The menu that the entry is chosen from.
    if (popup && popup->parent() == window().menuBar()) return;
    if (popup) {
      ++popups;
      pictureTheScreen(current);
      const QPoint at = window().mapFromGlobal(popup->mapToGlobal(QPoint()));
      popupPlace = QString("a list at (%1, %2)").arg(at.x()).arg(at.y());
      popup->close();
    }
  });
  popupCloser.start(50);

  // The jaw stays, and the volume's export asks what to call it.
  dialogs.expectMessage("toggle-jaw", "Plan this case for the", "No");
  dialogs.expect(
      "volume-export-folder",
      [](QWidget& dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(&dialog);
        return chooser && chooser->windowTitle() == "export dir";
      },
      [this](QWidget& dialog) {
        fs::create_directories(output / "volume-export");
        chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(output / "volume-export"));
      });

  std::vector<std::string> quiet;
  std::ofstream table(output / "answers.txt");
  for (const auto& [menuTitle, text] : all) {
    // It empties the window.
    if (text == "&New") continue;
    QAction* action = menuEntry(menuTitle, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    // A command's entry shows only while the program can run it.
    if (!action->isVisible()) continue;
    const QImage before = look();
    const std::size_t logged = dialogs.log().size();
    const int popupsBefore = popups;
    const std::size_t objectsBefore = objectCount();
    const QString statusBefore = statusLine();
    current = text;
    if (!pictured || *pictured) armPicture();
    // Chosen as a user does with the keys: the menu opened, the entry highlighted, Return.
    QMenu* menu = qobject_cast<QMenu*>(action->parent());
    ASSERT_TRUE(menu);
    window().menuBar()->setActiveAction(menu->menuAction());
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 10s));
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    // Its answer may come from a thread, as an import's does.
    waitUntil([&] { return dialogs.log().size() > logged || popups > popupsBefore; }, 3s);
    ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }, 60s))
        << text.toStdString() << " left a dialog open";
    const QImage after = look();
    const QRect changed = changedArea(before, after);
    const QString change = changed.isEmpty() ? QString()
                                             : QString("the window changed at (%1, %2) %3 x %4")
                                                   .arg(changed.x())
                                                   .arg(changed.y())
                                                   .arg(changed.width())
                                                   .arg(changed.height());
    // A bar of progress says that something runs, not what came of it.
    QString answer;
    for (std::size_t i = logged; i < dialogs.log().size() && answer.isEmpty(); ++i) {
      if (!dialogs.log()[i].endsWith("(QProgressDialog)")) answer = dialogs.log()[i];
    }
    const QString status = statusLine();
    if (!answer.isEmpty()) {
    } else if (popups > popupsBefore) {
      answer = popupPlace;
    } else if (objectCount() != objectsBefore) {
      answer = "objects changed";
    } else if (isSeen(changed)) {
      answer = status != statusBefore && !status.isEmpty() ? "status line: " + status : change;
      pictureTheScreen(text);
    }
    answer.replace('\n', ' ');
    const std::string row = (menuTitle + " / " + text).toStdString();
    table << row << " | "
          << (answer.isEmpty() ? "(nothing) " + change.toStdString() : answer.toStdString())
          << "\n";
    if (answer.isEmpty()) quiet.push_back(row);
    dialogs.takeUnexpected();
  }
  popupCloser.stop();
  EXPECT_THAT(quiet, testing::IsEmpty()) << "these entries gave no visible answer";
}

}  // namespace
