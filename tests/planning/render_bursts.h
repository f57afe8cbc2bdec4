// The refresh queue's renders in a case with the phantom's CT shown: the views' renders are
// counted, and a hand clock lets a render take as long as a test says.
#pragma once

#include <gmock/gmock.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSmartVolumeMapper.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>

#include <QWheelEvent>
#include <functional>
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/commands/command_router.h"
#include "planning/notes/annotations.h"
#include "planning/views/point_selection.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/ramp_context.h"
#include "tests/support/render_requests.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/measuring/ruler.h"
#include "widgets/slice_plane_widget.h"

namespace test {
namespace {

using enum oxaGuiCommand;

class RenderBursts : public testing::Test, public ViewedDocument {
 protected:
  /// Tells the grey value under the mouse once `greyValue` is set.
  struct GreyValues : IApplicationServices {
    bool isShowGreyValue() const override { return greyValue; }
    std::shared_ptr<zarn::IAppContext> appContext() const override { return context; }
    std::shared_ptr<RampContext> context = std::make_shared<RampContext>();
    bool greyValue = false;
  };

  RenderBursts() {
    doc.surroundings().application = &application;
    session.setCurrentJaw(kLowerJaw);
    showPhantom();
    const auto count = [](vtkCallbackCommand& counter, int& count) {
      counter.SetClientData(&count);
      counter.SetCallback(
          [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
    };
    count(*counter, renders);
    count(*axialCounter, axialRenders);
    count(*otherCounter, otherRenders);
    volume.getRenderWindow()->AddObserver(vtkCommand::EndEvent, counter);
    axial.getRenderWindow()->AddObserver(vtkCommand::EndEvent, axialCounter);
    for (CTarveluneView* view : std::initializer_list<CTarveluneView*>{&coronal, &sagittal}) {
      view->getRenderWindow()->AddObserver(vtkCommand::EndEvent, otherCounter);
    }
    settle();
  }
  ~RenderBursts() override {
    volume.getRenderWindow()->RemoveObserver(counter);
    axial.getRenderWindow()->RemoveObserver(axialCounter);
    for (CTarveluneView* view : std::initializer_list<CTarveluneView*>{&coronal, &sagittal}) {
      view->getRenderWindow()->RemoveObserver(otherCounter);
    }
  }

  /// What was asked for so far is done, and the counts start from zero.
  void settle() {
    requests.deliver();
    requests.reset();
    renders = axialRenders = otherRenders = 0;
  }

  /// Renders that came past the queue while events were sent.
  int directRenders() const { return renders + axialRenders + otherRenders; }
  /// The renders of each slice view that the queue delivered.
  std::array<int, 3> sliceRequests() const {
    return {requests.axial, requests.coronal, requests.sagittal};
  }

  static void wheel(CTarveluneView& view, int steps, Qt::KeyboardModifiers keys) {
    QWidget& widget = *view.getRenderWidget();
    const QPoint middle(widget.width() / 2, widget.height() / 2);
    for (int step = 0; step < steps; ++step) {
      QWheelEvent event(middle, widget.mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, keys,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&widget, &event);
    }
  }

  /// One step of a wheel that the window system stamped at `stamp`.
  static void wheelStep(CTarveluneView& view, ulong stamp, bool forward,
                        Qt::ScrollPhase phase = Qt::NoScrollPhase,
                        Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QWidget& widget = *view.getRenderWidget();
    const QPoint middle(widget.width() / 2, widget.height() / 2);
    const QPoint delta(0, phase == Qt::ScrollEnd ? 0 : forward ? 120 : -120);
    QWheelEvent event(middle, widget.mapToGlobal(middle), {}, delta, Qt::NoButton, keys, phase,
                      false);
    event.setTimestamp(stamp);
    QApplication::sendEvent(&widget, &event);
  }

  oxaSplineWidgetOcclusion& axialSpline() { return *doc.anatomy().getAxialOcclusionSplineWidget(); }

  GreyValues application;
  /// The renders of the 3-D view, the axial view and the other two while events are sent, before
  /// the event loop turns again and could paint: none but the queue's own.
  int renders = 0, axialRenders = 0, otherRenders = 0;
  vtkNew<vtkCallbackCommand> counter, axialCounter, otherCounter;
  RenderRequests requests{doc.ui()};
};

/// Renders of a view (`part` of the queue's) that take `renderMs` each on the hand clock, with
/// what each one drew: the camera's scale and the slice.
struct SlowRenders {
  SlowRenders(RefreshQueue& queue, HandClock& clock, CTarveluneView& view, qint64 renderMs,
              Refresh part = Refresh::Render3D)
      : connection(
            QObject::connect(&queue, &RefreshQueue::due, [&, renderMs, part](Refreshes parts) {
              if (!parts.testFlag(part)) return;
              vtkRenderWindow& window = *view.getRenderWindow();
              starts.push_back(clock.now());
              scales.push_back(view.getRenderer()->GetActiveCamera()->GetParallelScale());
              if (const oxaImageViewer* viewer = view.getImageViewer())
                slices.push_back(viewer->getCurrentSlice());
              stillRates.push_back(window.GetDesiredUpdateRate() ==
                                   window.GetInteractor()->GetStillUpdateRate());
              clock.pass(renderMs);
            })) {}
  ~SlowRenders() { QObject::disconnect(connection); }

  QMetaObject::Connection connection;
  std::vector<qint64> starts;
  std::vector<double> scales;
  std::vector<int> slices;
  std::vector<bool> stillRates;
};

/// `count` times, `apartMs` apart from `fromMs` after the clock's start.
inline std::vector<qint64> spaced(int count, int apartMs, int fromMs = 0) {
  std::vector<qint64> times;
  for (int i = 0; i < count; ++i) times.push_back(1000 + fromMs + i * apartMs);
  return times;
}

}  // namespace
}  // namespace test
