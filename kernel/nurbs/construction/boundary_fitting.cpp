/*
 * Replaces the control points of one side of a surface and then corrects the row next to it, so
 * that position comes first and tangency second. makeG1 pulls the side out as a curve, refines
 * that towards the target, brings the surface to the same knots and writes the curve back;
 * placeBoundaryOnCurve keeps the knots and only redistributes the points. Both write through
 * setBoundaryFromCurve, which needs equal counts. The tangent steps read the finished side points,
 * so they must run after it.
 */
#include "kernel/nurbs/construction/boundary_fitting.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/approximation/curve_towards_curve.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/spline/sampling.h"

using iTorv::NurbsSurf;

namespace {

// The control points of a side and of its adjacent row, as (i, j) by position along the side.
struct SideRows {
  bool alongU = true;
  int count = 0;
  int boundary = 0;  // j for a row along u, i for a column
  int adjacent = 0;

  std::pair<int, int> onSide(int k) const {
    return alongU ? std::pair{k, boundary} : std::pair{boundary, k};
  }
  std::pair<int, int> inside(int k) const {
    return alongU ? std::pair{k, adjacent} : std::pair{adjacent, k};
  }
};

// Maps a side to net indices. In a net of 4 by 3 control points uvNorth gives count 4, boundary 2
// and adjacent 1, while uvWest gives count 3, boundary 0 and adjacent 1.
std::optional<SideRows> rowsOf(const NurbsSurf& surface, BoundaryPosition side) {
  if (!isSide(side)) return std::nullopt;
  SideRows rows;
  rows.alongU = side == uvSouth || side == uvNorth;
  rows.count = rows.alongU ? surface.getNumCtrlPtsU() : surface.getNumCtrlPtsV();
  const int lines = rows.alongU ? surface.getNumCtrlPtsV() : surface.getNumCtrlPtsU();
  rows.boundary = isAtEnd(side) ? lines - 1 : 0;
  rows.adjacent = isAtEnd(side) ? lines - 2 : 1;
  return rows;
}

Vector unit(Vector v) {
  // The lower bound avoids a division by zero: a zero vector stays zero instead of turning into
  // NaN.
  v.divideBy(std::max(v.norm(), 2.2e-16));
  return v;
}

// Makes the direction along the side at least cubic.
void raiseDegreeAlong(NurbsSurf& surface, BoundaryPosition side) {
  const bool alongU = side == uvSouth || side == uvNorth;
  // Acts only where the side has two control points, thus degree 1. Two elevations give degree 3
  // and four control points, which leaves two inner ones that a fit can move while the ends stay.
  if (surface.knotsOf(alongU ? kDirU : kDirV).lastIndex() != 1) return;
  if (!alongU) surface.swapUV();
  iTorv::elevateDegree(surface, kDirU);
  iTorv::elevateDegree(surface, kDirU);
  if (!alongU) surface.swapUV();
}

void snapEnds(NurbsSurf& curve, const CParametricGeometry& target, bool both) {
  const Interval range = target.getRange(kDirU);
  const Vector starts[2] = {curve.getStartPoint(), curve.getEndPoint()};
  const Vector ends[2] = {target.pointAt(range.start), target.pointAt(range.end)};
  int best = 0;
  double nearest = std::numeric_limits<double>::max();
  // k numbers the pairs of ends: k / 2 picks the curve's end and k % 2 the target's. If k = 2 is
  // nearest, the curve's last control point goes to the target's start, and with both set its
  // first goes to the target's end. On a tie the earlier pair wins.
  for (int k = 0; k < 4; ++k) {
    const double d = distanceBetween(starts[k / 2], ends[k % 2]);
    if (d < nearest) {
      nearest = d;
      best = k;
    }
  }
  const int ownEnd = best / 2 == 0 ? 0 : curve.getNumCtrlPtsU() - 1;
  const bool atTargetStart = best % 2 == 0;
  curve.setCtrlPt(ownEnd, 0, ends[atTargetStart ? 0 : 1]);
  if (both) curve.setCtrlPt(ownEnd == 0 ? -1 : 0, 0, ends[atTargetStart ? 1 : 0]);
}

// The strip of rulings from the side inward, in the tangent planes of the target's surface.
void turnIntoTangentPlanes(NurbsSurf& surface, BoundaryPosition side, const NurbsSurf& boundary,
                           const CParametricGeometry& target) {
  const Vector params = boundary.uKnots().getBasisMaxima();
  const CIsoParametricCurve iso(surface, side);
  const double start = closestCurveParam(target, iso.getStartPoint(), 1.0);
  double s = start;
  OwnedNurbsList rulings;
  std::vector<const NurbsSurf*> views;
  for (const double t : params) {
    const Vector p = iso.pointAt(t);
    const Vector d = iso.getCrossDirection(t, false);
    // s carries the result of one projection into the next as its starting value, so the
    // parameters have to be visited in order along the side. The normal is then taken at the
    // projected point.
    projectPointOnCurve(target, p, s);
    const Vector n = target.getNormal(s, 0);
    // Removes the part of the cross direction along the normal, which takes n to have unit length.
    // What remains lies in the target's tangent plane.
    const Vector l = unit(d - dot(d, n) * n);
    auto ruling = std::make_unique<NurbsSurf>(knots(1, 1, 0, 1));
    ruling->setCtrlPt(0, 0, p);
    ruling->setCtrlPt(1, 0, p - l);
    // views holds plain pointers to the curves that rulings owns. Moving the unique_ptr does not
    // move the curve, but rulings must live until the strip is interpolated.
    views.push_back(ruling.get());
    rulings.push_back(std::move(ruling));
  }
  // The boundary's own knots give the strip one ruling of control points for each control point of
  // the side, as alignCrossTangentsToStrip demands.
  const auto strip = interpolateCurvesSparse(views, params, boundary.uKnots());
  if (!strip) return;
  logfile::dumpGeometry("makeg1log.out", strip.get());
  iTorv::alignCrossTangentsToStrip(surface, side, *strip);

  ValueStatistics distances;
  ValueStatistics angles;
  // From here on the result is only measured and logged. s goes back to the start because the loop
  // above left it at the far end.
  s = start;
  for (const double t : refineVector(params, 1)) {
    distances.add(projectPointOnCurve(target, iso.pointAt(t), s));
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    const double cosine =
        std::clamp(cosAngle(iso.getNormal(t, 0), target.getNormal(s, 0)), -1.0, 1.0);
    angles.add(std::acos(cosine) * 180 / std::numbers::pi);
  }
  logfile::diagnostics() << " dStat = " << distances << "\n aStat = " << angles << '\n';
}

}  // namespace

