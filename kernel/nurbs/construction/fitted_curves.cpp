/*
 * Builds curves from points, from a control polygon or as the shadow of another curve. The main
 * fit thins the points to a control net, holds the ends of an open curve, gives the points
 * parameters and, if asked, solves twice for a better net. The refit sends a curve's control
 * points through that fit, while the projection maps the control points of a copy and needs no fit
 * of its own.
 */
#include "kernel/nurbs/construction/fitted_curves.h"

#include <numbers>

#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/points/thinning.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/transform.h"

using iTorv::NurbsSurf;

namespace {

// Returns positions in `points`, starting with 0 and at least two in number, so that the caller
// can always build a curve of degree 1. If thinning leaves nothing, the result is 0 and the last
// position.
std::vector<int> keptIndices(const CDataPointList& points, bool cyclic, double tolerance) {
  std::vector<Point3d> positions;
  for (const CDataPoint& point : points) positions.push_back(point.Point.toVertex());
  std::vector<int> kept = thinPolyline(positions, 25 * tolerance, false, true);
  if (kept.empty()) kept.push_back(points.count() - 1);
  kept.insert(kept.begin(), 0);
  const bool repeatsFirst = distanceBetween(positions.front(), positions.back()) < kClosedGap;
  // A cyclic curve closes by itself, so a last point that repeats the first would double a control
  // point.
  if (cyclic && repeatsFirst && kept.size() > 2) kept.pop_back();
  return kept;
}

void holdEnd(NurbsSurf& curve, BoundaryPosition end, const Vector& tangent) {
  auto held = std::make_unique<CBoundaryConstraint>(end, ContinuityKind::C0Fix);
  // From four control points on, the two ends have different inner neighbours. With three they
  // would share one, and the second end would undo the first.
  if (curve.getNumCtrlPtsU() >= 4 && tangent.size() == 3 && tangent.norm() > 1e-6) {
    const int inner = isAtEnd(end) ? -2 : 1;
    const Ray3D line(curve.getCtrlPt(isAtEnd(end) ? -1 : 0), tangent);
    // The neighbour moves to its foot on the tangent line: with the end at the origin and the unit
    // tangent (1, 0, 0), a neighbour at (2, 1, 0) goes to (2, 0, 0).
    const Vector moved = line.pointAt(dot(curve.getCtrlPt(inner) - line.origin, line.direction));
    curve.setCtrlPt(inner, 0, moved);
    *held = CBoundaryConstraint(end, ContinuityKind::epsG1Fix, moved, line.direction);
  }
  curve.addConstraint(std::move(held));
}

// Kept points take their abscissa and those between are spread evenly by index. If points 0 and 4
// are kept at 0 and 0.5, points 1 to 3 get 0.125, 0.25 and 0.375.
void spreadParams(CDataPointList& points, std::span<const int> kept, const Vector& abscissae) {
  for (int i = 1; i < std::ssize(kept); ++i) {
    const double steps = std::max(1, kept[i] - kept[i - 1]);
    for (int j = kept[i - 1]; j <= kept[i]; ++j) {
      points[j].uv =
          Vector(std::lerp(abscissae[i - 1], abscissae[i], (j - kept[i - 1]) / steps), 0);
    }
  }
}

}  // namespace

