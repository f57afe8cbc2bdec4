// One step of a nerve marker's drag, as far as the nerve and its widgets go: the views are not
// shown, so nothing is drawn.

#include <benchmark/benchmark.h>
#include <vtkPolyData.h>
#include <vtkTubeFilter.h>

#include "anatomy/nerves/nerve.h"
#include "bench/planning/offscreen_case.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/archive/xform.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

/// The phantom in 0.3 mm voxels in four views, with its left canal marked every 8 mm.
struct NervePlanning : bench::OffscreenViews {
  NervePlanning() {
    sizeSliceViews(950, 450);
    test::showImported(doc, test::imageOf(phantom::makeVolume({.voxelSize = 0.3})));
    doc.session().setCurrentJaw(kLowerJaw);
    doc.display().setNerveShown(true, 0);
    const auto& canal = phantom::truth().leftCanal;
    for (std::size_t i = 0; i < canal.size(); i += 8) {
      doc.nerves().getNerve(0)->addMarkerPoint(Point3d(canal[i].data()), true, false);
    }
    // Every move of the canal takes a snapshot of the implants for their check against it.
    for (const int position : {4, 5, 6, 7}) {
      const auto implant = std::make_shared<oxaImplant>(3, position);
      implant->setDiameterText("4");
      implant->setLengthText("10");
      const auto& at = canal[(canal.size() - 1) * position / 8];
      setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({at[0], at[1], at[2] + 12}));
      doc.session().model().addObject(implant);
    }
    doc.nerves().refreshNerveWidgets();
    doc.ui().flush();
  }
};

// A move of the middle marker, the new curve and tube, their cuts in the three slices and the
// snapshot for the check of four implants. Should stay under 16 ms.
// With the argument 1, the canal's course is a guess over two stretches about the middle marker,
// which each step measures again along the new course.
void NerveMarkerDragStep(benchmark::State& state) {
  NervePlanning planning;
  oxaNerveWidget* axial = planning.doc.nerves().nerveWidget(ViewType::Axial, 0);
  oxaNerve& nerve = *axial->nerve();
  const int middle = nerve.markerCount() / 2;
  if (state.range(0) == 1) {
    const auto at = [&nerve](int index) { return nerve.pointAt(index)->center(); };
    nerve.setUncertainStretches(
        {{at(middle - 2), at(middle - 1), 0}, {at(middle) + Vec3d(0, 0, 0.5), at(middle + 2), 0}});
  }
  const Point3d start = nerve.pointAt(middle)->center();
  RCNerveCommand move = axial->command();
  move.kind = RCNerveCommand::kMove;
  move.markerIndex = middle;
  int step = 0;
  for (auto _ : state) {
    move.position = start + Vec3d(0.05 * (++step % 40), 0, 0);
    axial->applyRemoteCommand(move, true);
    for (const ViewType view :
         {ViewType::Volume, ViewType::Axial, ViewType::Coronal, ViewType::Sagittal}) {
      planning.doc.nerves().nerveWidget(view, 0)->rebuildMarkerActors();
    }
    planning.doc.ui().flush();
  }
  int enabled = 0;
  for (const ViewType view :
       {ViewType::Volume, ViewType::Axial, ViewType::Coronal, ViewType::Sagittal}) {
    enabled += planning.doc.nerves().nerveWidget(view, 0)->GetEnabled();
  }
  state.counters["widgets_shown"] = enabled;
  state.counters["markers"] = nerve.markerCount();
  state.counters["tube_points"] =
      static_cast<double>(nerve.tubeFilter()->GetOutput()->GetNumberOfPoints());
  state.counters["guessed"] = static_cast<double>(nerve.uncertainStretches().size());
}
BENCHMARK(NerveMarkerDragStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(1);

}  // namespace
