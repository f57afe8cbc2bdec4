/*
 * Makes curves of degree 1 over uniform knots, so that the control points are the corners
 * themselves. The point-based builders all end in `makeNurbsPolyline`, while `ctrlPolygonCurve`
 * copies homogeneous points straight from a surface.
 */
#include "kernel/nurbs/spline/polylines.h"

using iTorv::NurbsSurf;

std::unique_ptr<NurbsSurf> makeNurbsPolyline(std::span<const Point3d> corners, bool closed,
                                             double end) {
  const int count = static_cast<int>(corners.size());
  // Closing is left to the cyclic knots, so the first corner must not be repeated at the end.
  const knots uniform(count - 1, 1, 0, end, closed ? knots::CyclicEnd : knots::ClampedEnd);
  // A corner count that yields no healthy knots gives null, so callers with lists of varying
  // length have to check.
  if (!uniform.healthy()) return nullptr;
  auto curve = std::make_unique<NurbsSurf>(uniform);
  for (int i = 0; i < count; ++i) curve->setCtrlPt(i, 0, corners[i]);
  return curve;
}

std::unique_ptr<NurbsSurf> makeNurbsLineFromVertices(const Point3d& a, const Point3d& b) {
  return makeNurbsPolyline(std::array{a, b}, false);
}

std::unique_ptr<NurbsSurf> makeDomainOutline(const CParametricGeometry& geometry) {
  const Interval u = geometry.getRange(kDirU);
  const Interval v = geometry.getRange(kDirV);
  const Point3d corners[] = {
      {u.start, v.start, 0}, {u.end, v.start, 0}, {u.end, v.end, 0}, {u.start, v.end, 0}};
  auto outline = makeNurbsPolyline(corners, true);
  outline->setColour(0.89411765, 0.83137255, 0.1333);
  return outline;
}

std::unique_ptr<NurbsSurf> makeUVPolyline(const CDataPointList& points) {
  std::vector<Point3d> corners;
  for (const CDataPoint& point : points) corners.emplace_back(point.uv[0], point.uv[1], 0);
  return makeNurbsPolyline(corners, false);
}

std::unique_ptr<NurbsSurf> ctrlPolygonCurve(const NurbsSurf& surface, int index,
                                            IsoDirection direction, int first, int last) {
  const int dir = direction == kAlongU ? kDirU : kDirV;
  const knots& along = surface.knotsOf(dir);
  // A negative `first` means the start and a negative `last` the end; the two may also come in the
  // wrong order.
  first = std::max(first, 0);
  if (last < 0) last = along.getNumCtrlPts() - 1;
  if (last < first) std::swap(first, last);

  // Parameters count the points from `first`: 2 to 5 gives four points over [0, 3].
  const knots uniform(last - first, 1, 0, last - first, along.endCondition());
  if (!uniform.healthy() || along.degree() == 0) return nullptr;
  auto curve = std::make_unique<NurbsSurf>(uniform);
  // Copying the homogeneous points keeps their weights. `index` wraps, so -1 picks the last row or
  // column.
  for (int i = first; i <= last; ++i) curve->ctrlPt(i - first) = surface.ctrlPtAlong(dir, i, index);
  return curve;
}
