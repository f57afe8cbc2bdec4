/*
 * Finds the curve in a surface's (u, v) plane that follows a given space curve. uvCurveOnSurface
 * samples the curve, projects the samples one after another and passes them to fitUVPolyline,
 * which makes them continuous across the seam of a closed surface, thins them and interpolates the
 * rest. The points must stay in order along the curve, because each projection starts from the one
 * before and a seam crossing shows as a jump between neighbours. The result lies in the plane z =
 * 0, with u as x and v as y.
 */
#include "kernel/nurbs/on_surface/uv_curve.h"

#include <cmath>

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/points/thinning.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/sub_curve.h"

using iTorv::NurbsSurf;

namespace {

// The pair is stored twice: as a position, which thinning and the seam tests read, and as uv.
CDataPoint planePoint(double u, double v) { return CDataPoint(Vector{u, v, 0}, Vector{u, v}); }

std::unique_ptr<NurbsSurf> thinnedInterpolant(CDataPointList& points, double tolerance, int degree,
                                              bool cyclic) {
  MK::List<int> kept;
  // Thinned as an open run even when the curve is cyclic, which makes sure that the first point is
  // kept.
  thinPoints(points, tolerance, kept, false);
  CDataPointList chosen;
  for (const int k : kept) chosen.append(points[k]);
  return interpolPoints(CDataPointSubset(chosen), kCentripetalParams, degree, true, cyclic);
}

// Puts the ends of a closed run onto the seam of the direction `dir` that closes.
void closeOnSeam(CDataPointList& run, int dir, const Interval& range) {
  const int other = 1 - dir;
  // Both ends get the same value in the other direction, so that they meet on the surface. With u
  // in [0, 6], a run from (0.1, 1) to (5.9, 1.2) gains the ends (0, 1.1) and (6, 1.1). An end
  // within 1e-6 of the seam is moved instead, which avoids two points almost on top of each other.
  const double across = 0.5 * (run[0].Point[other] + run.back().Point[other]);
  const auto onSeam = [&](double t) {
    return dir == kDirU ? planePoint(t, across) : planePoint(across, t);
  };
  if (run[0].Point[dir] > range.start + 1e-6) {
    run.insert(run.begin(), onSeam(range.start));
  } else {
    run[0] = onSeam(range.start);
  }
  if (run.back().Point[dir] < range.end - 1e-6) {
    run.append(onSeam(range.end));
  } else {
    run.back() = onSeam(range.end);
  }
}

}  // namespace

// The numbers in `kept` are positions within the subset. An open run keeps its first point, and a
// single survivor is joined by the last point, as one point makes no curve. Fewer than two points
// give 0 and an empty list.
int thinPointSubset(const CDataPointSubset& points, double tolerance, MK::List<int>& kept,
                    bool closed) {
  kept.RemoveAll();
  if (points.count() < 2) return 0;
  std::vector<Point3d> positions;
  for (const CDataPoint& point : points.points()) positions.push_back(point.Point.toVertex());
  std::vector<int> chosen = thinPolyline(positions, tolerance, closed, true);
  if (!closed && (chosen.empty() || chosen.front() != 0)) chosen.insert(chosen.begin(), 0);
  if (chosen.size() == 1) chosen.push_back(points.count() - 1);
  for (const int position : chosen) kept.Add(position);
  return kept.count();
}

int thinPoints(CDataPointList& points, double tolerance, MK::List<int>& kept, bool closed) {
  return thinPointSubset(CDataPointSubset(points), tolerance, kept, closed);
}

