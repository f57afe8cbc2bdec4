/*
 * Lays curves through points, by exact interpolation, by a fit that also follows end normals, or
 * as a plain polyline. The main path merges repeated points into sites, gives these parameters,
 * averages the parameters into knots and solves for the control points; refining repeats the solve
 * with parameters projected from a base curve. The exact solves share one step, which measures how
 * far a start curve misses the points and shifts its control points to suit. Parameters travel in
 * `uv[0]` of the points, which some functions read and others overwrite for the caller.
 */
#include "kernel/nurbs/construction/interpolation.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/collocation.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/polylines.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kSamePoint = 1e-7;

std::vector<double> paramsOf(const CDataPointSubset& points) {
  std::vector<double> params;
  for (const CDataPoint& point : points.points()) params.push_back(point.uv[0]);
  return params;
}

std::vector<Point3d> positionsOf(const auto& points) {
  std::vector<Point3d> positions;
  for (const CDataPoint& point : points) positions.push_back(point.Point.toVertex());
  return positions;
}

NurbsSurf withCtrlPts(const knots& along, std::span<const Point3d> positions) {
  NurbsSurf curve(along);
  for (int i = 0; i < std::ssize(positions); ++i)
    curve.ctrlPt(i) = iTorv::homogeneous(positions[i]);
  return curve;
}

// Moves the control points as little as it takes to pass through the points.
std::unique_ptr<NurbsSurf> pulledThrough(NurbsSurf curve, std::span<const Point3d> positions,
                                         std::span<const double> params) {
  // A curve is linear in its control points, so shifts that interpolate the misses correct the
  // curve by exactly those amounts: where it passes at 4 instead of 5, the shifts must blend to 1.
  // This counts on weights of 1, since the shifts are added to homogeneous coordinates.
  std::array<Vector, 3> misses;
  for (int i = 0; i < std::ssize(positions); ++i) {
    const Vec3d miss = positions[i] - curve.evalPoint(params[i]).toVertex();
    for (int c = 0; c < 3; ++c) misses[c].append(miss[c]);
  }
  const auto moves = solveCollocation(collocationMatrix(curve.uKnots(), params), misses);
  if (!moves) return nullptr;
  for (int i = 0; i < curve.getNumCtrlPtsU(); ++i) {
    for (int c = 0; c < 3; ++c) curve.ctrlPt(i)[c] += (*moves)[c][i];
  }
  return std::make_unique<NurbsSurf>(std::move(curve));
}

std::unique_ptr<NurbsSurf> polylineThrough(std::vector<Point3d> corners, bool cyclic) {
  // The closing segment comes from the cyclic curve itself, so a repeated first corner would add a
  // segment of no length.
  if (cyclic && corners.size() > 2 && distanceBetween(corners[0], corners.back()) < kSamePoint) {
    corners.pop_back();
  }
  auto curve = makeNurbsPolyline(corners, cyclic);
  // `startCurveAlong` samples the polyline over [0, 1] and depends on this range.
  if (curve) curve->rescale(kDirU, 0, 1);
  return curve;
}

// The points of `interpolPoints`, without the repeated ones.
struct Sites {
  CDataPointList points;
  // Points A, A, B give 0, 0, 1, which lets repeated points receive the parameter of their site.
  std::vector<int> siteOfPoint;
  double period = 0;  // of the parameters; 0 for an open curve

  int count() const { return points.count(); }
  // Goes on round a cyclic curve.
  double param(int i) const {
    // With 4 sites and a period of 1, index -1 gives the last site's parameter less 1, and index 4
    // the first site's plus 1.
    return points[wrapIndex(i, count())].uv[0] + floorDiv(i, count()) * period;
  }
};

Sites sitesOf(const CDataPointSubset& points, ParametrisationKind kind, bool cyclic,
              bool dropRepeated) {
  Sites sites;
  // With given parameters, points at the same place but at different parameters stay separate
  // sites.
  const auto repeats = [&](const CDataPoint& a, const CDataPoint& b) {
    return distanceBetween(a.Point, b.Point) < kSamePoint &&
           (kind != kGivenParams || std::abs(a.uv[0] - b.uv[0]) < knots::kTolerance);
  };
  for (const CDataPoint& point : points.points()) {
    // Only the last site is compared, so a place that the points come back to later is kept.
    if (sites.points.empty() || !dropRepeated || !repeats(sites.points.back(), point)) {
      sites.points.emplace_back(point.Point, point.uv);
    }
    sites.siteOfPoint.push_back(sites.count() - 1);
  }
  if (kind == kGivenParams) return sites;

  // The first point is added again for a moment, so that the closing segment gets its part of the
  // parameter range. The corners of a square get 0, 0.25, 0.5 and 0.75 by chord length, and the
  // extra point at 1 is then dropped and leaves its parameter as the period.
  if (cyclic && !repeats(sites.points.back(), sites.points.front())) {
    sites.points.Add(sites.points.front());
  }
  fitCurveToPoints(CDataPointSubset(sites.points), 1.0, kind);
  if (cyclic && sites.count() > 1) {
    sites.points.pop_back();
    sites.period = 1;
  }
  return sites;
}

