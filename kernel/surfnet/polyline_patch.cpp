/*
 * Builds a patch from four polylines that surround a face. `coonsPatchFromPolylines` orders the
 * curves into a loop and turns them to run head to tail, drops the inner corners whose direction
 * does not lead into the face, and then turns two sides so that opposite ones run alike.
 * `resampleCompatible` gives each opposite pair the same knots, and `fitCurveToReference` may then
 * adjust a side before the patch is made. The thinning relies on control point j of a curve
 * belonging to grid point j of its side.
 */
#include "kernel/surfnet/polyline_patch.h"

#include <numeric>

#include "kernel/base/log.h"
#include "kernel/nurbs/chains/order_curves.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/construction/coons_patch.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/reparametrisation.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

// Distances between neighbouring control points, so n points give n - 1 legs. For a polyline their
// sum is its length.
std::vector<double> legLengths(const iTorv::NurbsSurf& curve) {
  std::vector<double> legs;
  for (int i = 1; i < curve.getNumCtrlPtsU(); ++i) {
    legs.push_back(distanceBetween(curve.getCtrlPt(i - 1), curve.getCtrlPt(i)));
  }
  return legs;
}

/// The cumulative share of the legs at each inner control point.
void addInnerShares(const std::vector<double>& legs, double total, std::set<double>& params) {
  double sum = 0;
  // The last leg is left out because its share would be 1, which the caller has put in already.
  // Legs 1, 1 and 2 with a total of 4 add 0.25 and 0.5.
  for (std::size_t i = 0; i + 1 < legs.size(); ++i) {
    sum += legs[i];
    // Rounding could carry the sum just past the total, and a share above 1 would become the last
    // entry of the set.
    params.insert(std::min(1.0, sum / total));
  }
}

/// Removes the entries closer than `tolerance` to the one kept before them, but never the first
/// two nor the last.
std::vector<double> mergeClose(const std::set<double>& params, double tolerance) {
  std::vector<double> sorted(params.begin(), params.end());
  if (sorted.size() < 3) return sorted;
  // With a tolerance of 0.025, the entries 0, 0.01, 0.02, 0.5 and 1 become 0, 0.01, 0.5 and 1:
  // 0.01 stays as the second entry, and 0.02 is too close to it.
  std::vector<double> kept(sorted.begin(), sorted.begin() + 2);
  for (std::size_t k = 2; k + 1 < sorted.size(); ++k) {
    if (sorted[k] - kept.back() >= tolerance) kept.push_back(sorted[k]);
  }
  // The last entry goes in without a test, so that the curve still reaches its end, even when its
  // neighbour is closer than the tolerance.
  kept.push_back(sorted.back());
  return kept;
}

std::unique_ptr<iTorv::NurbsSurf> curveThrough(const iTorv::NurbsSurf& source,
                                               const std::vector<double>& params, int degree) {
  const int m = static_cast<int>(params.size()) - 1;
  // m + 1 control points carry at most degree m, so the parameters 0 and 1 alone give a straight
  // line.
  auto curve = std::make_unique<iTorv::NurbsSurf>(knots(m, std::min(m, degree), 0, 1));
  const Interval range = source.getRange(kDirU);
  // The ends are copied rather than evaluated, so the resampled sides meet at the corners just as
  // their sources did.
  curve->setCtrlPt(0, 0, source.getCtrlPt(0));
  curve->setCtrlPt(m, 0, source.getCtrlPt(source.getNumCtrlPtsU() - 1));
  // The sampled points serve as control points, so above degree 1 the curve is drawn towards the
  // inner ones and need not pass through them.
  for (int j = 1; j < m; ++j) curve->setCtrlPt(j, 0, source.pointAt(range.at(params[j])));
  return curve;
}

/// The closed walk of the four sides, each without its last point.
std::vector<const Quellorn::CGridPoint*> boundaryWalk(
    std::span<const MK::List<GridPointPtr>> sides) {
  std::vector<const Quellorn::CGridPoint*> walk;
  for (const MK::List<GridPointPtr>& side : sides) {
    // The corner left out here is the first point of the next side. Four sides of three points
    // give eight points, and the repeated first one closes the walk to eight segments.
    for (int k = 0; k + 1 < side.count(); ++k) walk.push_back(side[k].get());
  }
  if (!walk.empty()) walk.push_back(walk.front());
  return walk;
}

Vector endOf(const iTorv::NurbsSurf& curve, bool reversed, bool atEnd) {
  const Interval range = curve.getRange(kDirU);
  // A reversed link is walked from the end of its range to the start, so its end is at
  // `range.start`.
  return curve.pointAt(atEnd != reversed ? range.end : range.start);
}

/// Whether the chain closes: each curve ends where the next begins.
bool isClosedChain(std::span<iTorv::NurbsSurf* const> curves, const std::vector<ChainLink>& chain,
                   double tolerance) {
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const ChainLink& link = chain[k];
    // The modulo pairs the last curve with the first, which tells a loop from an open chain.
    const ChainLink& next = chain[(k + 1) % chain.size()];
    if (distanceBetween(endOf(*curves[link.index], link.reversed, true),
                        endOf(*curves[next.index], next.reversed, false)) > tolerance) {
      return false;
    }
  }
  return true;
}

