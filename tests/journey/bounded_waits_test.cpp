// A wait of the journeys that the event it waits for never ends gives up before the test runner
// stops the test, and says where it waited, so that a hang reads as more than a killed test.
#include <gmock/gmock.h>

#include <QByteArray>
#include <QtGlobal>
#include <chrono>

#include "tests/journey/window_driver.h"

namespace {

using namespace std::chrono_literals;

class BoundedWaits : public testing::Test {
 protected:
  ~BoundedWaits() override {
    if (m_before.isNull())
      qunsetenv("TARVELUNE_TEST_LIMIT");
    else
      qputenv("TARVELUNE_TEST_LIMIT", m_before);
  }
  QByteArray m_before = qgetenv("TARVELUNE_TEST_LIMIT");
};

TEST_F(BoundedWaits, AWaitNearTheRunnersLimitGivesUpAndSaysWhere) {
  // A minute and a second: the waits have a second left, which the test has partly used.
  qputenv("TARVELUNE_TEST_LIMIT", "61");
  EXPECT_LE(journey::timeLeftToWait(), 1s);
  testing::internal::CaptureStderr();
  const int line = __LINE__ + 1;
  const bool came = journey::waitUntil([] { return false; });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(came);
  EXPECT_THAT(said, testing::HasSubstr("bounded_waits_test.cpp:" + std::to_string(line)));
  EXPECT_THAT(said, testing::HasSubstr("near the test runner's limit"));
  EXPECT_EQ(journey::timeLeftToWait(), 0ms);
}

TEST_F(BoundedWaits, WithoutALimitOnlyAHangEndsAWait) {
  qunsetenv("TARVELUNE_TEST_LIMIT");
  EXPECT_EQ(journey::timeLeftToWait(), test::kHung);
  qputenv("TARVELUNE_TEST_LIMIT", "900");
  EXPECT_GT(journey::timeLeftToWait(), 800s);
  int turns = 0;
  EXPECT_TRUE(journey::waitUntil([&] { return ++turns == 3; }));
}

}  // namespace