std::unique_ptr<NurbsSurf> fitCurveWithBoundaryConstraints(CDataPointList& points, bool cyclic,
                                                           double tolerance, int degree,
                                                           bool refine) {
  if (points.count() < 2) return nullptr;
  const std::vector<int> kept = keptIndices(points, cyclic, tolerance);
  const int last = static_cast<int>(kept.size()) - 1;
  // The degree cannot exceed the last control point index: three kept points give at most degree
  // 2.
  auto curve = std::make_unique<NurbsSurf>(knots(last, std::clamp(degree, 1, last), 0, 1,
                                                 cyclic ? knots::CyclicEnd : knots::ClampedEnd));
  if (!curve->isComplete()) return nullptr;
  for (int i = 0; i <= last; ++i) curve->setCtrlPt(i, 0, points[kept[i]].Point);
  if (!cyclic) {
    holdEnd(*curve, uvWest, points.front().Tangent);
    holdEnd(*curve, uvEast, points.back().Tangent);
  }

  CDataPointSubset all(points);
  if (curve->isClosed()) {
    assignStartParams(*curve, all, 5, 1, false);
  } else {
    spreadParams(points, kept, curve->uKnots().getGrevilleAbscissae());
  }
  if (!refine) return curve;
  // The solver starts from the points' parameters, so these are first moved to the feet on the
  // unrefined curve.
  projectPoints(*curve, all, 20);
  iTorv::FitSolverOptions options;
  options.maxIterations = 2;
  options.normalWeight = 1;
  iTorv::ConstrainedFit fit(*curve);
  iTorv::solveConstrainedNurbsFit(fit, all, options);
  // Then with the parameters following, and large moves damped.
  curve->fitOptions.robustFit = true;
  curve->fitOptions.robustScale = 3;
  options.maxIterations = 3;
  options.correction = 1;
  iTorv::solveConstrainedNurbsFit(fit, all, options);
  // These options belong to the curve that is returned, so the damping must not stay switched on.
  curve->fitOptions.robustFit = false;
  return curve;
}

std::unique_ptr<NurbsSurf> refitCurveToControlPolygon(const NurbsSurf* curve, double tolerance,
                                                      int degree) {
  if (!curve) return nullptr;
  CDataPointList points;
  for (int i = 0; i < curve->getNumCtrlPtsU(); ++i) points.emplace_back(curve->getCtrlPt(i));
  return fitCurveWithBoundaryConstraints(points, isClosedU(*curve), tolerance, degree, true);
}

std::unique_ptr<NurbsSurf> projectCurveOntoPlane(const CParametricGeometry* curve,
                                                 const Ray3D& plane, bool untwist) {
  if (!curve) return nullptr;
  // Any other curve is first approximated within 0.005 by a cubic.
  std::unique_ptr<NurbsSurf> approximated;
  const NurbsSurf* spline = asNurbsSurf(curve);
  if (!spline) {
    approximated = lengthCheckedApproximation(curve, 0.005, 3, ApproximationOptions{});
    spline = approximated.get();
  }
  if (!spline) return nullptr;
  auto shadow = copyAsTraversed(*spline);
  // A projection onto a plane is affine, so mapping the control points maps the whole curve.
  mapCtrlPts(*shadow, [&](const Point3d& point) { return plane.projectPoint(point).toVertex(); });
  if (untwist) untwistControlPolygon(*shadow);
  return shadow;
}

bool iTorv::untwistControlPolygon(NurbsSurf& curve) {
  // The leading 0 stands for the first control point, so that `turns[k]` is the angle at control
  // point k.
  std::vector<double> turns{0};
  for (int k = 1; k + 1 < curve.getNumCtrlPtsU(); ++k) {
    const Vector corner = curve.getCtrlPt(k);
    turns.push_back(
        std::acos(cosAngle(corner - curve.getCtrlPt(k - 1), curve.getCtrlPt(k + 1) - corner)));
  }
  bool swapped = false;
  for (int k = 1; k + 1 < std::ssize(turns); ++k) {
    // Turns of 140° and 140° add up to 280° and cause a swap; 130° and 130° do not. An angle that
    // is not a number fails the test too. The loop bounds keep the first and last control points
    // in place.
    if (!(turns[k] + turns[k + 1] > 1.5 * std::numbers::pi)) continue;
    std::swap(curve.ctrlPt(k), curve.ctrlPt(k + 1));
    swapped = true;
    // The angles were measured before the swap, so the one at k + 1 is out of date and must not
    // start another pair.
    ++k;
  }
  return swapped;
}
