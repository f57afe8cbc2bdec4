// The template computation's progress and its cancel, followed on the computation's own thread.
#include <gmock/gmock.h>

#include <algorithm>

#include "guide/compute/guide_computation.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/followed_computation.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using test::computeOnItsThread;
using test::Followed;

/// The step before the template's mending: its rounds come after it, and the checks' step last.
int beforeTheMending(const Followed& whole) { return whole.range - kMendingSteps - 1; }

/// The rounds of mending that the template took: the steps of its mending that were taken, not
/// passed over.
int mendingRounds(const Followed& whole) {
  const int before = beforeTheMending(whole);
  int rounds = 0;
  for (std::size_t k = 1; k < whole.steps.size(); ++k) {
    const int value = whole.steps[k];
    if (value > before && value <= before + kMendingSteps && value == whole.steps[k - 1] + 1)
      ++rounds;
  }
  return rounds;
}

void expectCancelledAt(const Followed& cancelled, int at) {
  EXPECT_EQ(cancelled.result.status, GuideStatus::cancelled)
      << cancelled.result.message.toStdString();
  EXPECT_FALSE(cancelled.result.templateMesh);
  EXPECT_FALSE(cancelled.result.reductionGuide);
  EXPECT_EQ(cancelled.result.message, "The template computation was cancelled.");
  EXPECT_TRUE(cancelled.result.warnings.empty());
  ASSERT_FALSE(cancelled.steps.empty());
  EXPECT_EQ(cancelled.steps.back(), at) << "no step after the cancel";
}

// The mending comes after the last stage that tested for a cancel and is where a hard cast waits
// longest: a cancel set at the step before it went on to a template. Each of its rounds is a step
// now, after which the cancel ends the computation with no template and no word but the cancel's
// own. A whole computation's progress ends at its range: it ended at 11 of 13 on the phantom's
// design, with steps counted that were never taken.
TEST(TemplateProgress, ACancelBeforeOrDuringTheMendingEndsTheComputationThere) {
  const test::CapturedDiagnostics quiet;
  const GuideSnapshot design = test::phantomDesign(test::phantomScan());
  const Followed whole = computeOnItsThread(design);
  ASSERT_TRUE(whole.result.ok()) << whole.result.message.toStdString();
  ASSERT_FALSE(whole.steps.empty());
  EXPECT_TRUE(std::ranges::is_sorted(whole.steps));
  EXPECT_EQ(whole.steps.back(), whole.range);
  const int before = beforeTheMending(whole);
  EXPECT_NE(std::ranges::find(whole.steps, before), whole.steps.end());
  EXPECT_GE(mendingRounds(whole), 1);
  for (const int at : {before, before + 1}) {
    SCOPED_TRACE(testing::Message() << "cancelled at step " << at << " of " << whole.range);
    expectCancelledAt(computeOnItsThread(design, at), at);
  }
}

}  // namespace
