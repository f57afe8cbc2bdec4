/*
 * Places points on the boundary of a patch by combining two measures: the distance to the corner
 * control points and the foot of a projection onto the surface. A corner within tolerance goes
 * first, because it gives the exact end of the parameter range where a foot is only approximate.
 * getBoundaryPOs first picks a side from the feet of both points, then places each point on it.
 */
#include "kernel/surfnet/boundary_search.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/text/keys.h"

using iTorv::NurbsSurf;

namespace {

int directionAlong(BoundaryPosition side) { return fixedDirection(side) == kDirU ? kDirV : kDirU; }

BoundaryPosition cornerOf(BoundaryPosition side, bool atEnd) {
  const bool alongU = directionAlong(side) == kDirU;
  const bool east = alongU ? atEnd : isAtEnd(side);
  const bool north = alongU ? isAtEnd(side) : atEnd;
  if (north) return east ? uvNorthEast : uvNorthWest;
  return east ? uvSouthEast : uvSouthWest;
}

std::array<double, 2> footOn(const NurbsSurf& patch, const Point3d& point) {
  const Vector start = closestSampleParam(patch, point, 10);
  std::array<double, 2> uv{start[kDirU], start[kDirV]};
  projectPointOnSurface(patch, point, uv[kDirU], uv[kDirV]);
  return uv;
}

}  // namespace

void CPointOnSurfaceBoundary::setPosition(BoundaryPosition side, double t) {
  position = side;
  parameter = t;
  if (!surface || !isSide(side)) return;
  const Interval range = surface->getRange(directionAlong(side));
  // The comparison is exact, so callers snap a nearly equal parameter to the end first, as
  // getBoundaryPOs does.
  if (t == range.start || t == range.end) position = cornerOf(side, t == range.end);
}

BoundaryPosition cornerPosition(const Point3d& point, const NurbsSurf& patch, double tolerance) {
  struct Corner {
    BoundaryPosition position;
    int i, j;
  };
  static constexpr Corner kCorners[] = {
      {uvSouthWest, 0, 0}, {uvSouthEast, -1, 0}, {uvNorthWest, 0, -1}, {uvNorthEast, -1, -1}};
  const auto distanceTo = [&](const Corner& corner) {
    return distanceBetween(point, iTorv::euclidean(patch.ctrlPt(corner.i, corner.j)));
  };
  // The first of equally near corners wins. Where the south side shrinks to a point, uvSouthWest
  // is returned and never uvSouthEast.
  const Corner& nearest = *std::ranges::min_element(kCorners, {}, distanceTo);
  return distanceTo(nearest) <= tolerance ? nearest.position : undefinedPosition;
}

BoundaryParam paramOnBoundary(const Point3d& point, const NurbsSurf& patch, BoundaryPosition side,
                              double tolerance) {
  const BoundaryPosition corner = cornerPosition(point, patch, tolerance);
  if (corner == undefinedPosition) {
    if (isSide(side)) return {side, footOn(patch, point)[directionAlong(side)]};
    auto log = logfile::diagnostics();
    writeBoundaryPositionKey(log << "unhandled searchPos ", side) << '\n';
    return {side, -1};
  }
  if (isSide(side)) {
    const Interval range = patch.getRange(directionAlong(side));
    if (corner == cornerOf(side, false)) return {corner, range.start};
    if (corner == cornerOf(side, true)) return {corner, range.end};
  }
  return {corner, -1};
}

BoundaryStretch getBoundaryPOs(const Point3d& pointA, const Point3d& pointB,
                               const NurbsSurf* patch) {
  if (!patch) return {};
  const auto a = footOn(*patch, pointA);
  const auto b = footOn(*patch, pointB);
  // The feet differ least in the direction that the side holds fixed. With feet (0.1, 0.02) and
  // (0.9, 0.03) on a unit range, v differs by 0.01 and u by 0.8, so v is across; the middle 0.025
  // is nearer to the start, which gives the side at the start of v.
  const int across = std::abs(a[kDirV] - b[kDirV]) > std::abs(a[kDirU] - b[kDirU]) ? kDirU : kDirV;
  const double middle = (a[across] + b[across]) / 2;
  const Interval width = patch->getRange(across);
  const BoundaryPosition side =
      sideOf(across, std::abs(middle - width.end) <= std::abs(middle - width.start));

  const int along = directionAlong(side);
  const auto place = [&](const Point3d& point, double t, double end) {
    CPointOnSurfaceBoundary result{cornerPosition(point, *patch, 0.1), patch, nullptr, end};
    if (result.position == undefinedPosition) {
      // Snapping within 1e-5 lets the exact test in setPosition turn the place into a corner.
      result.setPosition(side, std::abs(t - end) < 1e-5 ? end : t);
    }
    return result;
  };
  const Interval range = patch->getRange(along);
  const bool ascends = b[along] >= a[along];
  // Each point gets the end of the range that it lies towards: the start for A and the end for B
  // if the parameter grows from A to B, otherwise the reverse. Equal parameters count as growing.
  const auto posA = place(pointA, a[along], ascends ? range.start : range.end);
  const auto posB = place(pointB, b[along], ascends ? range.end : range.start);
  return {side, Interval(posA.parameter, posB.parameter), posA, posB};
}
