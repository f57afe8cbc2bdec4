#include "mainwindow/point_matching.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <utility>

#include "anatomy/arch_sight.h"
#include "anatomy/jaw_split.h"
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/base/log.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/other_jaw_cut.h"
#include "mainwindow/steps/process_submenu.h"
#include "planning/alignment/other_jaw.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/arch/arch_in_other_jaw.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/point_picking.h"
#include "planning/compare/undo_mesh_marker.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "registration/point_list_fit.h"
#include "support/prompts/user_prompts.h"
#include "views/frames/volume_frame.h"
#include "views/matching/mesh_view.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "volume/voxels.h"
#include "widgets/camera/arcball_style.h"
#include "widgets/markers/mesh_marker_set.h"

// Where the matching looks from, and the other jaw that it cuts away.

// From above the arch of the lower jaw, or below that of the upper one, so that it fills the view:
// in a CT of the whole head the teeth are a small part at its edge. In a CT of both jaws the case's
// teeth as the CT shows them, else the arch; before the user has placed one, the whole CT. The back
// of the arch is up for the lower jaw and down for the upper, as the scan's view shows it. Where
// the other jaw stands over the case's crowns and is not cut away, from where they show.
void PointMatching::lookAtTheJaw() {
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  if (!view || !volume || !volume->getImageData()) return;
  double bounds[6];
  volume->getImageData()->GetBounds(bounds);
  if (!m_caseTeeth.isEmpty()) {
    constexpr double kMargin = 5;
    for (int axis = 0; axis < 3; ++axis) {
      bounds[2 * axis] = m_caseTeeth.min[axis] - kMargin;
      bounds[2 * axis + 1] = m_caseTeeth.max[axis] + kMargin;
    }
  } else if (const auto handles = m_doc.sliceViews().arch().splineHandles();
             handles && m_doc.sliceViews().arch().isArchPlaced()) {
    // The curve between the handles swells a little beyond them.
    constexpr double kMargin = 15;
    Box3d arch;
    for (const Point3d& handle : *handles) arch.include(handle);
    for (int axis = 0; axis < 3; ++axis) {
      bounds[2 * axis] = arch.min[axis] - kMargin;
      bounds[2 * axis + 1] = arch.max[axis] + kMargin;
    }
  }
  const double centre[3] = {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2,
                            (bounds[4] + bounds[5]) / 2};
  const Vec3d& out = m_sight.out;
  const Vec3d& up = m_sight.up;
  vtkRenderer& renderer = *view->getRenderer();
  vtkCamera* camera = renderer.GetActiveCamera();
  camera->SetFocalPoint(centre);
  camera->SetPosition(centre[0] + 300 * out[0], centre[1] + 300 * out[1], centre[2] + 300 * out[2]);
  camera->SetViewUp(up.data());
  renderer.ResetCamera(bounds);
  // That takes in the sphere about the box; seen along the sight, the box's shadow on the view
  // may fill it, short of what perspective enlarges.
  const double half[3] = {(bounds[1] - bounds[0]) / 2, (bounds[3] - bounds[2]) / 2,
                          (bounds[5] - bounds[4]) / 2};
  const Vec3d right = cross(up, out);
  const auto across = [&](const Vec3d& axis) {
    return std::abs(axis[0]) * half[0] + std::abs(axis[1]) * half[1] + std::abs(axis[2]) * half[2];
  };
  const int* size = renderer.GetSize();
  const double aspect = size[0] > 0 && size[1] > 0 ? static_cast<double>(size[0]) / size[1] : 1;
  const double needed = std::max(across(up), across(right) / aspect);
  const double shown = std::hypot(half[0], half[1], half[2]) /
                       std::cos(camera->GetViewAngle() * std::numbers::pi / 360);
  if (needed > 0) camera->Zoom(std::clamp(0.85 * shown / needed, 1.0, 4.0));
  // Nothing of the CT in front of the arch or behind it is cut away.
  renderer.ResetCameraClippingRange();
  // The style turns the camera from where it last left it.
  if (auto* style = view->getArcballStyle()) style->setFromCamera(camera);
  m_doc.ui().request(Refresh::Render3D);
}

// The other jaw's teeth would stand between the view and the case's, which are picked: from above
// the lower jaw, the upper teeth hide it. The cut lies half a millimetre beyond the layer where the
// rows meet, into the other jaw, or where they interlock, along the surface that parts them; a
// cusp of the case's jaw that reaches past it is picked on the cut.
void PointMatching::findTheOtherJaw() {
  stopLookingForTheOtherJaw();
  m_otherJawCut.reset();
  m_caseTeeth = {};
  const bool upper = m_doc.session().currentJaw() == kUpperJaw;
  const double side = upper ? -1 : 1;
  m_sight = {.out = Vec3d(0, 0, side), .up = Vec3d(0, side, 0)};
  // Until the worker answers, and where it finds nothing, the views look where the crowns show.
  lookWhereTheCrownsShow();
  m_splitRetries = 0;
  lookForTheSplit();
}