void reportEmergency(const CDataPointSubset& points) {
  const int count = points.count();
  // Up to five points from either end are written, the last ones backwards. Of seven points, 2 to
  // 4 appear twice.
  const int shown = std::min(count, 5);
  auto out = logfile::diagnostics();
  out << "emergency case in Interpolation of " << count << " points encountered.\n";
  for (int i = 0; i < shown; ++i) out << "mp=" << points[i].Point << '\n';
  for (int i = 1; i <= shown; ++i) out << "mp=" << points[count - i].Point << '\n';
  logfile::dumpGeometry("ipolfail.out", polylineCurve(points, false).get());
}

double polygonLength(const NurbsSurf& curve) {
  double length = 0;
  // On a cyclic curve, index -1 is the last control point, so the sum starts with the closing
  // segment.
  for (int i = curve.uKnots().isCyclic() ? 0 : 1; i < curve.getNumCtrlPtsU(); ++i) {
    length += distanceBetween(curve.getCtrlPt(i - 1), curve.getCtrlPt(i));
  }
  return length;
}

// At a tight turn the feet crowd together or pass each other, and the curve through them loops.
void refineOnBaseCurve(Sites& sites, std::unique_ptr<NurbsSurf>& curve) {
  constexpr double kMaxLengthening = 1.25;
  const NurbsSurf base = withCtrlPts(curve->uKnots(), positionsOf(sites.points));
  logfile::dumpGeometry("basecurve.out", &base);
  // The work is done on a copy. Sites and curve are replaced together at the end or not at all, so
  // that the parameters handed back belong to the curve returned.
  Sites moved = sites;
  const CDataPointSubset feet(moved.points);
  for (CDataPoint& foot : moved.points) foot.uv[0] = base.uKnots().wrapParam(foot.uv[0]);
  projectPoints(base, feet, 30);
  for (int i = 0; sites.period > 0 && i < sites.count(); ++i) {
    double& u = feet[i].uv[0];
    // Moves the foot to the turn nearest its old parameter: with a period of 1, a foot at 0.97 for
    // a site at 0.02 becomes -0.03. Without this, the order test below would fail at the seam.
    u = sites.param(i) + std::remainder(u - sites.param(i), sites.period);
  }
  // On a cyclic curve the first site is also compared with the last one, a period earlier.
  for (int i = sites.period > 0 ? 0 : 1; i < sites.count(); ++i) {
    if (!(moved.param(i) - moved.param(i - 1) > knots::kTolerance)) return;
  }
  auto refined = interpolatePoints(base.uKnots(), feet);
  // A much longer control polygon is taken as the sign of a loop: 13 against 10 is rejected, 12 is
  // accepted.
  if (!refined || polygonLength(*refined) > kMaxLengthening * polygonLength(*curve)) return;
  curve = std::move(refined);
  sites = std::move(moved);
}

// The points' polyline, sampled as the control points of a curve with their parameters as knots.
std::optional<NurbsSurf> startCurveAlong(const CDataPointSubset& points, int degree) {
  const knots along = knots::clamped(paramsOf(points), degree);
  if (!along.healthy()) return std::nullopt;
  const auto polyline = polylineCurve(points, false);
  NurbsSurf curve(along);
  for (int i = 0, last = along.lastIndex(); i <= last; ++i) {
    // The samples are even in the polyline's parameter: five control points lie at 0, 0.25, 0.5,
    // 0.75 and 1.
    curve.setCtrlPt(i, 0, polyline->evalPoint(static_cast<double>(i) / last));
  }
  return curve;
}

}  // namespace

std::unique_ptr<NurbsSurf> interpolPoints(const CDataPointSubset& points, ParametrisationKind kind,
                                          int degree, bool refine, bool cyclic) {
  // Given parameters do not tell the period that a cyclic curve needs.
  if (points.count() < 2 || (cyclic && kind == kGivenParams)) return nullptr;
  Sites sites = sitesOf(points, kind, cyclic, degree > 1);
  // Three sites allow at most degree 2. A single site still gets degree 1 here, and the knots
  // decide whether a curve is possible.
  const int p = std::max(1, std::min(degree, sites.count() - 1));
  const knots along = averagedKnots(paramsOf(CDataPointSubset(sites.points)), p, sites.period);
  if (along.degree() == 0) {
    reportEmergency(points);
    return nullptr;
  }

  // At degree 1 the sites are the control points already, and no system has to be solved.
  auto curve = p == 1 ? std::make_unique<NurbsSurf>(withCtrlPts(along, positionsOf(sites.points)))
                      : interpolatePoints(along, CDataPointSubset(sites.points));
  if (!curve) return nullptr;
  if (refine && p > 1) refineOnBaseCurve(sites, curve);
  // The caller's points are written only after success. Refining keeps the knots, so `along` still
  // fits the curve.
  for (int i = 0; i < points.count(); ++i) {
    points[i].uv = Vector(along.wrapParam(sites.param(sites.siteOfPoint[i])), 0);
    points[i].dist2 = 0;
  }
  return curve;
}

