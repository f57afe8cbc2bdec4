#pragma once

// A template computation on its own thread, followed through the progress that it reports.

#include <QObject>

#include <optional>
#include <vector>

#include "guide/compute/guide_computation.h"
#include "guide/compute/guide_thread.h"
#include "guide/stent.h"
#include "tests/support/event_waits.h"

namespace test {

/// What the computation gave, the range of its progress and the values that it reported.
struct Followed {
  GuideResult result;
  int range = 0;
  std::vector<int> steps;
};

/// Cancelled where given as it reports that value: set on the computation's thread before it
/// tests for it, as a cancel that came during the step's work.
inline Followed computeOnItsThread(const GuideSnapshot& design, std::optional<int> cancelAt = {}) {
  oxaStent stent;
  computeStentThread thread(stent, design);
  Followed followed;
  QObject::connect(
      &thread, &computeStentThread::progressRangeChanged, &thread,
      [&](int maximum) { followed.range = maximum; }, Qt::DirectConnection);
  QObject::connect(
      &thread, &computeStentThread::progressValueChanged, &thread,
      [&](int value) {
        followed.steps.push_back(value);
        if (value == cancelAt) stent.setComputeState(1);
      },
      Qt::DirectConnection);
  thread.start();
  EXPECT_TRUE(thread.wait(kHungMs));
  followed.result = thread.takeResult();
  return followed;
}

}  // namespace test
