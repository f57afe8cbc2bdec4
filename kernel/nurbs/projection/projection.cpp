/*
 * Sets up point projections and hands them to the bounded descent of `DistanceProblem`. What
 * differs between the entry points is mostly the search axes: how far each parameter may go and
 * whether it may cross a seam. Lists of points on a NURBS go to `invertPoints`, while other
 * geometry is projected point by point. Parameters serve as both start and result, so callers must
 * set them beforehand.
 */
#include "kernel/nurbs/projection/projection.h"

#include "kernel/nurbs/projection/point_inversion.h"

namespace {

// Smooth geometry needs about five; a foot on a corner is only closed in on.
constexpr int kMaxIterations = 60;

double project(const CParametricGeometry& curve, const SearchAxis& axis, const Vector& point,
               double& t) {
  // The second axis is left at its default, so only `t` is searched for.
  DistanceProblem::Params x{t, 0};
  const double distance = PointProjection(curve, point, axis).minimize(x, kMaxIterations);
  t = x[0];
  return distance;
}

SearchAxis beyondTrim(const CParametricGeometry& surface, int dir) {
  if (const iTorv::NurbsSurf* nurbs = asNurbsSurf(&surface)) {
    const knots& k = nurbs->knotsOf(dir);
    const bool reversed = dir == kDirU ? surface.isReversedU() : surface.isReversedV();
    // The knots run in the stored direction, whereas the search uses the parameters of the
    // possibly reversed surface, so both ends are mirrored for a reversed direction.
    const auto traversed = [&](double t) { return reversed ? mirrorInRange(t, k.range()) : t; };
    return {Interval(traversed(k.start()), traversed(k.end())), k.isCyclic()};
  }
  const Interval range = surface.getRange(dir);
  // Ten lengths of the range on either side: [0, 2] becomes [-20, 22].
  return {Interval(range.at(-10), range.at(11))};
}

}  // namespace

DerivTable PointProjection::gap(int order, const Params& x) const {
  DerivTable table = m_geometry.evalDerivatives(order, x[0], x[1]);
  // The point is constant, so the derivatives of the gap are those of the geometry.
  table[0][0] -= m_point;
  return table;
}

SearchAxis searchAxisOfCurve(const CParametricGeometry& curve) {
  return {curve.getRange(kDirU), curve.isClosed()};
}

SearchAxis searchAxisOf(const CParametricGeometry& geometry, int dir) {
  const iTorv::NurbsSurf* nurbs = asNurbsSurf(&geometry);
  // A trimmed cyclic direction has real ends, so the search must stop there instead of wrapping.
  return {geometry.getRange(dir),
          nurbs && nurbs->knotsOf(dir).isCyclic() && !nurbs->knotsOf(dir).isTrimmed()};
}

double projectPointOnCurve(const CParametricGeometry& curve, const Vector& point, double& t) {
  return project(curve, searchAxisOfCurve(curve), point, t);
}

double projectPointOnSurface(const CParametricGeometry& surface, const Vector& point, double& u,
                             double& v, bool leastSquares) {
  // Both functions have the same signature, so the choice is made once for both directions.
  const auto axisOf = leastSquares ? beyondTrim : searchAxisOf;
  DistanceProblem::Params x{u, v};
  const PointProjection problem(surface, point, axisOf(surface, kDirU), axisOf(surface, kDirV));
  const double distance = problem.minimize(x, kMaxIterations);
  u = x[0];
  v = x[1];
  return distance;
}

void projectPoints(const CParametricGeometry& geometry, const CDataPointSubset& points,
                   int maxIterations) {
  if (const iTorv::NurbsSurf* nurbs = asNurbsSurf(&geometry)) {
    return invertPoints(*nurbs, points, maxIterations);
  }
  const SearchAxis axis = searchAxisOfCurve(geometry);
  for (CDataPoint& point : points.points()) {
    point.uv.resize(2);
    const double distance =
        geometry.isCurve() ? project(geometry, axis, point.Point, point.uv[0])
                           : projectPointOnSurface(geometry, point.Point, point.uv[0], point.uv[1]);
    point.dist2 = distance * distance;
  }
}