std::unique_ptr<NurbsSurf> fitUVPolyline(const CParametricGeometry& surface, bool closed,
                                         const CDataPointList& points, bool mapReversed,
                                         double tolerance, int degree) {
  const Interval rangeU = surface.getRange(kDirU);
  const Interval rangeV = surface.getRange(kDirV);
  CDataPointList plane;
  for (const CDataPoint& point : points) {
    double u = point.uv[0];
    double v = point.uv.size() > 1 ? point.uv[1] : 0;
    // A reversed surface direction is mirrored within its range: u = 1 in [0, 4] becomes 3.
    if (mapReversed && surface.isReversedU()) u = rangeU.end - (u - rangeU.start);
    if (mapReversed && surface.isReversedV()) v = rangeV.end - (v - rangeV.start);
    plane.append(planePoint(u, v));
  }
  const bool closesU = isClosedU(surface);
  const bool closesV = isClosedV(surface);
  // Without `mapReversed` the points are taken as they come, so the seam is not looked at either.
  if ((!closesU && !closesV) || !mapReversed) {
    return thinnedInterpolant(plane, tolerance, degree, closed);
  }

  const double periods[2] = {rangeU.end - rangeU.start, rangeV.end - rangeV.start};
  const bool closes[2] = {closesU, closesV};
  int jumpAt = -1;
  int sign = 0;
  for (int i = 1; i < plane.count(); ++i) {
    for (const int dir : {kDirU, kDirV}) {
      const double before = plane[i - 1].Point[dir];
      const double after = plane[i].Point[dir];
      // A step of more than 0.8 periods is read as crossing the seam. With period 6, going from
      // 5.8 to 0.4 is a jump of 5.4, above 4.8; the value falls, so the curve was rising through
      // the seam and the sign is 1. A later jump replaces an earlier one.
      if (closes[dir] && std::abs(after - before) > 0.8 * periods[dir]) {
        jumpAt = i;
        sign = before < after ? -1 : 1;
      }
    }
  }
  // A curve that never crosses the seam is interpolated at degree 2.
  if (jumpAt < 0) return thinnedInterpolant(plane, tolerance, 2, closed);

  for (int i = 1; i < jumpAt; ++i) {
    for (const int dir : {kDirU, kDirV}) {
      const double before = plane[i - 1].Point[dir];
      double& value = plane[i].Point[dir];
      // Each point follows its predecessor, which may have been moved already: with period 6, 0.1
      // after 5.9 becomes 6.1.
      if (closes[dir] && std::abs(value - before) > 0.8 * periods[dir])
        value += value < before ? periods[dir] : -periods[dir];
    }
  }
  if (sign != 1 && sign != -1) {
    logfile::diagnostics() << "unknown cross-sign, return nothing.\n";
    return nullptr;
  }
  const int n = plane.count();
  // Either way the run begins beside the jump and rises from there. 5, 5.8, 0.4, 2, 3.5 starts at
  // index 2 and goes forward; 3.5, 2, 0.4, 5.8, 5 starts at index 2 and goes backward. Both give
  // 0.4, 2, 3.5, 5, 5.8, the order that closeOnSeam expects.
  const int start = sign == 1 ? jumpAt : jumpAt - 1;
  CDataPointList run;
  for (int k = 0; k < n; ++k) run.append(plane[wrapIndex(start + sign * k, n)]);
  if (closed) {
    if (closesU) closeOnSeam(run, kDirU, rangeU);
    if (closesV) closeOnSeam(run, kDirV, rangeV);
  }
  // Not cyclic even for a closed curve: its ends lie on opposite sides of the seam and are
  // different points in the plane.
  return thinnedInterpolant(run, tolerance, 2, false);
}

std::unique_ptr<NurbsSurf> uvCurveOnSurface(const CParametricGeometry& curve,
                                            const CParametricGeometry& surface, int degree,
                                            double approxTolerance, double facetTolerance,
                                            const Vector* startUV) {
  FacetOptions options;
  options.dTol = facetTolerance;
  options.checkChord = false;
  options.maxChordLength = 0.01 * approximateArcLength(curve, 20, false);
  MK::List<double> params = facetCurve(curve, options);
  if (params.count() == 2) {
    // Two parameters mean that only the ends were kept, yet a curve that is straight in space can
    // bend in (u, v). Five samples per unit of length are taken, at least 5 and at most 10000:
    // length 3.5 gives 17, length 0.5 gives 5.
    const int count =
        std::min(10000, std::max(5, static_cast<int>(std::floor(5 * curve.approxLength()))));
    params = arcLengthParams(curve, count, 10000);
  }
  CDataPointList points;
  // The curve parameter stands in uv only until the projection below overwrites it.
  for (const double t : params) points.append(CDataPoint(curve.pointAt(t), Vector{t, 0}));
  if (points.count() < 2) return nullptr;

  Vector uv =
      startUV && startUV->size() >= 2 ? *startUV : closestSampleParam(surface, points[0].Point, 10);
  for (CDataPoint& point : points) {
    // uv carries the last foot point into the next projection, which keeps neighbouring samples on
    // the same part of the surface.
    projectPointOnSurface(surface, point.Point, uv[0], uv[1]);
    point.uv = Vector{uv[0], uv[1]};
  }
  const double f =
      paramTolerance(&surface, CDataPointSubset(points), std::min(0.001, facetTolerance));
  // The floor keeps thinning effective where the parameter tolerance is tiny: f = 0.001 gives
  // 0.00025, while f = 0.00001 would give 0.0000025 and is raised to 0.000005.
  const double tolerance = std::max(0.25 * f, 5e-6);
  const bool closed = curve.isClosed();
  auto result = fitUVPolyline(surface, closed, points, true, tolerance, degree);
  if (!result) {
    // This fallback fits the projected points as they are, without mirroring or seam handling, and
    // is the only user of approxTolerance.
    CDataPointList plane;
    for (const CDataPoint& point : points) plane.append(planePoint(point.uv[0], point.uv[1]));
    const auto polyline = polylineCurve(plane, closed);
    result = refitCurveToControlPolygon(polyline.get(), approxTolerance, degree);
    if (!result) return nullptr;
  }
  if (result->uKnots().isCyclic()) {
    const Vector first{points[0].uv[0], points[0].uv[1], 0};
    double t = result->getStartU();
    // A cyclic fit need not begin at the first sample, so that point is looked up on the result.
    // If the search from the start ends more than 0.001 away, it is repeated from the end of the
    // range, and the parameter found becomes the new start.
    if (projectPointOnCurve(*result, first, t) > 0.001) {
      t = result->getEndU();
      projectPointOnCurve(*result, first, t);
    }
    iTorv::setCyclicStart(*result, t, false);
  }
  return result;
}