std::unique_ptr<NurbsSurf> fitNurbsThroughAllPoints(CDataPointList& points,
                                                    ParametrisationKind kind, int degree,
                                                    bool refine, bool cyclic) {
  return interpolPoints(CDataPointSubset(points), kind, degree, refine, cyclic);
}

std::unique_ptr<NurbsSurf> interpolatePoints(const knots& along, const CDataPointSubset& points) {
  // The points serve as the first control points, so their numbers must agree.
  if (along.degree() == 0 || along.getNumCtrlPts() != points.count()) return nullptr;
  const std::vector<Point3d> positions = positionsOf(points.points());
  return pulledThrough(withCtrlPts(along, positions), positions, paramsOf(points));
}

std::unique_ptr<NurbsSurf> interpolatePointsChordLength(const knots& along,
                                                        const CDataPointSubset& points, int mode) {
  // Mode 1 overwrites the points' parameters by chord length up to the end of the knots; otherwise
  // they are used as they are.
  if (mode == 1) fitCurveToPoints(points, along.end(), kChordLengthParams);
  return interpolatePoints(along, points);
}

std::unique_ptr<NurbsSurf> interpolateCurveThroughPoints(const CDataPointSubset& points,
                                                         int degree) {
  const int last = points.count() - 1;
  if (last < 1) return nullptr;
  // Only the normals at the two ends count. Those between are removed from the caller's points,
  // which also have their parameters marked as fixed.
  for (int i = 1; i < last; ++i) {
    if (points[i].Normal.size() != 3) continue;
    points[i].Normal.clear();
    points[i].uvMode = CDataPoint::kUvFixed;
  }
  // A normal at just one end is ignored, and the curve is then led through the positions alone.
  if (points[0].Normal.size() == 3 && points[last].Normal.size() == 3) {
    return interpolateCurveWithEndNormals(points, degree);
  }
  auto start = startCurveAlong(points, degree);
  if (!start) return nullptr;
  return pulledThrough(std::move(*start), positionsOf(points.points()), paramsOf(points));
}

std::unique_ptr<NurbsSurf> interpolateCurveWithEndNormals(const CDataPointSubset& points,
                                                          int degree) {
  const int last = points.count() - 1;
  if (last < 1) return nullptr;
  // This also frees points that `interpolateCurveThroughPoints` has just marked as fixed.
  for (CDataPoint& point : points.points()) point.uvMode = CDataPoint::kUvFree;
  auto curve = startCurveAlong(points, degree);
  if (!curve) return nullptr;

  // With only two points both shares lie on one segment: 0.3 from either end gives 0.3 and 0.7, in
  // order, while 0.6 would give 0.6 and 0.4 and make the polygon double back.
  const double share = last == 1 ? 0.3 : 0.6;
  if (curve->getNumCtrlPtsU() > 2) {
    curve->setCtrlPt(1, 0, Vector::interpolate(points[0].Point, points[1].Point, share));
    curve->setCtrlPt(-2, 0, Vector::interpolate(points[last].Point, points[last - 1].Point, share));
  }
  // The fit balances distances against normals, so the ends are fixed before it starts.
  iTorv::addFixedConstraint(*curve, 0, 0);
  iTorv::addFixedConstraint(*curve, -1, 0);
  projectPoints(*curve, points, 10);
  // The normals pull the tangents across them.
  iTorv::FitSolverOptions options;
  options.maxIterations = 5;
  options.normalWeight = 10;
  iTorv::solveConstrainedNurbsFit(*curve, points, options);
  return std::make_unique<NurbsSurf>(std::move(*curve));
}

std::unique_ptr<NurbsSurf> polylineCurve(const CDataPointSubset& points, bool cyclic) {
  return polylineThrough(positionsOf(points.points()), cyclic);
}

std::unique_ptr<NurbsSurf> polylineCurve(const CDataPointList& points, bool cyclic) {
  return polylineThrough(positionsOf(points), cyclic);
}

int removeSharpCorners(CDataPointList& points, double maxAngle) {
  const int before = points.count();
  for (int i = 1; i + 1 < points.count();) {
    const Vector& corner = points[i].Point;
    // The angle, in radians, is that between the incoming and outgoing segments: 0 on a straight
    // run, π where the path doubles back. From x = 0 to 10 and back to 1, the point at 10 goes for
    // a limit below π.
    if (std::acos(cosAngle(corner - points[i - 1].Point, points[i + 1].Point - corner)) >
        maxAngle) {
      points.RemoveAt(i);
      // The point before has a new neighbour now, so its angle is tested again. The first and last
      // points are never removed.
      i = std::max(i - 1, 1);
    } else {
      ++i;
    }
  }
  return before - points.count();
}
