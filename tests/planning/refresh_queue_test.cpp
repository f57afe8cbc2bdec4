// The refresh queue gathers renders for a frame, so that events which reach the window one by one
// cost one render; the rest of the window is brought up to date at the next turn of the loop.
#include <gmock/gmock.h>

#include <QKeyEvent>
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

// A test's clock starts with nothing that the steady clock measured: neither the length of a cast,
// which would draw a first turn of the wheel in draft, nor how far the window system's time stamps
// lag the clock. Those stamps count from the system's start, far from the queue's own time: a key
// that the loop took at once on the new clock would be taken for input that waited behind a render.
TEST(RenderBurstsOnANewClock, NothingThatTheSteadyClockMeasuredIsKept) {
  const auto send = [](QInputEvent&& event, ulong stamp) {
    QObject view;
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&view, &event);
  };
  const auto press = [&](ulong stamp) {
    send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier), stamp);
  };
  const auto step = [&](ulong stamp) {
    send(QWheelEvent({}, {}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false),
         stamp);
  };
  const struct {
    const char* name;
    /// At 1000 on the new clock, what asks for the first render, and at 4000 the second's.
    std::function<void(ulong)> first, second;
  } cases[] = {{"a turn of the wheel", step, nullptr}, {"a key long after a cast", nullptr, press}};
  for (const auto& use : cases) {
    SCOPED_TRACE(use.name);
    RefreshQueue queue;
    press(ulong(queue.now()) + 10'000'000);
    queue.request(Refresh::Render3D);
    queue.flush();
    queue.fullCastTook(2 * RefreshQueue::kSlowCastMs);

    HandClock clock(queue);
    std::vector<bool> drafts;
    QObject::connect(&queue, &RefreshQueue::due, [&](Refreshes parts) {
      if (!parts.testFlag(Refresh::Render3D)) return;
      drafts.push_back(queue.drafting3D());
      if (!queue.drafting3D()) queue.fullCastTook(2000);
      clock.pass(queue.drafting3D() ? 200 : 2000);
    });
    std::vector<HandClock::Input> inputs;
    for (const auto& [at, input] : {std::pair{1000, use.first}, std::pair{4000, use.second}}) {
      inputs.push_back({at, [&queue, input](ulong stamp) {
                          if (input) input(stamp);
                          queue.request(Refresh::Render3D);
                        }});
    }
    clock.play(inputs);
    EXPECT_THAT(drafts, ElementsAre(false, false));
  }
}

}  // namespace
}  // namespace test
