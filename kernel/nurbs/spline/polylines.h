#pragma once

#include <memory>
#include <span>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The curve of degree 1 with these corners on the uniform knots of `knots(n, 1, 0, end)`; a closed
/// one has one more span. Null for fewer than two corners.
std::unique_ptr<iTorv::NurbsSurf> makeNurbsPolyline(std::span<const Point3d> corners, bool closed,
                                                    double end = 1);

/// The segment from a to b over [0, 1].
std::unique_ptr<iTorv::NurbsSurf> makeNurbsLineFromVertices(const Point3d& a, const Point3d& b);
inline std::unique_ptr<iTorv::NurbsSurf> makeNurbsLine(const Vector& a, const Vector& b) {
  return makeNurbsLineFromVertices(a.toVertex(), b.toVertex());
}

/// The closed outline of the parameter rectangle, counter-clockwise in the plane z = 0.
std::unique_ptr<iTorv::NurbsSurf> makeDomainOutline(const CParametricGeometry& geometry);

/// The polyline through the points' (u, v, 0) over [0, 1]. Null for fewer than two.
std::unique_ptr<iTorv::NurbsSurf> makeUVPolyline(const CDataPointList& points);

/// The control points `first` to `last` of row or column `index` as a curve of degree 1, with their
/// weights and knots one apart. A negative bound is that end of the net. Null for a single point.
std::unique_ptr<iTorv::NurbsSurf> ctrlPolygonCurve(const iTorv::NurbsSurf& surface, int index,
                                                   IsoDirection direction, int first = -1,
                                                   int last = -1);
