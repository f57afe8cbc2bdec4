/*
 * Builds the wireframe of a face by laying dense iso-lines over the box of its boundary polygon
 * and keeping the stretches inside. The u lines are clipped and stored first, because each v line
 * is then intersected with the stored ones to find the crossing points. Outlines follow last, so
 * they take no part in that search. Lines and outlines alike are stored as pairs of points, two
 * per segment.
 */
#include <fstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/faceter.h"
#include "kernel/nurbs/faces/param_sampling.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

constexpr int kTargetLines = 150;

UVPointF floatPoint(const Point3d& point) {
  return {static_cast<float>(point.x()), static_cast<float>(point.y())};
}

/// The stretches of p-q inside the polygon, as pairs of points.
MK::List<UVPointF> insideSegments(const CVertexList& polygon, const Point3d& p, const Point3d& q) {
  MK::List<UVPointF> segments;
  MK::Set<double> params;
  if (!polygon.intersectSegmentParams(p, q, params)) return segments;
  // The middle of each gap between successive crossings decides whether it is inside, so a line
  // that merely touches a corner does not upset the pairing. With crossings at 0.2, 0.4, 0.6, 0.8
  // and a hole in the middle, 0.3 and 0.7 pass and 0.5 fails: two segments, four points.
  for (int k = 1; k < params.count(); ++k) {
    if (!polygon.isInside(interpolatePoint(0.5 * (params[k - 1] + params[k]), p, q))) continue;
    segments.push_back(floatPoint(interpolatePoint(params[k - 1], p, q)));
    segments.push_back(floatPoint(interpolatePoint(params[k], p, q)));
  }
  return segments;
}

void dumpOutline(const CVertexList& polygon) {
  std::ofstream out;
  if (polygon.count() < 2 || !logfile::openDebugStream(out, "vList.out")) return;
  std::vector<Point3d> corners(polygon.vertices().begin(), polygon.vertices().end());
  if (const auto curve = makeNurbsPolyline(corners, true)) curve->write(out);
  out << '\n';
}

/// The values over the box widened by 5 % each way, at least about `kTargetLines` of them.
Vector hatchValues(Vector values, const Interval& box) {
  const double margin = 0.05 * box.length();
  restrictToRange(values, Interval(box.start - margin, box.end + margin));
  const int n = values.size();
  // 31 values have 30 intervals, so refineVector is asked for 150 / 30 = 5. The inner max keeps a
  // single value from dividing by zero.
  if (n < kTargetLines)
    values = refineVector(values, std::max(1, kTargetLines / std::max(n - 1, 1)));
  return values;
}

}  // namespace

int CFaceter::facetIsoLines(CFace& face, bool withOutlines) {
  const CParametricGeometry* surface = face.baseSurface();
  if (!surface) return polylines.count();
  if (face.loops().empty()) {
    const Vector u = surface->getSampleParamsU();
    const Vector v = surface->getSampleParamsV();
    for (int i = 0; i + 1 < u.size(); ++i) {
      for (int j = 0; j + 1 < v.size(); ++j)
        quads.push_back({{u[i], u[i + 1], u[i + 1], u[i]}, {v[j], v[j], v[j + 1], v[j + 1]}});
    }
    return quads.count();
  }
  CVertexList& polygon = face.boundaryPolygon();
  polygon.clear();
  face.buildBoundaryPolygon(polygon, 0.05);
  Interval uBox, vBox, zBox;
  if (!polygon.getBoundingIntervals(uBox, vBox, zBox)) return polylines.count();
  if (logfile::isLogging()) dumpOutline(polygon);

  Vector u;
  Vector v;
  subdivideWithCurvature(surface, 0.01, u, v, uBox, vBox, false);
  u = hatchValues(u, uBox);
  v = hatchValues(v, vBox);
  const int nU = u.size();
  const int nV = v.size();
  logfile::sstream() << "log::non-nurbs xiU=" << nU << " xiV=" << nV
                     << " nTarget = " << kTargetLines << '\n';

  // The outermost u lines keep off the box's sides, where they would run along an edge.
  u[0] += 1e-6;
  u[nU - 1] -= 1e-6;
  const double uMargin = 0.2 * (u[nU - 1] - u[0]);
  const double vMargin = 0.2 * (v[nV - 1] - v[0]);
  for (const double x : u) {
    MK::List<UVPointF> line =
        insideSegments(polygon, {x, v[0] - vMargin, 0.0}, {x, v[nV - 1] + vMargin, 0.0});
    if (line.count() > 1) polylines.push_back(std::move(line));
  }
  // The v lines below take their end points from u[0] and u[nU - 1], so the shift is undone first.
  u[0] -= 1e-6;
  u[nU - 1] += 1e-6;
  // Taken between the two passes: v lines are appended to the same list, and the count keeps them
  // out of the search for crossings.
  const int uLines = polylines.count();
  for (const double y : v) {
    MK::List<UVPointF> line =
        insideSegments(polygon, {u[0] - uMargin, y, 0.0}, {u[nU - 1] + uMargin, y, 0.0});
    if (line.count() <= 1) continue;
    collectHatchCrossings(polylines, uLines, line, crossPoints);
    polylines.push_back(std::move(line));
  }
  if (withOutlines) {
    for (const auto& loop : face.loops()) {
      CVertexList outline;
      loop->buildPolygon(outline, 0.1);
      MK::List<UVPointF> edges;
      // Runs up to count() so that the wrapping index closes the outline: a triangle gives 0-1,
      // 1-2 and 2-0, six points.
      for (int k = 1; k <= outline.count(); ++k) {
        edges.push_back(floatPoint(outline[k - 1]));
        edges.push_back(floatPoint(outline[k]));
      }
      polylines.push_back(std::move(edges));
    }
  }
  return polylines.count();
}

// Takes the fixed coordinate of a line from its first point, since it is constant along the line.
// A v segment from (0, 2) to (5, 2) and a u line at 3 running from 1 to 4 give (3, 2). The
// comparisons include the ends, so a crossing where two stretches of a u line meet is appended for
// both.
int collectHatchCrossings(const MK::List<MK::List<UVPointF>>& polylines, int uLineCount,
                          const MK::List<UVPointF>& vLine, MK::List<UVPointF>& crossPoints) {
  const int before = crossPoints.count();
  for (int k = 0; k + 1 < vLine.count(); k += 2) {
    const float c = vLine[k][1];
    const float a = std::min(vLine[k][0], vLine[k + 1][0]);
    const float b = std::max(vLine[k][0], vLine[k + 1][0]);
    for (int j = 0; j < std::min(uLineCount, polylines.count()); ++j) {
      const MK::List<UVPointF>& uLine = polylines[j];
      if (uLine.empty()) continue;
      const float d = uLine[0][0];
      if (d < a || d > b) continue;
      for (int m = 0; m + 1 < uLine.count(); m += 2) {
        const float e = std::min(uLine[m][1], uLine[m + 1][1]);
        const float f = std::max(uLine[m][1], uLine[m + 1][1]);
        if (e <= c && c <= f) crossPoints.push_back({d, c});
      }
    }
  }
  return crossPoints.count() - before;
}
