/*
 * Fits a curve with few control points whose number follows from how much the input turns. The
 * summed turning picks a segment count, and the segment count fixes the knots. Control points
 * start on the input at stations of about equal arc length, with constraints that hold the ends
 * and let the inner ones move only across the curve. Samples are projected onto this start curve
 * before the solver runs, since the fit needs parameters for them.
 */
#include "kernel/nurbs/approximation/segment_approximation.h"

#include <numeric>

#include "kernel/base/numeric.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

using iTorv::NurbsSurf;

namespace {

// Where the control points sit: at equal arc length, with one more beside each end.
MK::List<double> stationsOf(const CParametricGeometry& curve, int segments) {
  // Two segments on a curve of even speed over [0, 1] give 0, 0.5 and 1, and with the added ones
  // 0, 0.25, 0.5, 0.75 and 1. That makes `segments` + 3 stations, one for each control point.
  MK::List<double> t = arcLengthSamples(curve, segments);
  t.InsertAfter(std::midpoint(t[0], t[1]), 0);
  t.InsertAfter(std::midpoint(t.end()[-2], t.back()), t.count() - 2);
  return t;
}

// A least-squares solve at the points' present parameters, then Gauss-Newton steps in which the
// parameters follow.
bool fitToPoints(NurbsSurf& curve, const CDataPointSubset& points) {
  iTorv::ConstrainedFit fit(curve);
  if (!fit.prepareConstrainedFit()) return false;
  iTorv::FitSolverOptions options;
  options.maxIterations = 1;
  options.sparse = false;
  options.normalWeight = 1;
  iTorv::solveConstrainedNurbsFit(fit, points, options);
  // The second solve goes on from the curve the first one left, which gives the iteration a
  // reasonable start.
  options.maxIterations = 5;
  options.sparse = true;
  options.correction = 1;
  iTorv::solveConstrainedNurbsFit(fit, points, options);
  return curve.isComplete();
}

}  // namespace

// Angles are summed without sign, so an S that bends 30° one way and 30° back counts as 60. A turn
// between two neighbouring parameters counts at most 180°, so too few intervals can hide some of
// it.
double totalTurningAngle(const CParametricGeometry& curve, int intervals) {
  const MK::List<double> t = arcLengthParams(curve, intervals);
  double radians = 0;
  for (int i = 1; i < t.count(); ++i) {
    radians += std::acos(cosAngle(curve.getTangent(t[i - 1]), curve.getTangent(t[i])));
  }
  return radians / degToRad(1);
}

int segmentCountForTurning(double degrees) {
  if (degrees <= 5) return 1;
  constexpr std::pair<double, int> kCountBelow[] = {{20, 2},  {35, 3},  {60, 4},
                                                    {100, 5}, {150, 6}, {220, 8}};
  // The limits are exclusive and ascending, so the first match is the right one: 90° gives 5, and
  // exactly 20° already gives 3.
  for (const auto& [limit, count] : kCountBelow) {
    if (degrees < limit) return count;
  }
  return 9;
}

std::unique_ptr<NurbsSurf> approximateWithTangents(const CParametricGeometry& curve, int segments,
                                                   bool fullDegree) {
  if (segments <= 0) return nullptr;
  const int last = segments + 2;
  // A curve with `last` + 1 control points has at most degree `last`. One segment gives four
  // control points and a cubic; three segments give six and degree 4 unless `fullDegree` is set.
  const int degree = std::min(last, fullDegree ? knots::kMaxDegree : 4);
  auto fitted = std::make_unique<NurbsSurf>(knots(last, degree, 0, 1));
  if (!fitted->isComplete()) return nullptr;

  CDataPointList samples;
  const MK::List<double> stations = stationsOf(curve, segments);
  for (int i = 0; i <= last; ++i) {
    const Vector point = curve.pointAt(stations[i]);
    // The plane's normal is the tangent at the station. An inner control point can thus leave the
    // curve sideways but not slide along it, which keeps the control points spread out in order.
    const auto mode =
        i == 0 || i == last ? CIJSingleConstraint::fixed : CIJSingleConstraint::inPlane;
    fitted->setCtrlPt(i, 0, point);
    fitted->addConstraint(std::make_unique<CIJSingleConstraint>(
        *fitted, i, 0, point, curve.getTangent(stations[i]).normalized(), mode));
    samples.emplace_back(point);
  }
  for (const double t : uniformParams(curve, 5 * last)) samples.emplace_back(curve.pointAt(t));

  CDataPointSubset points(samples);
  // Rough start parameters come first and the projection refines them; the first solve takes the
  // parameters as they are.
  assignStartParams(*fitted, points, last, 1, false);
  projectPoints(*fitted, points, 10);
  return fitToPoints(*fitted, points) ? std::move(fitted) : nullptr;
}

std::unique_ptr<NurbsSurf> approximateBySegments(const CParametricGeometry& curve, int maxSegments,
                                                 bool fullDegree) {
  // A turning of 90° asks for 5 + 1 segments; with `maxSegments` 4 it gets 4, hence seven control
  // points.
  const int wanted = segmentCountForTurning(totalTurningAngle(curve, 3 * maxSegments)) + 1;
  return approximateWithTangents(curve, std::min(maxSegments, wanted), fullDegree);
}

std::array<std::unique_ptr<NurbsSurf>, 2> approximatePairBySegments(const CParametricGeometry& a,
                                                                    const CParametricGeometry& b,
                                                                    int maxSegments,
                                                                    bool fullDegree) {
  const double degrees =
      std::midpoint(totalTurningAngle(a, 3 * maxSegments), totalTurningAngle(b, 3 * maxSegments));
  // One count from the mean turning gives both curves the same knots. Turnings of 200° and 180°
  // average 190°, which means 8, then 7.4, rounded up to 8 segments. Either curve can still be
  // null by itself.
  const int wanted = static_cast<int>(std::ceil(0.8 * segmentCountForTurning(degrees) + 1));
  const int segments = std::min(maxSegments, wanted);
  return {approximateWithTangents(a, segments, fullDegree),
          approximateWithTangents(b, segments, fullDegree)};
}
