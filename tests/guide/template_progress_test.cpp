// The template computation's progress and its cancel, followed on the computation's own thread.
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "guide/compute/guide_computation.h"
#include "tests/guide/followed_computation.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/phantom_data.h"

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

/// A cancel counted in asks: from the `from`-th test for a cancel on, the computation is
/// cancelled. Tells at which step of the progress each ask came.
class CountedCancel : public GuideObserver {
 public:
  explicit CountedCancel(int from = 0) : m_from(from) {}
  void setProgressRange(int maximum) override { range = maximum; }
  void setProgressValue(int value) override { steps.push_back(value); }
  bool isCancelled() const override {
    asks.push_back(steps.empty() ? 0 : steps.back());
    return m_from > 0 && std::ssize(asks) >= m_from;
  }

  int range = 0;
  std::vector<int> steps;
  mutable std::vector<int> asks;

 private:
  int m_from;
};

/// The asks, counted from 1, that a whole run made at the step before its template's mending.
std::vector<int> asksBeforeTheMending(const GuideSnapshot& design) {
  CountedCancel whole;
  computeGuideMesh(design, whole);
  const int before = whole.range - kMendingSteps - 1;
  std::vector<int> asks;
  for (int k = 0; k < std::ssize(whole.asks); ++k) {
    if (whole.asks[k] == before) asks.push_back(k + 1);
  }
  return asks;
}

/// The phantom's design on its scan with a fin 0.2 mm high beside the clamp. The template keeps
/// its clearance round the fin, which leaves it a slot so narrow that only the patches of its
/// mending close it, and those off the surface: it is refused for the fin. A template that keeps
/// its clearance everywhere needs no patch on the phantom.
GuideSnapshot designOnAScanWithAFin() {
  return test::withAFin(test::phantomDesign(test::phantomScan()), 5, 0.2, false);
}

// A single mending of a cast's template took minutes on a patient's scan, and a cancel waited
// for its end: the computation asked only between its stages. The mending now asks before each
// of its attempts, so that a template that needs patches is asked for a cancel more often at the
// step before its mending than one that needs none, and a cancel at any of those asks ends the
// computation there as cancelled: a mending cut short is no refusal.
TEST(TemplateProgress, ACancelDuringOneMendingEndsItBeforeItsNextAttempt) {
  const test::CapturedDiagnostics quiet;
  const std::vector<int> unpatched = asksBeforeTheMending(test::phantomDesign(test::phantomScan()));
  const GuideSnapshot design = designOnAScanWithAFin();
  const std::vector<int> patched = asksBeforeTheMending(design);
  ASSERT_FALSE(unpatched.empty());
  ASSERT_GT(patched.size(), unpatched.size() + 1) << "no ask among the mending's attempts";
  for (std::size_t k = unpatched.size(); k < patched.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "cancelled at ask " << patched[k]);
    CountedCancel cancel(patched[k]);
    const GuideResult result = computeGuideMesh(design, cancel);
    EXPECT_EQ(result.status, GuideStatus::cancelled) << result.message.toStdString();
    EXPECT_FALSE(result.templateMesh);
    EXPECT_EQ(result.message, "The template computation was cancelled.");
    ASSERT_FALSE(cancel.steps.empty());
    EXPECT_EQ(cancel.steps.back(), cancel.asks.back()) << "a step after the cancel";
  }
}

}  // namespace