bool setBoundaryFromCurve(NurbsSurf& surface, BoundaryPosition side, const NurbsSurf& curve,
                          bool moveAdjacent) {
  const auto rows = rowsOf(surface, side);
  if (!rows || curve.getNumCtrlPtsU() != rows->count) return false;
  for (int k = 0; k < rows->count; ++k) {
    const auto [i, j] = rows->onSide(k);
    // The shift must be taken before the side point is overwritten. If that point goes from (0, 0,
    // 0) to (0, 0, 1), an adjacent point at (1, 0, 0) follows to (1, 0, 1).
    const Vector shift = curve.getCtrlPt(k) - surface.getCtrlPt(i, j);
    surface.setHomCtrlPt(i, j, curve.ctrlPt(k));
    if (!moveAdjacent) continue;
    const auto [ai, aj] = rows->inside(k);
    surface.setCtrlPt(ai, aj, surface.getCtrlPt(ai, aj) + shift);
  }
  return true;
}

namespace iTorv {

bool alignCrossTangentsToStrip(NurbsSurf& surface, BoundaryPosition side, const NurbsSurf& strip) {
  const auto rows = rowsOf(surface, side);
  if (!rows || strip.getNumCtrlPtsV() != rows->count) return false;
  for (int k = 0; k < rows->count; ++k) {
    const auto [i, j] = rows->onSide(k);
    const auto [ai, aj] = rows->inside(k);
    const Vector b = surface.getCtrlPt(i, j);
    const Vector e = unit(strip.getCtrlPt(1, k) - b);
    // Projects onto the line through b, so the sign of e does not matter. With b at the origin and
    // e = (1, 0, 0), the point (2, 0, 1) becomes (2, 0, 0).
    surface.setCtrlPt(ai, aj, b + dot(surface.getCtrlPt(ai, aj) - b, e) * e);
  }
  return true;
}

bool alignCrossTangentsToNormals(NurbsSurf& surface, BoundaryPosition side,
                                 const CDataPointList& points) {
  const auto rows = rowsOf(surface, side);
  if (!rows || points.count() != rows->count) return false;
  for (int k = 0; k < rows->count; ++k) {
    const auto [i, j] = rows->onSide(k);
    const auto [ai, aj] = rows->inside(k);
    const Vector& n = points[k].Normal;
    const Vector a = surface.getCtrlPt(ai, aj);
    // Only the distance from the plane is removed, so any slant along the side survives, unlike
    // with a strip. This needs a unit normal: with the side point at the origin and n = (0, 0, 1),
    // (2, 1, 3) becomes (2, 1, 0).
    surface.setCtrlPt(ai, aj, a - dot(a - surface.getCtrlPt(i, j), n) * n);
  }
  return true;
}

bool makeG1(NurbsSurf& surface, BoundaryPosition side, const CParametricGeometry& target, bool g1,
            bool snapBoth, bool snapNearest, bool adaptive, double tolerance) {
  if (!isSide(side)) return false;
  raiseDegreeAlong(surface, side);
  auto boundary = getBoundaryIsoCurve(surface, side);
  if (!boundary) return false;
  if (snapBoth || snapNearest) snapEnds(*boundary, target, snapBoth);
  MK::List<double> inserted;
  const bool fitted = refineCurveTowards(*boundary, target, tolerance, &inserted, adaptive, false);
  // Without adaptive, a curve that missed the tolerance is still used as the best available.
  if (!fitted && adaptive) return false;
  const int dir = side == uvSouth || side == uvNorth ? kDirU : kDirV;
  // The surface needs each knot that the refinement added to the curve; otherwise the counts
  // differ and setBoundaryFromCurve refuses the curve.
  for (const double x : inserted) insertKnotAt(surface, x, 1, dir);
  setBoundaryFromCurve(surface, side, *boundary, false);
  if (g1) turnIntoTangentPlanes(surface, side, *boundary, target);
  return true;
}

bool placeBoundaryOnCurve(NurbsSurf& surface, BoundaryPosition side,
                          const CParametricGeometry& target) {
  const auto rows = rowsOf(surface, side);
  if (!rows) return false;
  const auto polygon = rows->alongU ? ctrlPolygonCurve(surface, rows->boundary, kAlongU)
                                    : ctrlPolygonCurve(surface, rows->boundary, kAlongV);
  if (!polygon) return false;
  const CArcLengthParametrisation table(target, -1);
  const Vector p0 = polygon->getStartPoint();
  const Vector p1 = polygon->getEndPoint();
  const Vector q0 = target.getStartPoint();
  const Vector q1 = target.getEndPoint();
  // Compares both ways of pairing the ends by their summed distances; on a tie the target's own
  // direction is kept.
  const bool reversed = distanceBetween(p1, q1) + distanceBetween(p0, q0) >
                        distanceBetween(p1, q0) + distanceBetween(p0, q1);
  const Vector legs = segmentLengthsU(*polygon);
  double total = 0;
  for (const double leg : legs) total += leg;
  CDataPointList points;
  double along = 0;
  for (int k = 0; k < polygon->getNumCtrlPtsU(); ++k) {
    // Share of the polygon's length up to point k. Legs of 1 and 3 give 0, 0.25 and 1, or 1, 0.75
    // and 0 when reversed. A polygon without length gives 0 throughout, which avoids dividing by
    // zero.
    const double f = total > 0 ? along / total : 0;
    const double c = table.getParameter(reversed ? 1 - f : f);
    CDataPoint point(target.pointAt(c));
    if (target.hasSurface()) point.Normal = target.computeNormal(c, 0);
    polygon->setCtrlPt(k, 0, point.Point);
    points.append(point);
    // There is one leg fewer than there are points, so the last point adds none.
    if (k < legs.size()) along += legs[k];
  }
  const bool written = setBoundaryFromCurve(surface, side, *polygon, false);
  if (target.hasSurface()) alignCrossTangentsToNormals(surface, side, points);
  return written;
}

}  // namespace iTorv
