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
    settle();
  }
  ~IdleWindow() override { volume.getRenderWindow()->RemoveObserver(counter); }

  /// Waits until the view has stayed unrendered for a while, however long a loaded machine takes
  /// to paint what was asked of it, and counts from zero again.
  void settle() {
    for (int round = 0; round < 20; ++round) {
      renders = 0;
      QTest::qWait(300);
      if (renders == 0) break;
    }
    renders = 0;
  }

  /// The renders that come once the events at hand are done, counted until the view stays quiet.
  int rendersUntilQuiet() {
    int seen = 0;
    for (int round = 0; round < 20; ++round) {
      renders = 0;
      QTest::qWait(300);
      seen += renders;
      if (renders == 0 && seen > 0) break;
    }
    renders = 0;
    return seen;
  }

  QPoint middle() const {
    const QWidget& widget = *volume.getRenderWidget();
    return {widget.width() / 2, widget.height() / 2};
  }

  int renders = 0;
  vtkNew<vtkCallbackCommand> counter;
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
  // One render for the burst; a paint that the window system asks for on a loaded machine may
  // come on top, but never one a step.
  const int after = rendersUntilQuiet();
  EXPECT_GE(after, 1);
  EXPECT_LE(after, 2);
  // As far as ten steps went before: a factor of 1.1 to the power of a fifth of the motion factor
  // (10) each, whichever way the wheel zooms here.
  const double zoomed = volume.getRenderer()->GetActiveCamera()->GetParallelScale() / scale;
  EXPECT_NEAR(std::abs(std::log(zoomed)), std::log(std::pow(1.1, 20.0)), 1e-6);
}

TEST_F(IdleWindow, ATurnRendersAsItGoesAndOnceMoreAfterItsRelease) {
  const QPoint from = middle();
  mouse(volume, QEvent::MouseButtonPress, from);
  for (int step = 1; step <= 5; ++step) {
    QMouseEvent move(QEvent::MouseMove, from + QPoint(6 * step, 0), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(volume.getRenderWidget(), &move);
  }
  EXPECT_GE(renders, 5) << "the turn is seen while it goes";
  // Paints that the turn's renders left behind come before the release is counted.
  settle();
  mouse(volume, QEvent::MouseButtonRelease, from + QPoint(30, 0));
  EXPECT_EQ(renders, 0) << "at the release";
  const int after = rendersUntilQuiet();
  EXPECT_GE(after, 1);
  EXPECT_LE(after, 2) << "a paint that the window system asks for may come on top";
}

}  // namespace
}  // namespace test