knots uniformOnUnit(int lastIndex, int degree) {
  // The degree stays between 1 and the last index when `degree` is at least 1: three control
  // points, last index 2, get degree 2 when 3 is asked for.
  return knots(lastIndex, lastIndex < 1 ? 1 : std::min(degree, lastIndex), 0, 1);
}

}  // namespace

// Looks along a line through the point in the active direction and gathers where the boundary
// crosses it. `tangentA` takes precedence when both are active, and a point without an active
// direction gives false.
bool directionPointsIntoLoop(const Quellorn::CGridPoint& point,
                             std::span<const MK::List<GridPointPtr>> sides) {
  const Quellorn::CGridPoint::Tangent* active = point.tangentA.active   ? &point.tangentA
                                                : point.tangentB.active ? &point.tangentB
                                                                        : nullptr;
  if (!active) return false;
  const Vec3d v(active->direction);
  // `w` is square to both the direction and the normal, so the sign of a distance along it tells
  // on which side of the line a boundary point lies.
  const Vec3d w = cross(Vec3d(point.normal), v).normalized();
  const Point3d p(point.position());
  std::set<double> ahead;
  const std::vector<const Quellorn::CGridPoint*> walk = boundaryWalk(sides);
  for (std::size_t k = 1; k < walk.size(); ++k) {
    // The segments that meet at the point itself touch the line there and would count as crossings
    // at distance zero.
    if (walk[k - 1] == &point || walk[k] == &point) continue;
    const Point3d a(walk[k - 1]->position());
    const Point3d b(walk[k]->position());
    const double m = dot(a - p, w);
    const double t = dot(b - p, w);
    // A product this large means that both ends lie clearly on the same side, so the segment does
    // not cross.
    if (m * t >= 1e-4) continue;
    // The share of the segment at which it meets the line. With m = 1 and t = -3 it is -1 / -4 =
    // 0.25, a quarter of the way from a to b.
    const double s = -m / dot(b - a, w);
    ahead.insert(dot(a + (b - a) * s - p, v));
  }
  // The set ascends, so its first entry is the crossing furthest back, and testing it settles all
  // the others.
  return !ahead.empty() && *ahead.begin() > 1e-4;
}

bool dropControlPoints(iTorv::NurbsSurf& curve, const std::set<int>& indices) {
  // The control points are copied out first because the assignment below replaces the curve they
  // come from.
  std::vector<Vector> kept;
  for (int i = 0; i < curve.getNumCtrlPtsU(); ++i) {
    if (!indices.contains(i)) kept.push_back(curve.getCtrlPt(i));
  }
  if (kept.size() < 2) return false;
  const int last = static_cast<int>(kept.size()) - 1;
  curve = iTorv::NurbsSurf(knots(last, 1, 0, 1));
  for (int i = 0; i <= last; ++i) curve.setCtrlPt(i, 0, kept[i]);
  return true;
}

bool resampleCompatible(iTorv::NurbsSurf& curveA, iTorv::NurbsSurf& curveB,
                        std::unique_ptr<iTorv::NurbsSurf>& outA,
                        std::unique_ptr<iTorv::NurbsSurf>& outB, int degree) {
  // Cleared before anything can fail, so a false result never leaves curves of an earlier call
  // behind.
  outA.reset();
  outB.reset();
  const std::vector<double> legsA = legLengths(curveA);
  const std::vector<double> legsB = legLengths(curveB);
  const double totalA = std::accumulate(legsA.begin(), legsA.end(), 0.0);
  const double totalB = std::accumulate(legsB.begin(), legsB.end(), 0.0);
  // The totals are divisors for the shares below.
  if (totalA < 1e-8 || totalB < 1e-8) return false;
  // Both curves put their corners into one set. Shares of 0.5 from one and 0.25 and 0.75 from the
  // other give five parameters, hence five control points on each side.
  std::set<double> params = {0, 1};
  addInnerShares(legsA, totalA, params);
  addInnerShares(legsB, totalB, params);
  // Chord-length knots make a share of the polygon's length correspond to the same share of the
  // parameter range, which `curveThrough` relies on when it samples.
  iTorv::chordLengthKnotsU(curveA);
  iTorv::chordLengthKnotsU(curveB);
  const int nA = curveA.getNumCtrlPtsU();
  const int nB = curveB.getNumCtrlPtsU();
  // When one curve has more than five times the control points of the other, such as 40 against 4,
  // the finer tolerance keeps more of its close corners.
  const double tolerance = nA > 5 * nB || nB > 5 * nA ? 5e-4 : 0.025;
  const std::vector<double> merged = mergeClose(params, tolerance);
  if (merged.size() < 2) return false;
  outA = curveThrough(curveA, merged, degree);
  outB = curveThrough(curveB, merged, degree);
  return true;
}

