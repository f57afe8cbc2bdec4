/*
 * Turns a list's points into a cubic curve and keeps it together with one parameter per point, at
 * the same index as the point. `interpolate` first clears both through `dropCurve`, then fits and
 * copies the parameters that the fit left in the data points. `subCurve` and `paramRange` compute
 * a missing curve on demand and look up its ends in those parameters. A fixed curve blocks this
 * path: `dropCurve` refuses, and its parameters come from `setCurve` or `refreshBreakParams`
 * instead.
 */
#include "kernel/base/log.h"
#include "kernel/nurbs/approximation/reapproximate_curve.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/surfnet/boundary_search.h"
#include "kernel/surfnet/point_list.h"

using iTorv::NurbsSurf;

namespace {

constexpr int kCubic = 3;

/// The ends, and the joints with other lists, carry their normals.
CDataPointList fitPointsOf(const COffset_PointList& list) {
  CDataPointList points;
  for (int i = 0; i < list.count(); ++i) {
    const Quellorn::CGridPoint& point = list[i];
    points.emplace_back(Point3d(point.position()));
    const bool isBreak = i == 0 || i == list.count() - 1 || point.useCount >= 2;
    // A normal of almost no length counts as none, and the data point then goes without one.
    if (isBreak && point.normal.length() > 1e-6) points.back().Normal = Point3d(point.normal);
  }
  return points;
}

/// Starts at the first point, so that the points' parameters ascend.
std::unique_ptr<NurbsSurf> closedCurveThrough(const CDataPointSubset& points) {
  auto curve = interpolPoints(points, kCentripetalParams, kCubic, false, true);
  // The curve is made to start at the first point's parameter, but the points still hold
  // parameters of the old range, which the loop below shifts.
  if (!curve || !setCyclicStart(*curve, points[0].uv[0])) return nullptr;
  const Interval range = curve->getRange(kDirU);
  const double first = points[0].uv[0];
  for (CDataPoint& point : points.points()) {
    const double offset = point.uv[0] - first;
    // Wraps each offset into one period. With a range of [0, 10] and the first point at 3, a point
    // at 1 has offset -2, the floor is -1, and it lands at 8; the first point itself lands at the
    // start.
    point.uv[0] = range.start + offset - range.length() * std::floor(offset / range.length());
  }
  return curve;
}

std::unique_ptr<NurbsSurf> curveThrough(const CDataPointSubset& points, bool closed) {
  // Called for its effect on the points alone, as no result of it is used here.
  fitCurveToPoints(points, 1, kChordLengthParams);
  if (auto curve =
          closed ? closedCurveThrough(points) : interpolateCurveThroughPoints(points, kCubic)) {
    return curve;
  }
  if (logfile::isLogging()) {
    auto log = logfile::diagnostics();
    log << "logfile:: InterpolateToBreakPoints failed:resorting to old-fashioned interpolation on "
           "points=\n";
    for (const CDataPoint& point : points.points()) log << "points to=" << point.Point << '\n';
  }
  // Reached whenever the first attempt gives no curve, also when the start of a closed one could
  // not be moved.
  return interpolPoints(points, kCentripetalParams, kCubic, false, false);
}

void reportMissedBreakPoint(const NurbsSurf& curve, const CDataPoint& point) {
  // Only points that carry a normal are checked, which `fitPointsOf` gives to the breaks alone. A
  // miss is logged and the curve is kept.
  if (point.Normal.size() != 3 || point.Normal.norm() <= 0.5) return;
  const double miss = distanceBetween(curve.pointAt(point.uv[0]), point.Point);
  if (miss <= 0.001) return;
  logfile::diagnostics()
      << "** severe: interpolation parameter at Start/End/Join is not correct (3d) d=" << miss
      << '\n';
}

}  // namespace

const NurbsSurf* COffset_PointList::interpolate() {
  // The order matters: `dropCurve` has already removed the old curve when the count is tested, so
  // a short list gives null, while a fixed curve comes back untouched.
  if (!dropCurve() || count() < 2) return curve();
  CDataPointList points = fitPointsOf(*this);
  m_curve = curveThrough(CDataPointSubset(points), m_closed);
  if (!m_curve) return nullptr;
  for (const CDataPoint& point : points) {
    reportMissedBreakPoint(*m_curve, point);
    m_breakParams.Add(point.uv[0]);
  }
  return curve();
}

bool COffset_PointList::dropCurve() {
  if (m_curveFixed) return false;
  // Only the loss of an existing curve marks the list as changed; dropping nothing leaves the flag
  // alone.
  if (m_curve) m_changed = true;
  m_curve.reset();
  m_breakParams.clear();
  return true;
}

void COffset_PointList::setCurve(std::unique_ptr<NurbsSurf> curve, std::span<const double> params) {
  m_curve = std::move(curve);
  // Without `params` the list stays empty until `refreshBreakParams` runs, and `subCurve` then
  // returns the whole curve for any pair of indices.
  m_breakParams.assign(params.begin(), params.end());
  m_curveFixed = true;
}

bool COffset_PointList::hasFixedCurve() const {
  return m_curveFixed && m_curve && m_curve->isCurve();
}

void COffset_PointList::refreshBreakParams() {
  if (!m_curveFixed || !m_curve) return;
  m_breakParams.clear();
  // A cyclic knot vector counts each control point once.
  const bool pointsAreCorners =
      m_curve->isCurve() && m_curve->getDegreeU() == 1 && m_curve->getNumCtrlPtsU() == count();
  if (pointsAreCorners) {
    // At degree 1 the curve passes through each control point at its Greville abscissa, so no
    // search is needed.
    const Vector abscissae = m_curve->uKnots().getGrevilleAbscissae();
    for (int i = 0; i < count(); ++i) m_breakParams.Add(abscissae[i]);
    return;
  }
  for (const GridPointPtr& point : m_points) {
    // Each point is looked up on its own, so nothing here forces the parameters to ascend.
    m_breakParams.Add(paramOnBoundary(Point3d(point->position()), *m_curve, uvSouth, 0.01).param);
  }
}

void COffset_PointList::transformCurve(const ON_Xform& matrix) {
  // The parameters at the points are kept, since only control points are mapped.
  if (m_curve) transform(*m_curve, matrix);
}

std::unique_ptr<NurbsSurf> COffset_PointList::subCurve(int i, int j, bool reapproximate,
                                                       int maxControlPoints) {
  const NurbsSurf* whole = curveOrInterpolate();
  if (!whole || !whole->isComplete()) return nullptr;
  const bool isAll = i <= 0 && j >= count() - 1;
  std::unique_ptr<NurbsSurf> piece =
      isAll || std::min(i, j) < 0 || std::max(i, j) >= m_breakParams.count()
          ? std::make_unique<NurbsSurf>(*whole)
          : iTorv::subCurve(*whole, m_breakParams[i], m_breakParams[j]);
  if (!piece || !reapproximate || hasFixedCurve()) return piece;
  auto fewer = reapproximateCurve(*piece, std::clamp(maxControlPoints, 1, 20));
  // If the reapproximation yields nothing, the exact piece is returned.
  return fewer ? std::move(fewer) : std::move(piece);
}

Interval COffset_PointList::paramRange(int i, int j) {
  if (!curveOrInterpolate()) return {};
  const int known = m_breakParams.count();
  if (i < 0 || i >= known || j < 0) return {};
  if (j < known) return {m_breakParams[i], m_breakParams[j]};
  // In a closed list of four points, j = 4 names no point but the end of the range, where the
  // curve is back at point 0.
  return m_closed && j == known ? Interval(m_breakParams[i], m_curve->getEndU()) : Interval();
}
