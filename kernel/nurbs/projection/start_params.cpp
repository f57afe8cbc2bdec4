/*
 * Finds parameters from which a local projection can start. For a single point it takes the best
 * of several projections, of ever smaller rectangles, or of the legs of a polyline or control
 * polygon. For a whole list, `assignStartParams` samples the surface once and gives points the
 * parameters of a near sample, found through a grid either of the samples or of the points. NURBS
 * samples use the stored direction, so results for a reversed shape are mapped before they are
 * returned.
 */
#include "kernel/nurbs/projection/start_params.h"

#include "kernel/base/lines.h"
#include "kernel/base/log.h"
#include "kernel/base/point_grid.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/estimate_curve_param.h"
#include "kernel/nurbs/projection/projection.h"

using iTorv::NurbsSurf;

namespace {

// Row by row, from end to end.
CDataPointList parameterGrid(const NurbsSurf& surface, int countU, int countV) {
  CDataPointList grid;
  for (int j = 0; j < countV; ++j) {
    // A single row lies at the start of the range, as the divisor is held at 1; five rows lie at
    // 0, 0.25, 0.5, 0.75 and 1.
    const double v = surface.getRange(kDirV).at(j / std::max(countV - 1.0, 1.0));
    for (int i = 0; i < countU; ++i) {
      const double u = surface.getRange(kDirU).at(i / std::max(countU - 1.0, 1.0));
      grid.emplace_back(surface.evalPoint(u, v), Vector(u, v));
    }
  }
  return grid;
}

Vector bestOfProjections(const NurbsSurf& surface, const Vector& point, int count) {
  CDataPointList starts = parameterGrid(surface, count + 1, surface.isSurface() ? count + 1 : 1);
  // Each sample keeps its uv as a start, but its position gives way to the target, so one call
  // projects the same point from everywhere.
  for (CDataPoint& start : starts) start.Point = point;
  projectPoints(surface, CDataPointSubset(starts), 20);
  Vector uv = std::ranges::min_element(starts, {}, &CDataPoint::dist2)->uv;
  // `projectPoints` leaves parameters of the stored shape, while callers expect those of the shape
  // as it is traversed.
  surface.mapReversedParams(uv[0], uv[1]);
  return uv;
}

Vector bestCorner(const CParametricGeometry& geometry, const Vector& point, int count) {
  Interval u = geometry.getRange(kDirU);
  Interval v = geometry.isSurface() ? geometry.getRange(kDirV) : Interval(0, 0);
  Vector best(u.at(0.5), v.at(0.5));
  double least = std::numeric_limits<double>::infinity();
  for (int level = 0; level <= count; ++level) {
    for (const Vector& corner : {Vector(u.start, v.start), Vector(u.end, v.start),
                                 Vector(u.end, v.end), Vector(u.start, v.end)}) {
      const double dist2 = squaredDistance(geometry.pointAt(corner[0], corner[1]), point);
      if (!(dist2 < least)) continue;
      least = dist2;
      best = corner;
    }
    // Keeps the quarter between the best corner and the middle, so `best` remains a corner of the
    // next rectangle. If u spans [0, 1] and 1 is best, the next spans 0.5 to 1. The other quarters
    // are not visited again, so a nearer place there can be missed.
    u = Interval(best[0], u.at(0.5));
    v = Interval(best[1], v.at(0.5));
  }
  return best;
}

const Vector& uvOfNearest(const CDataPointList& samples, const Vector& position) {
  const auto dist2 = [&](const CDataPoint& s) { return squaredDistance(s.Point, position); };
  // Needs at least one sample, and returns a reference into `samples`, which must stay alive while
  // it is used.
  return std::ranges::min_element(samples, {}, dist2)->uv;
}

void assignFromOwnCell(CDataPointList& samples, CDataPointSubset& points) {
  const CPointGrid grid(samples, 30, 30, 30);
  MK::List<int> hits;
  for (const int index : points.indices) {
    CDataPoint& point = (*points.list)[index];
    if (point.uvMode == CDataPoint::kUvFixed) continue;
    const std::optional<int> near = grid.nearest(point.Point);
    // Without a hit in the grid, all samples are scanned, so the point still gets a start.
    point.uv = near ? samples[*near].uv : uvOfNearest(samples, point.Point);
    if (near) hits.Add(index);
  }
  logfile::diagnostics() << "hits=" << hits.count() << " out of " << points.count() << '\n';
  // Narrows the caller's selection to the hits: fixed points and those served by the full scan
  // drop out. It comes after the log line, which still counts the old selection.
  points.indices = std::move(hits);
}

void assignCellByCell(const CDataPointList& samples, CDataPointList& points) {
  const CPointGrid grid(points, points.boundingBox().extent().length() / 45);
  for (const auto& [index, cell] : grid.cells()) {
    // One scan of the samples serves a whole cell, so the cost grows with the number of occupied
    // cells, not of points. Points in a cell share their start.
    const Vector& uv = uvOfNearest(samples, centroidOfPoints(cell));
    for (CDataPoint& point : cell.points()) point.uv = uv;
  }
}

}  // namespace

