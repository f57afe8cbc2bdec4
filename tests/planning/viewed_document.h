#pragma once

#include <vtkParametricSpline.h>
#include <vtkPoints.h>
#include <vtkRenderWindow.h>

#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "casefile/document/document.h"
#include "planning/case/case_session.h"
#include "planning/import/volume_import.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/support/case_store.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_step_bar.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/view_grid.h"
#include "tools/phantom/phantom.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"
#include "views/render_widget.h"
#include "volume/volume_data.h"
#include "widgets/image/image_viewer.h"
#include "widgets/viewport.h"

namespace test {

/// A half circle of radius 25 around the origin in the plane z = 0, with its front towards -y.
struct HalfCircleArch : IViewedArch {
  explicit HalfCircleArch(bool fromPatientsRight = true) {
    vtkNew<vtkPoints> points;
    for (int i = 0; i <= 24; ++i) {
      const double angle = std::numbers::pi * (fromPatientsRight ? i : 24 - i) / 24;
      const Point3d point(-25 * std::cos(angle), -25 * std::sin(angle), 0);
      points->InsertNextPoint(point.data());
      if (i % 12 == 0) handles[i / 12] = point;
    }
    spline->SetPoints(points);
  }

  vtkParametricSpline* occlusionSpline() const override { return spline; }
  std::optional<std::array<Point3d, 3>> splineHandles() const override { return handles; }
  std::optional<BitePlane> bitePlane() const override { return plane; }
  void setBitePlaneNormal(const Vec3d& normal) override { plane.normal = normal; }

  vtkNew<vtkParametricSpline> spline;
  std::array<Point3d, 3> handles;
  BitePlane plane{{}, {0, 0, 1}};
};

/// The phantom's own arch, from ramus to ramus: deeper than the volume's middle part shows.
struct PhantomArch : HalfCircleArch {
  PhantomArch() {
    const auto& curve = phantom::truth().arch;
    vtkNew<vtkPoints> points;
    for (const auto& p : curve) points->InsertNextPoint(p.data());
    spline->SetPoints(points);
    const auto at = [](const phantom::Point& p) { return Point3d(p[0], p[1], p[2]); };
    handles = {at(curve.front()), at(curve[curve.size() / 2]), at(curve.back())};
  }
};

/// A document with its four views on the screen.
struct ViewedDocument {
  ViewedDocument() {
    doc.surroundings().stepBar = &stepBar;
    showInGrid(window, volume, coronal, axial, sagittal, {900, 700});
    EXPECT_TRUE(test::waitExposed(&window));
  }
  // As for `PlanningTest`: what a test hands the document dies before it.
  ~ViewedDocument() { doc.surroundings() = {}; }

  /// As after an import. The middle of the volume is `kPhantomCentre`.
  oxaVolumeData& showPhantom() {
    static const ImagePointer image = imageOf(phantom::makeVolume());
    return showImported(doc, image);
  }
  static constexpr Point3d kPhantomCentre{0, 5, -4};

  /// Saves the case through a shell that keeps its cases below the folder.
  testing::AssertionResult saveThroughShell(const std::filesystem::path& folder) {
    const auto shell = std::make_shared<FakeShell>();
    shell->store = QString::fromStdString(folder / "cases");
    test::makeCasesThrough(doc, shell);
    if (doc.storage().saveCase(false, false, false)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not saved: " << prompts.text();
  }

  /// Saves the case as `saveThroughShell` does and opens it in another run.
  std::unique_ptr<ViewedDocument> reopen(const std::filesystem::path& folder) {
    EXPECT_TRUE(saveThroughShell(folder));
    auto later = std::make_unique<ViewedDocument>();
    EXPECT_TRUE(later->doc.storage().openCase(session.getFilePath()));
    return later;
  }

  SliceCrossing crossing() const { return views.group().getSliceCrossing().value(); }

  /// Those of the four views.
  std::vector<vtkRenderWindow*> renderWindows() const {
    return {volume.getRenderWindow(), axial.getRenderWindow(), coronal.getRenderWindow(),
            sagittal.getRenderWindow()};
  }

  /// A mouse event over a point of the view's scene. As the platform sends them, a move names no
  /// button of its own and a release no longer holds the button it lets go of. A `stamp` above
  /// zero is the window system's time stamp.
  static void mouse(CTarveluneView& view, QEvent::Type type, const QPoint& position,
                    Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton,
                    ulong stamp = 0) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, position, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      keys);
    if (stamp > 0) event.setTimestamp(stamp);
    QCoreApplication::sendEvent(view.getRenderWidget(), &event);
  }

  /// Where the point is in the view's picture (`capture`), from its upper left, in device pixels.
  static QPoint picturePixelOf(CTarveluneView& view, const Point3d& point) {
    const Point3d at = worldToDisplay(*view.getRenderer(), point);
    const int height = view.getRenderWindow()->GetSize()[1];
    return QPointF(at.x(), height - 1 - at.y()).toPoint();
  }

  /// Where a mouse event over the point is, in the widget's own pixels: the view's picture has
  /// the device's, from its lower left.
  static QPoint pixelOf(CTarveluneView& view, const Point3d& point) {
    const Point3d at = worldToDisplay(*view.getRenderer(), point);
    const double ratio = view.getRenderWidget()->devicePixelRatioF();
    const int height = view.getRenderWindow()->GetSize()[1];
    return QPointF(at.x() / ratio, (height - 1 - at.y()) / ratio).toPoint();
  }

  /// A pixel at a time.
  static void drag(CTarveluneView& view, const QPoint& from, const QPoint& to,
                   Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton) {
    mouse(view, QEvent::MouseButtonPress, from, keys, button);
    const int steps = (to - from).manhattanLength();
    for (int step = 1; step <= steps; ++step) {
      mouse(view, QEvent::MouseMove, from + (to - from) * (1.0 * step / steps), keys, button);
    }
    mouse(view, QEvent::MouseButtonRelease, to, keys, button);
  }

  ScriptedPrompts prompts;
  FakeStepBar stepBar;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  SliceViews& views = doc.sliceViews();
  QWidget window;
  vtkView_1 volume{views.group()};
  vtkView_2 coronal{views.group()};
  vtkView_3 axial{views.group()};
  vtkView_4 sagittal{views.group()};
};

}  // namespace test
