#include <gmock/gmock.h>

#include <QCoreApplication>

#include "guide/compute/guide_thread.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/event_waits.h"

namespace {

GuideSnapshot smallDesign() {
  static const std::shared_ptr<CFlatMesh> scan = test::phantomScan();
  return test::phantomDesign(scan, {.clamp = false, .implants = false});
}

TEST(GuideThread, RunsOnItsOwnThreadAndHandsTheTemplateOver) {
  oxaStent stent;
  computeStentThread thread(stent, smallDesign());
  int lastProgress = 0;
  int previews = 0;
  QObject::connect(&thread, &computeStentThread::progressValueChanged,
                   [&lastProgress](int value) { lastProgress = value; });
  QObject::connect(&thread, &computeStentThread::updatePreview,
                   [&previews](const std::shared_ptr<const CFlatMesh>&) { ++previews; });
  thread.start(QThread::LowPriority);
  ASSERT_TRUE(thread.wait(test::kHungMs));
  QCoreApplication::processEvents();
  GuideResult result = thread.takeResult();
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_GT(lastProgress, 0);
  EXPECT_GT(previews, 0);
  takeGuideResult(stent, result);
  ASSERT_TRUE(stent.getResultMesh());
  EXPECT_TRUE(stent.getResultMesh()->isClosed());
}

// The stop asked for between the start of the command and that of the thread must not be lost,
// and a computation that gives nothing must not leave the template of an earlier design.
TEST(GuideThread, EarlyStopCountsAndLeavesNoOldTemplate) {
  oxaStent stent;
  stent.setResult(std::make_unique<CFlatMesh>(), nullptr);
  computeStentThread thread(stent, smallDesign());
  stent.setComputeState(1);
  thread.start();
  ASSERT_TRUE(thread.wait(test::kHungMs));
  GuideResult result = thread.takeResult();
  EXPECT_EQ(result.status, GuideStatus::cancelled);
  takeGuideResult(stent, result);
  EXPECT_FALSE(stent.getResultMesh());
}

}  // namespace