void fitCurveToReference(iTorv::NurbsSurf& curve, const CParametricGeometry& reference) {
  const int count = curve.getNumCtrlPtsU();
  for (int i = 0; i < count; ++i) {
    const double t = curve.uKnots().grevilleAbscissa(i);
    // An inner control point may move only in the plane across the tangent at its Greville
    // abscissa, so it cannot slide along the curve, and the fixed ends keep the patch corners in
    // place.
    const auto mode =
        i == 0 || i == count - 1 ? CIJSingleConstraint::fixed : CIJSingleConstraint::inPlane;
    curve.addConstraint(std::make_unique<CIJSingleConstraint>(curve, i, 0, curve.getCtrlPt(i),
                                                              curve.getUnitTangent(t), mode));
  }
  CDataPointList samples;
  for (const double t : uniformParams(reference, 5 * count)) {
    // The zero parameters are only a start: `assignStartParams` and then the projection set them
    // before the solver uses them.
    samples.append(CDataPoint(reference.pointAt(t, 0), Vector(0.0, 0.0)));
  }
  CDataPointSubset points(samples);
  iTorv::assignStartParams(curve, points, curve.getDegreeU(), 1, false);
  projectPoints(curve, points, 10);
  iTorv::solveConstrainedNurbsFit(curve, points, {.maxIterations = 5});
}

std::unique_ptr<iTorv::NurbsSurf> coonsPatchFromPolylines(
    std::span<iTorv::NurbsSurf* const> curves, std::span<const MK::List<GridPointPtr>> sidePoints,
    int degree, std::span<const CParametricGeometry* const> references) {
  if (curves.empty() || sidePoints.size() != curves.size()) return nullptr;
  double shortest = std::numeric_limits<double>::max();
  std::vector<const CParametricGeometry*> geometries;
  for (iTorv::NurbsSurf* curve : curves) {
    if (!curve) return nullptr;
    // The shortest side sets the scale for closing the loop, so the allowed gap grows and shrinks
    // with the face.
    shortest = std::min(shortest, approximateArcLength(*curve, 22, false));
    geometries.push_back(curve);
  }
  const std::vector<ChainLink> chain = orderCurves(geometries, shortest / 2);
  if (chain.size() != curves.size() || !isClosedChain(curves, chain, shortest / 2)) {
    logfile::diagnostics() << "order Curve Loops failed\n";
    return nullptr;
  }
  // Up to here the curves are unchanged; from the next loop on they are reversed and thinned in
  // place.
  if (chain.size() != 4) return nullptr;

  std::array<iTorv::NurbsSurf*, 4> ordered{};
  std::array<MK::List<GridPointPtr>, 4> sides;
  for (int k = 0; k < 4; ++k) {
    ordered[k] = curves[chain[k].index];
    sides[k] = sidePoints[chain[k].index];
    // Curve and points are turned together, or index j would name different corners in the two.
    if (chain[k].reversed) {
      ordered[k]->reverseDir(kDirU);
      std::ranges::reverse(sides[k]);
    }
  }
  for (int k = 0; k < 4; ++k) {
    if (sides[k].count() < 3) continue;
    std::set<int> dropped;
    // The first and last points are never candidates, as they are the corners of the patch.
    for (int j = 1; j + 1 < sides[k].count(); ++j) {
      const Quellorn::CGridPoint& point = *sides[k][j];
      // A point with both directions active stays without a test. One with none active is dropped,
      // because `directionPointsIntoLoop` gives false for it.
      const bool bothActive = point.tangentA.active && point.tangentB.active;
      if (!bothActive && !directionPointsIntoLoop(point, sides)) dropped.insert(j);
    }
    // Only the curve is thinned. `sides` keeps all its points, so the remaining sides are still
    // tested against the full boundary.
    if (!dropped.empty()) dropControlPoints(*ordered[k], dropped);
  }
  // Opposite sides run the same way.
  ordered[2]->reverseDir(kDirU);
  // This has to follow the thinning, which needs the curves to run the same way as their points in
  // `sides`.
  ordered[3]->reverseDir(kDirU);

  std::array<std::unique_ptr<iTorv::NurbsSurf>, 4> resampled;
  if (!resampleCompatible(*ordered[0], *ordered[2], resampled[0], resampled[2], 3) ||
      !resampleCompatible(*ordered[1], *ordered[3], resampled[1], resampled[3], 3)) {
    return nullptr;
  }
  // A list of another length, such as the empty default, is passed over, and a null entry leaves
  // its side as resampled. The references stand in the caller's order, hence the look-up through
  // the chain.
  if (references.size() == curves.size()) {
    for (int k = 0; k < 4; ++k) {
      if (const CParametricGeometry* reference = references[chain[k].index]) {
        fitCurveToReference(*resampled[k], *reference);
      }
    }
  }
  std::array<iTorv::NurbsSurf*, 4> sidesForPatch = {resampled[0].get(), resampled[1].get(),
                                                    resampled[2].get(), resampled[3].get()};
  std::unique_ptr<iTorv::NurbsSurf> patch = coonsPatchFromCurves(sidesForPatch, 1, 1);
  if (!patch) return nullptr;
  iTorv::setKnotsU(*patch, uniformOnUnit(patch->getLastIndexU(), degree));
  iTorv::setKnotsV(*patch, uniformOnUnit(patch->getLastIndexV(), degree));
  return patch;
}
