/*
 * Chains the segments of plane cuts into polylines and makes each a curve of degree 1. By default
 * the curves of all planes come back as found; per plane, the pieces are ordered into one loop,
 * joined, and finally turned to run alike.
 */
#include "kernel/modelling/section_curves.h"

#include "kernel/nurbs/construction/curve_loops.h"
#include "kernel/nurbs/construction/joining.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/spline/polylines.h"

using namespace MeshFunctions;

namespace {

constexpr double kJoinTolerance = 0.001;
constexpr double kAnyGap = 1000;

std::unique_ptr<iTorv::NurbsSurf> joinAcrossGaps(OwnedNurbsList pieces) {
  if (pieces.size() < 2) return pieces.empty() ? nullptr : std::move(pieces.front());
  const CurveChain chain = orderCurveLoop(pointersTo(pieces), kAnyGap);
  return joinCurves(chain.curves, chain.orientations);
}

}  // namespace

OwnedNurbsList joinSegmentsToPolylines(std::span<const PolyPlaneIntersection> segments,
                                       double tolerance) {
  OwnedNurbsList curves;
  for (const Polyline& line : chainSegments(segments, tolerance)) {
    // A closed line repeats its first point at the end; `closed` counts as 1 here and drops it,
    // since the curve closes by itself.
    const std::vector<Point3d> corners(line.points.begin(), line.points.end() - line.closed);
    curves.push_back(makeNurbsPolyline(corners, line.closed));
    curves.back()->rescale(kDirU, 0, 1);
  }
  return curves;
}

OwnedNurbsList planeCutPolylines(const Mesh::CBaseMesh& mesh, const PlaneStack& planes,
                                 const CutClip& clip, bool perPlane) {
  const MK::List<PolyPlaneIntersection> segments = planeCutSegments(mesh, planes, clip);
  if (!perPlane) return joinSegmentsToPolylines(segments, kJoinTolerance);
  OwnedNurbsList curves;
  for (int plane = 0; plane < planes.count; ++plane) {
    // The binary search relies on the segments being sorted by plane. A plane that misses the mesh
    // yields no curve, so positions in the result need not match plane numbers.
    const auto own = std::ranges::equal_range(segments, plane, {}, &PolyPlaneIntersection::plane);
    auto curve = joinAcrossGaps(joinSegmentsToPolylines({own.begin(), own.end()}, kJoinTolerance));
    if (curve) curves.push_back(std::move(curve));
  }
  alignCurveDirections(pointersTo(curves));
  return curves;
}

int controlPolygonOrientation(const Vec3d& axis, const iTorv::NurbsSurf* curve) {
  if (!curve || !curve->isComplete() || curve->getNumCtrlPtsU() < 3 || !isClosedU(*curve)) return 0;
  const auto corner = [curve](int i) {
    return iTorv::euclidean(curve->ctrlPt(i)) - iTorv::euclidean(curve->ctrlPt(0));
  };
  // Twice the signed area, from triangles fanned out at control point 0. A unit square running
  // counter-clockwise about the axis sums to 2 and returns -1.
  double area = 0;
  for (int i = 2; i < curve->getNumCtrlPtsU(); ++i)
    area += dot(axis, cross(corner(i - 1), corner(i)));
  return area > 0 ? -1 : 1;
}