double closestCurveParam(const CParametricGeometry& curve, const Vector& point, double dTol) {
  // Builds the polyline for this one query; for many points, keep one `CEstimateCurveParam`
  // instead.
  return CEstimateCurveParam(curve, {.dTol = dTol}).estimate(point, true);
}

Vector closestSampleParam(const CParametricGeometry& geometry, const Vector& point, int count) {
  // With 0, a NURBS is still projected from one start and other geometry still has its four
  // corners compared.
  count = std::max(count, 0);
  const NurbsSurf* nurbs = asNurbsSurf(&geometry);
  return nurbs ? bestOfProjections(*nurbs, point, count) : bestCorner(geometry, point, count);
}

double closestLegParam(const NurbsSurf& curve, const Vector& point) {
  const knots& k = curve.uKnots();
  // A cyclic curve has one more leg, from the last control point back to the first.
  const int legs = k.getNumCtrlPts() - (k.isCyclic() ? 0 : 1);
  double t = k.range().at(0.5);
  double least = std::numeric_limits<double>::infinity();
  for (int j = 1; j <= legs; ++j) {
    const double dist2 =
        pointSegmentDistanceSquared(curve.getCtrlPt(j - 1), curve.getCtrlPt(j), point);
    if (!(dist2 < least)) continue;
    least = dist2;
    // Halfway between the Greville abscissae of the leg's ends.
    double sum = 0;
    // Adds up the knots of both abscissae at once. With degree 2, knots 0 0 0 1 2 2 2 and j = 1
    // the sum is 1, and 1 / 4 = 0.25 lies midway between 0 and 0.5. On a cyclic curve the result
    // can pass the end, hence the wrap.
    for (int r = 0; r < k.degree(); ++r) sum += k[j + r] + k[j + r + 1];
    t = k.wrapParam(sum / (2 * k.degree()));
  }
  return curve.isReversedU() ? mirrorInRange(t, k.range()) : t;
}

void iTorv::assignStartParams(const NurbsSurf& surface, CDataPointSubset& points,
                              int samplesPerCtrlPtU, int samplesPerCtrlPtV, bool useSampleHash) {
  CDataPointList samples = parameterGrid(
      surface, surface.getNumCtrlPtsU() * std::max(samplesPerCtrlPtU, 1),
      surface.isSurface() ? surface.getNumCtrlPtsV() * std::max(samplesPerCtrlPtV, 1) : 1);
  if (surface.isSurface() && useSampleHash) {
    // Only this branch changes which points are selected. The other one leaves the selection alone
    // and sets the uv of the whole list behind it.
    assignFromOwnCell(samples, points);
  } else if (!points.empty()) {
    assignCellByCell(samples, *points.list);
  }
}
