// A fine fit in the window on a CT of 600 x 600 x 450 voxels of 0.2 mm: the window shows the fit's
// passes without taking the cores from it, a fit that fails answers after one run where the level
// was found good before, and the step's approval then says that the fit failed.
#include <vtkImageData.h>
#include <vtkPolyData.h>

#include <QPushButton>
#include <chrono>
#include <thread>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/pass_pacer.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/workflow/step_approval.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"

namespace {

using namespace std::chrono_literals;
using enum oxaGuiCommand;
using Clock = PassPacer::Clock;

// However slowly the window draws, one pass waits to be shown at a time, and the window is left
// four times as long as its last 3-D drawing took before the next.
TEST(LargeCtFit, TheWindowShowsOnePassAtATimeAndLeavesTheFitItsTime) {
  struct Case {
    Clock::duration draw, wait;
  };
  for (const Case& c : {Case{0ms, 40ms}, Case{5ms, 40ms}, Case{500ms, 2000ms}, Case{3s, 12s}}) {
    PassPacer pacer;
    const Clock::time_point start{};
    ASSERT_TRUE(pacer.take(start + 1ms));
    // Until the window has shown it, no other pass is taken.
    EXPECT_FALSE(pacer.take(start + 1h));
    pacer.shown(start + 10s, c.draw);
    EXPECT_FALSE(pacer.take(start + 10s + c.wait - 1ms));
    EXPECT_TRUE(pacer.take(start + 10s + c.wait));
    EXPECT_EQ(pacer.shownCount(), 1);
    EXPECT_EQ(pacer.skippedCount(), 2);
  }
}

class LargeCtFitWindow : public WindowTest {
 protected:
  LargeCtFitWindow() {
    test::showImported(doc, largeCt());
    scan = doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(kLowerJaw));
    settle();
  }

  // 600 x 600 x 450 voxels of 0.2 mm about both jaws of the patient who bites.
  static vtkImageData* largeCt() {
    static const ImagePointer image =
        test::imageOf(phantom::makeVolume(test::largeBiteCtOptions()));
    return image;
  }

  // The fit of the scan from `start`, the window's loop held until the fit's thread has ended:
  // what it asked the window to show then waits. Returns the fit, finished and shown.
  CBestFitThread& fitFrom(const ON_Xform& start, int& runs) {
    doc.objects().setObjectTransform(scan, start, ViewType::Unassigned, true);
    settle();
    EXPECT_TRUE(doc.alignment().fineFitSurface(scan));
    CBestFitThread& fit = *doc.alignment().currentFit();
    runs = 0;
    QObject::connect(&fit, &CBestFitThread::calculationStarted, [&runs] { ++runs; });
    runs = 1;
    while (!fit.workerFinished()) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
    return fit;
  }

  const phantom::ScanOptions options{.triangles = 30'000, .bite = true};
  const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
  oxaPolyData* scan = nullptr;
};

TEST_F(LargeCtFitWindow, AFailedFitAnswersInOneRunAndTheApprovalSaysSo) {
  doc.executeCommand(PRCommon, 1);
  settle();
  const ON_Xform truth = test::xformOf(options.scanToVolume);
  int runs = 0;
  CBestFitThread& landed = fitFrom(truth, runs);
  ASSERT_TRUE(landed.fitOK());
  EXPECT_EQ(runs, 1);
  EXPECT_LE(landed.pacer().shownCount(), 1);
  landed.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_TRUE(doc.alignment().lastFitFailure(scan->ModelObjectId()).isEmpty());

  // Far beyond where a rough match leaves a scan: the level that the fit landed on is kept, and
  // the failure is told after one run.
  const ON_Xform far = ON_Xform::Translation(ON_3dVector(22, -15, 9)) * truth;
  CBestFitThread& failed = fitFrom(far, runs);
  EXPECT_FALSE(failed.fitOK());
  EXPECT_EQ(runs, 1);
  EXPECT_LE(failed.pacer().shownCount(), 1);
  const QString reason = failed.failureReason();
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(doc.alignment().lastFitFailure(scan->ModelObjectId()), reason);
  std::cerr << "far start: " << failed.passesRun() << " passes, " << reason.toStdString() << '\n';
  failed.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_TRUE(getObjectUserDataXform(scan) == far);

  prompts.answers = {QMessageBox::No};
  EXPECT_FALSE(askStepApproval(doc, PRCommon, true));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("'Model' approved?"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The last fine fit of the scan to the CT did not "
                                                 "count: " +
                                                 reason.toStdString()));

  // A fit that lands again takes the warning back.
  prompts.shown.clear();
  ASSERT_TRUE(fitFrom(truth, runs).fitOK());
  doc.alignment().currentFit()->dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  prompts.answers = {QMessageBox::No};
  askStepApproval(doc, PRCommon, true);
  EXPECT_THAT(prompts.text(), testing::Not(testing::HasSubstr("did not count")));
}

}  // namespace
