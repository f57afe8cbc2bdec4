/*
 * Decides whether a cycle of half edges bounds a region of the mesh and which way round it runs,
 * and gathers the list points along it. The nodes give a plane, the sampled edges a polygon in
 * that plane. A list that leads into the polygon disqualifies the cycle; otherwise the sign of the
 * polygon's area tells the direction.
 */
#include "kernel/surfnet/cycle_shape.h"

#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/planar/convex_hull.h"
#include "kernel/surfnet/offset_grid.h"

using GraphAlgorithm::CHalfEdge;
using GraphAlgorithm::Cycle;

namespace Qsn {
namespace {

CDataPoint dataPointOf(const Quellorn::CGridPoint& point) {
  return {Point3d(point.position()), Vector(0, 0), Point3d(point.normal)};
}

/// On the list's curve where that knows both nodes, else on the chord.
Point3d pointAlong(const LoopEdge& edge, double fraction) {
  const COffset_PointList& list = *edge.polyline;
  const int from = list.indexOf(edge.origin.get());
  const int to = list.indexOf(edge.target.get());
  const MK::List<double>& params = list.breakParams();
  if (!list.curve() || std::min(from, to) < 0 || std::max(from, to) >= params.count()) {
    return Point3d(interpolatePoint(fraction, edge.origin->position(), edge.target->position()));
  }
  // An edge may run against its list, and the order of the two parameters keeps its direction:
  // from 0.8 to 0.2, fraction 0.25 gives 0.65.
  return list.curve()->pointAt(std::lerp(params[from], params[to], fraction)).toVertex();
}

double crossOf(const Point2d& a, const Point2d& b) { return a.x() * b.y() - a.y() * b.x(); }

/// The sum of `term` over the sides of a polygon, as seen from `point`.
template <class Term>
double sumOverSides(const std::vector<Point2d>& polygon, const Point2d& point, const Term& term) {
  double sum = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    sum += term(polygon[i] - point, polygon[(i + 1) % polygon.size()] - point);
  }
  return sum;
}

// Adds up the signed angles under which the sides are seen: about 2π in size from inside,
// whichever way the polygon runs, and about 0 from outside, so π parts the two.
bool isInside(const std::vector<Point2d>& polygon, const Point2d& point) {
  const auto angle = [](const Point2d& a, const Point2d& b) {
    return std::atan2(crossOf(a, b), dot(a, b));
  };
  return std::abs(sumOverSides(polygon, point, angle)) > std::numbers::pi;
}

/// The plane of the nodes, facing as `meanNormal` does; none when the mesh stands across it.
std::optional<Ray3D> planeOf(const CDataPointList& nodes, const Vec3d& meanNormal) {
  Ray3D plane = fitPlaneToPoints(nodes);
  if (nodes.count() < 3) return Ray3D(plane.origin, meanNormal);
  ValueStatistics agreement;
  for (const CDataPoint& node : nodes) agreement.add(std::abs(dot(node.Normal, plane.direction)));
  if (agreement.maximum < 0.1) {
    logfile::diagnostics() << "getOrientation::badloop, spstat = " << agreement << '\n';
    return std::nullopt;
  }
  // The fitted direction may point to either side of the mesh; unless it follows the normals, the
  // sign of the area would say nothing.
  if (dot(meanNormal, plane.direction.toVertex()) < 0) plane.setDirection(-plane.direction);
  return plane;
}

}  // namespace

LoopEdge loopEdgeOf(const CHalfEdge& edge, const COffset_Grid& grid) {
  return {edge.origin()->point, edge.target->point, grid.getPointList(edge.polyline)};
}

CDataPointList collectCyclePoints(const Cycle& cycle, const COffset_Grid& grid) {
  CDataPointList result;
  for (const CHalfEdge* edge : cycle) {
    const MK::List<GridPointPtr> points = loopEdgeOf(*edge, grid).points();
    // Skips the origin, which the preceding edge has added as its target: edges of 4 and 3 points
    // give 3 + 2.
    for (int i = 1; i < points.count(); ++i) result.append(dataPointOf(*points[i]));
  }
  return result;
}

CycleOrientation getOrientation(const Cycle& cycle, const COffset_Grid& grid) {
  CDataPointList nodes;
  Vec3d meanNormal;
  for (const CHalfEdge* edge : cycle) {
    nodes.append(dataPointOf(*edge->target->point));
    meanNormal += Vec3d(edge->target->point->normal);
  }
  const std::optional<Ray3D> plane = planeOf(nodes, meanNormal);
  if (!plane) return CycleOrientation::BadLoop;

  constexpr int kSamplesPerEdge = 7;
  const PlaneFrame frame(*plane);
  std::vector<Point2d> polygon;
  for (const CHalfEdge* edge : cycle) {
    for (double i = 1; i <= kSamplesPerEdge; ++i) {
      polygon.push_back(frame.toPlane(pointAlong(loopEdgeOf(*edge, grid), i / kSamplesPerEdge)));
    }
  }
  for (const CHalfEdge* edge : cycle) {
    for (CHalfEdge* spoke : edge->target->outgoing) {
      if (cycle.contains(spoke) || cycle.contains(spoke->twin)) continue;
      if (dot(Vec3d(spoke->target->point->normal), meanNormal) <= 0) continue;
      // Tested 5% along the spoke, because the node itself lies on the polygon's border and the
      // far end may be outside again.
      if (!isInside(polygon, frame.toPlane(pointAlong(loopEdgeOf(*spoke, grid), 0.05)))) continue;
      logfile::diagnostics() << "bBadLoop, because of Interior\n";
      return CycleOrientation::BadLoop;
    }
  }
  // The sum is twice the signed area, the same from whichever point it is taken; an area of 0
  // counts as clockwise.
  return sumOverSides(polygon, {}, crossOf) > 0 ? CycleOrientation::CounterClockwise
                                                : CycleOrientation::Clockwise;
}

}  // namespace Qsn
