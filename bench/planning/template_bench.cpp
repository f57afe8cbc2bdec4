// The template design in the 3-D view, driven by the mouse through the design's widget.

#include <benchmark/benchmark.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <cmath>

#include "bench/planning/offscreen_case.h"
#include "casefile/meshes/mesh_conversions.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/captured_vtk_errors.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/volume_poly_data.h"
#include "widgets/viewport.h"

namespace {

using enum oxaGuiCommand;

/// The phantom's lower jaw as a scan of some 250,000 triangles in the design step, seen from the
/// front, with a buccal wire of eight contact points being designed.
struct WireDesign : bench::OffscreenViews {
  WireDesign() {
    volume.getRenderWindow()->SetSize(900, 700);
    doc.session().setCurrentJaw(kLowerJaw);
    doc.account().settings.cf602Flag = true;
    scan = test::phantomScan(0, 0, 250'000);
    doc.objects().addPolyData(meshToPolyData(scan.get()), getModelObjectName(kLowerJaw));
    vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
    camera->SetPosition(0, -120, 10);
    camera->SetFocalPoint(0, 0, -3);
    camera->SetViewUp(0, 0, 1);
    camera->SetParallelScale(30);
    volume.getRenderer()->ResetCameraClippingRange();
    doc.workflow().setGuiCommand(StentDesign);
    doc.runGuiCommand(StentDesign, kCommandOn);
    doc.runGuiCommand(StentBuccalWire, kCommandOn);
    for (const int fdi : {44, 43, 42, 41, 31, 32, 33, 34}) {
      const auto pick = test::pickOnScan(*scan, test::alongOf(fdi), 1, -3.5);
      if (pick && pick->normal)
        doc.templateWorkflow().picked(Point3d(pick->position), *pick->normal, false);
    }
  }

  QPoint pixelAlong(double along) {
    const auto p = phantom::fromArch({along, 0.5}, -3.5);
    const Point3d at = worldToDisplay(*volume.getRenderer(), Point3d(p.x(), p.y(), p.z()));
    return {qRound(at.x()), qRound(at.y())};
  }

  std::shared_ptr<CFlatMesh> scan;
};

// A held contact point follows the mouse along the front teeth: each move finds the scan under
// the mouse and rebuilds the wire's preview in its display object; the render itself is left
// out. Should stay under 30 ms.
void DragOfAWirePoint(benchmark::State& state) {
  WireDesign design;
  oxaStent& stent = *design.doc.templateWorkflow().getStent();
  if (stent.getCurrentPoints().size() != 8) {
    state.SkipWithError("the wire was not designed");
    return;
  }
  // The view is not on the screen: the render that would draw the design is its refresh alone.
  design.doc.templateWorkflow().display().refresh();
  vtkRenderWindowInteractor& mouse = *design.volume.getInteractor();
  const double from = test::alongOf(41), to = test::alongOf(31);
  stent.setCurrentPoint(3);
  const Point3d before = stent.getCurrentPoints()[3].worldPosition;
  const QPoint start = design.pixelAlong(from);
  mouse.SetEventInformation(start.x(), start.y());
  const test::CapturedVtkErrors vtkErrors;
  mouse.InvokeEvent(vtkCommand::LeftButtonPressEvent);
  int step = 0;
  for (auto _ : state) {
    const QPoint at = design.pixelAlong(from + (to - from) * (step++ % 20) / 20.0);
    mouse.SetEventInformation(at.x(), at.y());
    mouse.InvokeEvent(vtkCommand::MouseMoveEvent);
  }
  mouse.InvokeEvent(vtkCommand::LeftButtonReleaseEvent);
  const oxaVolumePolyData* wire =
      design.doc.templateWorkflow().display().findElementByType("BuccalWire-1");
  if (!wire || !wire->polyData()) state.SkipWithError("no preview");
  const StentElement* moved = stent.findElementByType("BuccalWire-1");
  const Point3d after = moved ? moved->points[3].worldPosition : before;
  if (after == before ||
      std::abs(phantom::distanceToScanSurface({after[0], after[1], after[2]})) > 0.1) {
    state.SkipWithError("the point did not follow the mouse onto the scan");
  }
  if (!vtkErrors.text().empty()) state.SkipWithError("VTK reported errors during the drag");
  state.counters["triangles"] = design.scan->getNumberOfPolygons();
}
BENCHMARK(DragOfAWirePoint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
