// The refresh queue gathers renders for a frame, so that events which reach the window one by one
// cost one render; the rest of the window is brought up to date at the next turn of the loop.
#include <gmock/gmock.h>

#include <QWheelEvent>

#include "planning/refresh_queue.h"
#include "tests/support/render_requests.h"

namespace test {
namespace {

using testing::ElementsAre;

class RenderBurstsInTheQueue : public testing::Test {
 protected:
  RenderBurstsInTheQueue() {
    QObject::connect(&queue, &RefreshQueue::due,
                     [this](Refreshes parts) { delivered.push_back(parts); });
  }

  RefreshQueue queue;
  std::vector<Refreshes> delivered;
};

TEST_F(RenderBurstsInTheQueue, RendersWaitForTheFrameWhileTheRestComesAtTheNextTurn) {
  // A toolbar that asks for a render on its refresh: that render joins the others.
  const QObject toolbar;
  queue.subscribe(Refresh::TopToolbar, &toolbar, [this] { queue.request(Refresh::RenderSlices); });

  queue.request(Refresh::Render3D | Refresh::TopToolbar);
  turnWithoutWaiting();
  queue.request(Refresh::Render3D);
  turnWithoutWaiting();
  EXPECT_THAT(delivered, ElementsAre(Refreshes(Refresh::TopToolbar)));
  EXPECT_TRUE(queue.isPending());

  awaitDelivery(queue);
  EXPECT_THAT(delivered,
              ElementsAre(Refreshes(Refresh::TopToolbar), Refreshes(Refresh::RenderAll)));
}

TEST_F(RenderBurstsInTheQueue, TheEndOfACommandLeavesItsRendersToTheFrameAndAFlushDeliversAll) {
  queue.request(Refresh::Render3D | Refresh::Title);
  queue.flushBeforeRenders();
  EXPECT_THAT(delivered, ElementsAre(Refreshes(Refresh::Title)));
  queue.flush();
  EXPECT_THAT(delivered, ElementsAre(Refreshes(Refresh::Title), Refreshes(Refresh::Render3D)));
  EXPECT_FALSE(queue.isPending());
  awaitDelivery(queue);
  EXPECT_EQ(delivered.size(), 2U) << "the frame that the request began delivers nothing more";
}

TEST_F(RenderBurstsInTheQueue, AFlushDrawsAtOnceWhatATurnOfTheWheelHoldsBack) {
  HandClock clock(queue);
  QObject view;
  const auto step = [&](ulong stamp) {
    QWheelEvent event({}, {}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&view, &event);
    queue.request(Refresh::Render3D);
  };
  clock.play({{1000, step}});
  ASSERT_THAT(delivered, ElementsAre(Refreshes(Refresh::Render3D)));
  step(1050);
  ASSERT_TRUE(queue.isPending()) << "held until the turn pauses";
  queue.flush();
  EXPECT_EQ(delivered.size(), 2U);
  EXPECT_FALSE(queue.isPending());
}

}  // namespace
}  // namespace test