void PointMatching::lookForTheSplit() {
  // A worker still running finds for a search that no one waits for now.
  if (m_splitWorker.joinable()) m_splitWorker.join();
  const bool upper = m_doc.session().currentJaw() == kUpperJaw;
  oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  const auto region = caseJawSplitRegion(m_doc);
  if (!region || !volume || !volume->getImageData()) return;
  vtkImageData& ct = *volume->getImageData();
  const SplitSought sought{++m_searches, &ct, ct.GetMTime(), upper};
  m_lookingFor = m_workerSearch = sought.search;
  // A view of its own: reading an image writes what it caches, such as its bounds.
  const auto search = [self = QPointer<PointMatching>(this), sought, region = *region,
                       image = viewOf(ct)] {
    std::optional<JawSplit> split;
    try {
      split = findJawSplit(*image, region);
    } catch (const std::exception& error) {
      logfile::diagnostics() << "point matching: no split looked for: " << error.what() << '\n';
    }
    // Queued: dropped if the matching is gone, which waits for this thread before it goes.
    QMetaObject::invokeMethod(
        self.data(),
        [self, sought, split] {
          if (self) self->splitFound(sought, split);
        },
        Qt::QueuedConnection);
  };
  try {
    m_splitWorker = std::thread(search);
  } catch (const std::system_error& error) {
    // Where the system has no thread left to give, the split is looked for here, and the window
    // stands still meanwhile; its answer comes as the worker's would.
    logfile::diagnostics() << "point matching: the split is looked for on the window's thread: "
                           << error.what() << '\n';
    search();
  }
}

void PointMatching::stopLookingForTheOtherJaw() {
  m_lookingFor = 0;
  if (m_splitWorker.joinable()) m_splitWorker.join();
}

void PointMatching::splitFound(const SplitSought& sought, const std::optional<JawSplit>& split) {
  // The worker has handed on its answer and ends.
  if (sought.search == m_workerSearch && m_splitWorker.joinable()) m_splitWorker.join();
  if (sought.search != m_lookingFor) return;
  m_lookingFor = 0;
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  vtkImageData* ct = volume ? volume->getImageData() : nullptr;
  const bool upper = m_doc.session().currentJaw() == kUpperJaw;
  // Found for another CT or jaw than the case now has, it tells nothing of this one.
  if (!isMatchingScan() || ct != sought.ct || !ct || upper != sought.upper) return;
  if (ct->GetMTime() != sought.modified) {
    // The CT changed while the worker read it: it is read again as it is now.
    constexpr int kRetries = 3;
    if (m_splitRetries++ < kRetries) {
      lookForTheSplit();
      return;
    }
    logfile::diagnostics() << "point matching: the CT kept changing while the split was looked "
                              "for; nothing is cut\n";
    m_doc.prompts().warn(QCoreApplication::translate(
        "Message",
        "The CT changed while the matching looked for where the rows of teeth part, again and "
        "again: the other jaw is not cut away. Begin the matching again to look once more."));
    return;
  }
  if (!split) return;
  m_caseTeeth = upper ? split->upperTeeth : split->lowerTeeth;
  doFitMesh::OtherJaw other = otherJawOf(*split, upper);
  // Where a column holds one row's crowns alone, the surface keeps just clear of them, and the
  // bone surface shows a crown a little outside its enamel: a cut beyond the surface would leave
  // the other row's enamel caps standing.
  if (split->surface) other.surface = split->surface;
  m_otherJawCut = std::make_unique<OtherJawCut>(std::move(other),
                                                [this] { m_doc.ui().request(Refresh::Render3D); });
  logfile::diagnostics() << "point matching: the jaws meet "
                         << (split->surface ? "on a surface about z=" : "at z=") << split->z
                         << '\n';
  if (!std::exchange(m_hookedToBone, true)) {
    // The surface is calculated after the matching began, and anew when its settings change.
    m_doc.volumeRendering().surface().onCalculated.add(
        [self = QPointer<PointMatching>(this)](bool) {
          if (self) self->cutTheOtherJaw();
        });
  }
  cutTheOtherJaw();
  // With the other jaw gone, both views look straight at the case's teeth; a view that the user
  // has begun to pick on is not turned under the next click.
  const double side = upper ? -1 : 1;
  m_sight = {.out = Vec3d(0, 0, side), .up = Vec3d(0, side, 0)};
  if (countMeshPicks() == 0) {
    m_meshView->placeCamera(upper ? -1 : 1, m_sight.tilt);
    m_meshView->render();
  }
  if (countVolumePicks() == 0) lookAtTheJaw();
}

// Where the jaws cannot be told apart, nothing is cut away, and in a CT of both jaws biting the
// other jaw stands over the case's crowns: the view turns towards the front as far as it must to
// show most of the arch.
void PointMatching::lookWhereTheCrownsShow() {
  const IViewedArch& arch = m_doc.sliceViews().arch();
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  const std::vector<Point3d> points = archPoints(arch);
  if (points.empty() || !arch.isArchPlaced() || !volume || !volume->getImageData()) return;
  m_sight = archSight(*volume->getImageData(), points,
                      m_doc.session().options().m_nVolumeViewBoneLevel, m_sight.out[2]);
  logfile::diagnostics() << "point matching: no split; the arch shows on " << m_sight.shown
                         << " of " << points.size() << " points turned " << m_sight.tilt
                         << " degrees to the front\n";
}

bool PointMatching::isCuttingTheOtherJaw() const {
  return m_lookingFor != 0 || (m_otherJawCut && m_otherJawCut->isCutting());
}

void PointMatching::cutTheOtherJaw() {
  if (!isMatchingScan() || !m_otherJawCut) return;
  vtkActor* bone = m_doc.volumeRendering().surface().getSurfaceActor();
  vtkMapper* mapper = bone ? bone->GetMapper() : nullptr;
  // The surface is made from the CT at the view's resolution, and so is its cut.
  vtkImageData* voxels = m_doc.volumeRendering().shownVoxels();
  if (!mapper || !voxels) return;
  m_otherJawCut->apply(*mapper, *voxels, m_doc.session().options().m_nVolumeViewBoneLevel);
  m_doc.ui().request(Refresh::Render3D);
}
