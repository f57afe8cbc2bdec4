#pragma once

#include <vtkCamera.h>
#include <vtkParametricSpline.h>
#include <vtkPoints.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <QMouseEvent>
#include <QTest>
#include <map>

#include "tests/support/event_waits.h"
#include "tests/support/near.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/slice_scenes.h"
#include "tests/support/view_grid.h"
#include "tests/views/fake_case.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/viewport.h"

namespace test {

/// The four frames in a window on the screen.
class FourViews : public testing::Test {
 protected:
  FourViews() {
    showInGrid(window, volume, coronal, axial, sagittal, {860, 660});
    EXPECT_TRUE(test::waitExposed(&window));
  }

  /// A dark volume of 80 x 70 x 40 mm around the origin with a white bead of radius 1.5 in it.
  void loadBead(const Point3d& bead) {
    const auto image = volumeOf<short>(
        {-40, -35, -20}, {0.5, 0.5, 0.5}, {161, 141, 81},
        [&](const Point3d& p) { return distanceBetween(p, bead) < 1.5 ? 1000 : 0; });
    for (CTarveluneView* view : views.sliceViews()) {
      view->showSlicesOf(image);
      view->resetCamera(false);
      view->setParallelScale(40, true);
    }
  }

  /// Cross-sections along a half circle of radius 25 whose front points to -y.
  void attachArch(bool fromPatientsRight = true) {
    vtkNew<vtkPoints> points;
    for (int i = 0; i <= 24; ++i) {
      const double angle = std::numbers::pi * (fromPatientsRight ? i : 24 - i) / 24;
      points->InsertNextPoint(-25 * std::cos(angle), -25 * std::sin(angle), 0);
    }
    host.arch = vtkSmartPointer<vtkParametricSpline>::New();
    host.arch->SetPoints(points);
    host.options.sliceViewMode = SliceViewMode::AlongCurve;
    sagittal.getImageViewer()->attachPanoramaCurve(host.arch, host.options.autoToggleViews);
  }

  /// The middle of the white pixels in the view's picture, from its upper left.
  static std::optional<QPointF> beadIn(CTarveluneView& view) {
    const QImage picture = view.getRenderWidget()->capture();
    QPointF sum;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (qBlue(picture.pixel(x, y)) < 230) continue;
        sum += QPointF(x, y);
        ++count;
      }
    }
    return count > 20 ? std::optional(sum / count) : std::nullopt;
  }

  /// The texts drawn in the view, with the x of their anchors.
  static std::map<std::string, int> textsIn(CTarveluneView& view) {
    view.renderView();
    std::map<std::string, int> texts;
    vtkPropCollection* props = view.getRenderer()->GetViewProps();
    for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
      auto* text = vtkTextActor::SafeDownCast(prop);
      if (!text || !text->GetVisibility()) continue;
      texts[text->GetInput()] =
          text->GetPositionCoordinate()->GetComputedDisplayValue(view.getRenderer())[0];
    }
    return texts;
  }

  /// The last visible text of the view, or null where none shows.
  static vtkTextActor* shownLabelIn(CTarveluneView& view) {
    vtkTextActor* label = nullptr;
    vtkPropCollection* props = view.getRenderer()->GetViewProps();
    for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();)
      if (auto* text = vtkTextActor::SafeDownCast(prop); text && text->GetVisibility())
        label = text;
    return label;
  }

  /// Where the point is in the view's picture, from its upper left, in device pixels.
  static QPoint picturePixelOf(CTarveluneView& view, const Point3d& point) {
    const Point3d position = worldToDisplay(*view.getRenderer(), point);
    const int height = view.getRenderWindow()->GetSize()[1];
    return {qRound(position.x()), height - 1 - qRound(position.y())};
  }

  /// Where a mouse event over the point is, in the widget's own pixels.
  static QPoint pixelOf(CTarveluneView& view, const Point3d& point) {
    const Point3d position = worldToDisplay(*view.getRenderer(), point);
    const double ratio = view.getRenderWidget()->devicePixelRatioF();
    const int height = view.getRenderWindow()->GetSize()[1];
    return QPointF(position.x() / ratio, (height - position.y()) / ratio).toPoint();
  }

  static void send(CTarveluneView& view, QEvent::Type type, const QPoint& position,
                   Qt::KeyboardModifiers keys = {}) {
    const auto button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, button, button, keys);
    QCoreApplication::sendEvent(view.getRenderWidget(), &event);
  }

  static void drag(CTarveluneView& view, const QPoint& from, const QPoint& to,
                   Qt::KeyboardModifiers keys = {}) {
    send(view, QEvent::MouseMove, from);
    send(view, QEvent::MouseButtonPress, from);
    if (to != from) send(view, QEvent::MouseMove, to, keys);
    send(view, QEvent::MouseButtonRelease, to);
  }

  static void click(CTarveluneView& view, const QPoint& position) {
    drag(view, position, position);
  }

  FakeCase host;
  ScriptedPrompts prompts;
  ViewGroup views{host, host, prompts};
  QWidget window;
  vtkView_1 volume{views};
  vtkView_2 coronal{views};
  vtkView_3 axial{views};
  vtkView_4 sagittal{views};
};

}  // namespace test
