/*
 * Computes where one view's slice shows in another's scene, and cuts segments down to the
 * display's rectangle. `sliceLineShape` starts from the owner's slice crossing, without which
 * there is no shape, and picks a case by which view shows the panorama. Two flat views, and an
 * upright slice seen in the panorama, go through `straightLine`; the other cases read the
 * panorama's curve. Where the owner shows the panorama, the points lie in the unrolled picture,
 * not in the volume.
 */
#include "widgets/slice_lines/slice_line_shape.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include "kernel/base/lines.h"
#include "slicing/image_reslice.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/viewport.h"
#include "widgets/widget_view.h"

namespace {

constexpr int kCurvePoints = 50;
constexpr double kTicksPerLine = 30;
constexpr double kPanoramaTick = 4;

Vec3d towardsCamera(const IWidgetView& view) {
  return Vec3d(view.getRenderer()->GetActiveCamera()->GetViewPlaneNormal());
}

const oxaImageReslice& resliceOf(const IWidgetView& view) {
  return *view.getImageViewer()->GetReslice();
}

/// The cut through the middle of what the slice's view shows, so that the line's length tells that
/// view's field even when the owner's plane lies outside it.
std::optional<SliceLineShape> straightLine(const IWidgetView& slice, const Vec3d& ownerNormal) {
  const auto field = getViewportWorldCorners(*slice.getImageViewer());
  Point3d first, second;
  if (!field || !intersectQuadWithPlane(field->lowerLeft, field->lowerRight, field->upperLeft,
                                        field->upperRight,
                                        interpolatePoint(0.5, field->lowerLeft, field->upperRight),
                                        ownerNormal, first, second)) {
    return std::nullopt;
  }
  return {{{first, second}, distanceBetween(first, second) / kTicksPerLine * towardsCamera(slice)}};
}

SliceLineShape panoramaCurve(const oxaImageReslice& panorama) {
  SliceLineShape shape;
  // Dividing by 49 makes the 50 points run from parameter 0 to 1, both included.
  for (int i = 0; i < kCurvePoints; ++i) {
    const auto frame = panorama.getCurve()->frameAt(i / (kCurvePoints - 1.0));
    shape.points.push_back(frame.point + panorama.getSliceOffset() * frame.normal);
  }
  return shape;
}

SliceLineShape panoramaInCrossSection(const IWidgetView& panorama, const Point3d& crossing) {
  const PanoramaCurve& curve = *resliceOf(panorama).getCurve();
  const SliceRectangle picture = panorama.getImageViewer()->GetImagePlaneWidget()->getRectangle();
  // Only a corner's height counts: with the crossing at height 10, a corner at 25 lands 15 further
  // along `up`.
  const auto at = [&](const Point3d& corner) -> Point3d {
    return crossing + (corner.z() - curve.heightOf(crossing)) * curve.up();
  };
  return {{at(picture.at(0, 0)), at(picture.at(1, 1))}, {}};
}

std::optional<SliceLineShape> lineInPanorama(const IWidgetView& owner, const IWidgetView& slice,
                                             const Point3d& crossing) {
  const PanoramaCurve& curve = *resliceOf(owner).getCurve();
  const Point3d unrolled = curve.toPanorama(crossing);
  if (slice.getViewType() == ViewType::Axial) {
    const double side = dot(towardsCamera(slice), curve.up()) < 0 ? -1 : 1;
    return {{{{0, unrolled.y(), unrolled.z()}, {curve.length(), unrolled.y(), unrolled.z()}},
             {0, 0, side * kPanoramaTick}}};
  }

  const PanoramaCurve::Frame frame = curve.frameAt(curve.closestParameter(crossing));
  auto shape = straightLine(slice, frame.normal);
  if (!shape) return shape;
  // The cut was made in the volume. Its ends keep only their heights and move to the crossing's
  // unrolled place, which makes the line upright in the panorama.
  for (Point3d& point : shape->points) point = {unrolled.x(), unrolled.y(), curve.heightOf(point)};
  shape->tick = {dot(shape->tick, frame.derivative) < 0 ? -kPanoramaTick : kPanoramaTick, 0, 0};
  return shape;
}

}  // namespace

std::optional<SliceLineShape> sliceLineShape(const IWidgetView& owner, const IWidgetView& slice) {
  const auto crossing = owner.getSliceCrossing();
  if (!crossing) return std::nullopt;
  if (owner.getImageViewer()->showsPanorama()) return lineInPanorama(owner, slice, crossing->point);
  if (!slice.getImageViewer()->showsPanorama()) return straightLine(slice, towardsCamera(owner));
  if (owner.getViewType() == ViewType::Axial) return panoramaCurve(resliceOf(slice));
  return panoramaInCrossSection(slice, crossing->point);
}

// Narrows a range of parameters along the segment, one axis at a time. From (-10, 5) to (30, 5)
// with `right` 20 and `top` 10, x leaves 0.25 to 0.75 and y takes nothing away, so the result is
// (0, 5) and (20, 5).
std::optional<std::array<Point3d, 2>> clipSegment(const Point3d& from, const Point3d& to,
                                                  double right, double top) {
  double enter = 0, leave = 1;
  for (const auto& [axis, limit] : {std::pair(0, right), std::pair(1, top)}) {
    const double run = to[axis] - from[axis];
    // Without a run along this axis there is nothing to divide by: the segment is between the two
    // limits or wholly outside.
    if (std::abs(run) < 1e-9) {
      if (from[axis] < 0 || from[axis] > limit) return std::nullopt;
      continue;
    }
    const double atZero = -from[axis] / run, atLimit = (limit - from[axis]) / run;
    // Ordering the two parameters makes the segment's direction irrelevant.
    enter = std::max(enter, std::min(atZero, atLimit));
    leave = std::min(leave, std::max(atZero, atLimit));
  }
  if (enter > leave) return std::nullopt;
  return {{interpolatePoint(enter, from, to), interpolatePoint(leave, from, to)}};
}
