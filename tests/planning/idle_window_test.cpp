// A burst of events in the 3-D view costs one render of it: the wheel and the release of a turn ask
// the refresh queue for it instead of rendering at once, which takes seconds with a CT shown.
#include <gmock/gmock.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <QTest>
#include <QWheelEvent>

#include "tests/planning/viewed_document.h"
#include "tests/support/render_requests.h"

namespace test {
namespace {

class IdleWindow : public testing::Test, public ViewedDocument {
 protected:
  IdleWindow() {
    showPhantom();
    counter->SetClientData(&renders);
    counter->SetCallback(
        [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    volume.getRenderWindow()->AddObserver(vtkCommand::EndEvent, counter);
    // What the set-up asked for is done before the counting starts.
    requests.deliver();
    requests.reset();
    renders = 0;
  }
  ~IdleWindow() override { volume.getRenderWindow()->RemoveObserver(counter); }

  QPoint middle() const {
    const QWidget& widget = *volume.getRenderWidget();
    return {widget.width() / 2, widget.height() / 2};
  }

  /// The renders of the 3-D view while the events are sent, before the event loop turns again
  /// and could paint.
  int renders = 0;
  vtkNew<vtkCallbackCommand> counter;
  RenderRequests requests{doc.ui()};
};

TEST_F(IdleWindow, TenQuickWheelStepsRenderTheThreeDViewOnce) {
  const double scale = volume.getRenderer()->GetActiveCamera()->GetParallelScale();
  QWidget& widget = *volume.getRenderWidget();
  for (int step = 0; step < 10; ++step) {
    QWheelEvent wheel(middle(), widget.mapToGlobal(middle()), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
  }
  EXPECT_EQ(renders, 0) << "while the steps came";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "one render for the burst";
  // As far as ten steps went before: a factor of 1.1 to the power of a fifth of the motion factor
  // (10) each, whichever way the wheel zooms here.
  const double zoomed = volume.getRenderer()->GetActiveCamera()->GetParallelScale() / scale;
  EXPECT_NEAR(std::abs(std::log(zoomed)), std::log(std::pow(1.1, 20.0)), 1e-6);
}

TEST_F(IdleWindow, ATurnRendersAsItGoesAndOnceMoreAfterItsRelease) {
  const QPoint from = middle();
  mouse(volume, QEvent::MouseButtonPress, from);
  const auto turn = [&](int step) {
    QMouseEvent move(QEvent::MouseMove, from + QPoint(6 * step, 0), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(volume.getRenderWidget(), &move);
  };
  // Each time the event loop turns, the view shows how far the turn has gone.
  for (int step = 1; step <= 3; ++step) {
    turn(step);
    requests.deliver();
  }
  EXPECT_EQ(requests.threeD, 3) << "the turn is seen while it goes";
  // Moves that came while a render kept the loop waiting are drawn as one.
  requests.reset();
  renders = 0;
  for (int step = 4; step <= 8; ++step) turn(step);
  EXPECT_EQ(renders, 0) << "while the moves came";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "for the moves a render missed";

  requests.reset();
  renders = 0;
  mouse(volume, QEvent::MouseButtonRelease, from + QPoint(48, 0));
  EXPECT_EQ(renders, 0) << "at the release";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "once more after the release";
}

}  // namespace
}  // namespace test
