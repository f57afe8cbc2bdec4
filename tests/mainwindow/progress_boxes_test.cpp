// The boxes that stand over the window while the user waits, the fit's, the canal tracking's and
// the busy box of a save, in a window that fills its screen: none of them covers a control of the
// window, in any of its layouts. Centred on the window, they stood over the 3-D view's bar and its
// "User Mode".
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "dialogs/case/busy_dialog.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "planning/anatomy/nerve_canals.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/canal_trials.h"
#include "tests/support/covered_controls.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"

namespace {

QProgressDialog* shownProgressBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QProgressDialog*>(widget); box && box->isVisible()) return box;
  }
  return nullptr;
}

/// The window with the phantom's CT in a case planned on a model scan, as large as its screen.
class ProgressBoxes : public WindowTest {
 protected:
  ProgressBoxes() {
    static const ImagePointer image = test::imageOf(phantom::makeVolume());
    test::showImported(doc, image);
    doc.workflow().setProcessType(kPlanningWithModel, false);
    session.setActiveMode(kEditingMode, false, true);
    window->setGeometry(window->screen()->availableGeometry());
    settle();
  }

  std::vector<std::string> underTheBox(const QWidget& box) const {
    return test::controlsUnder(box, *window);
  }
};

TEST_F(ProgressBoxes, TheFitsBoxCoversNoControlWhileItCalculatesNorOnceItEnded) {
  // The 3-D view's bar, which the box stood over.
  const auto* userMode = window->findChild<QWidget*>("viewTypes");
  ASSERT_TRUE(userMode && userMode->isVisible());
  DlgFitControl box(window.get());
  box.setModal(true);
  box.show();
  ASSERT_TRUE(test::waitExposed(&box));
  EXPECT_THAT(underTheBox(box), testing::IsEmpty()) << "while it calculates";
  // On a laptop's screen of twice the density, 683 x 384 or 960 x 540 of the window's pixels, the
  // larger layouts are taller than a row of the views and find no room clear of their corner
  // buttons; they stand where they cover the fewest.
  const QSize screen = window->screen()->availableSize();
  const bool roomy = screen.width() >= 1024 && screen.height() >= 600;
  box.OnFitFinished(true);
  settle();
  if (roomy) {
    EXPECT_THAT(underTheBox(box), testing::IsEmpty()) << "once the fit ended";
  }
  auto* advanced = box.findChild<QPushButton*>("advancedButton");
  ASSERT_TRUE(advanced);
  QTest::mouseClick(advanced, Qt::LeftButton);
  settle();
  ASSERT_TRUE(box.areAdvancedOptionsShown());
  if (roomy) {
    EXPECT_THAT(underTheBox(box), testing::IsEmpty()) << "with its advanced options";
  }
}

TEST_F(ProgressBoxes, TheCanalTrackingsBoxCoversNoControl) {
  const std::vector<Point3d> canal = test::leftCanalLine();
  ASSERT_GT(canal.size(), 20u);
  // Its result stays in sight for a moment after the search.
  doc.nerves().trackNerve(canal[10], canal[14]);
  const QProgressDialog* box = shownProgressBox();
  ASSERT_TRUE(box);
  EXPECT_THAT(underTheBox(*box), testing::IsEmpty());
}

TEST_F(ProgressBoxes, TheBusyBoxCoversNoControl) {
  std::atomic<bool> looked = false;
  std::vector<std::string> covered = {"the box did not show"};
  QTimer::singleShot(0, [&] {
    if (const QProgressDialog* box = shownProgressBox()) covered = underTheBox(*box);
    looked = true;
  });
  const std::unique_ptr<QThread> saving(QThread::create([&looked] {
    while (!looked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  ASSERT_TRUE(runBehindBusyDialog(*saving, "Saving the case...", window.get()));
  EXPECT_THAT(covered, testing::IsEmpty());
}

}  // namespace
