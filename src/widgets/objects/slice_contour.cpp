/*
 * Cuts a mesh with a view's slice and draws the cut as a flat overlay in that view. Two transforms
 * share the work: one poses the mesh inside the filter before it is cut, the other moves the
 * finished lines on the actor. During a drag the first is left alone, so only the actor's matrix
 * changes and the mesh needs no new cut. The queries and the picking go through lines(), which
 * gives null while the contour is hidden.
 */
#include "widgets/objects/slice_contour.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkTransform.h>

#include "kernel/base/lines.h"
#include "slicing/planar_intersection_filter.h"
#include "slicing/vtk_bounds.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/objects/placements.h"
#include "widgets/objects/slice_space.h"
#include "widgets/objects/view_props.h"
#include "widgets/widget_view.h"

namespace {

/// Of the view's diagonal.
constexpr double kPickTolerance = 0.01;

/// Presses all onto a plane just before the slice, so that a drag cannot carry a contour behind the
/// picture. A little depth is left, as VTK inverts the matrix.
ON_Xform ontoPicture(const SliceSpace& space) {
  const Vec3d& normal = space.normal();
  ON_Xform squeeze = ON_Xform::Identity();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Takes away nearly all of the part along the normal. For the normal (0, 0, 1) only the last
      // diagonal entry changes, to 0.0001, so a point 5 mm off the slice ends 0.0005 mm from it.
      squeeze[row][column] -= 0.9999 * normal[row] * normal[column];
    }
  }
  // Read from right to left: the slice's origin goes to zero, as the squeeze works about zero, and
  // then back, with the lift added.
  return translationBy(space.origin() + SliceSpace::kContourLift * normal) * squeeze *
         translationBy(-space.origin());
}

}  // namespace

SliceContour::SliceContour() {
  m_filter->SetTransform(0, m_cutTransform);
  connectActor(*m_actor, m_filter->GetContourPort());
  makeOverlay(*m_actor);
  m_actor->SetUserTransform(m_actorTransform);
}

SliceContour::~SliceContour() { hide(); }

void SliceContour::show(const SliceSpace& space, vtkPolyData* mesh, const ON_Xform& pose,
                        bool dragged) {
  if (!mesh) return hide();
  oxaImageViewer* viewer = space.view().getImageViewer();
  m_filter->SetInputData(0, mesh);
  m_filter->SetPlaneSource(viewer->GetImagePlaneWidget()->GetPlaneSource());
  m_filter->SetCurveObject(viewer->GetReslice());

  // After hide() this is false, so a contour that is shown again is cut afresh even in mid-drag.
  const bool sameSlice = m_shown && m_cutOrigin == space.origin() && m_cutNormal == space.normal();
  if (!dragged || !sameSlice || space.isUnrolled()) {
    m_cutPose = pose;
    m_cutOrigin = space.origin();
    m_cutNormal = space.normal();
  }
  setMatrix(*m_cutTransform, m_cutPose);
  // The lines already lie in the cut pose, so its inverse comes first. After a fresh cut the two
  // poses cancel out and only the flattening is left; a cut made at x = 10 and dragged to x = 13
  // moves by 3.
  setMatrix(*m_actorTransform, ontoPicture(space) * pose * m_cutPose.Inverse());
  showProp(*space.view().getRenderer(), *m_actor, true);
  m_shown = true;
}

void SliceContour::hide() {
  removeFromRenderers(*m_actor);
  m_shown = false;
}

void SliceContour::setLook(const std::array<double, 3>& color, double width) {
  m_actor->GetProperty()->SetColor(color[0], color[1], color[2]);
  m_actor->GetProperty()->SetLineWidth(static_cast<float>(width));
}

vtkPolyData* SliceContour::lines() const { return m_shown ? m_filter->GetContour() : nullptr; }

bool SliceContour::isEmpty() const {
  vtkPolyData* contour = lines();
  return !contour || boxFromBounds(contour->GetBounds()).extent().maxAbsComponent() < 0.01;
}

std::optional<Point3d> SliceContour::pick(const SliceSpace& space) const {
  vtkPolyData* contour = lines();
  if (!contour) return std::nullopt;
  const Point3d mouse = space.mouse();
  // Squared, to compare with squared distances: a diagonal of 200 allows 2, so the search starts
  // from 4 and narrows with each hit.
  double best = std::pow(kPickTolerance * space.diagonal(), 2);
  std::optional<Point3d> nearest;
  // The filter gives each segment two points of its own.
  for (vtkIdType id = 0; id + 1 < contour->GetNumberOfPoints(); id += 2) {
    Point3d start, end;
    contour->GetPoint(id, start.data());
    contour->GetPoint(id + 1, end.data());
    double t;
    const double squared = projectedSegmentDistanceSquared(start, end, mouse, space.normal(), &t);
    if (squared > best) continue;
    best = squared;
    // Clamping keeps the point on the segment when the nearest spot of its line lies beyond an
    // end.
    nearest = interpolatePoint(std::clamp(t, 0.0, 1.0), start, end);
  }
  return nearest;
}
