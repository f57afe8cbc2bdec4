#pragma once

#include <iosfwd>

#include "kernel/base/data_point.h"
#include "kernel/base/interval.h"

/// One line without its end: the position, the vectors that are set, and the numbers.
std::ostream& writeFitPoint(std::ostream& out, const CDataPoint& point);

/// The origin without points.
Vector centroidOfPoints(const CDataPointSubset& points);
Vector centroidOfPointList(const CDataPointList& points);

/// Empty without points. A whole list has `CDataPointList::boundingBox`.
Box3d boundingBoxOfPoints(const CDataPointSubset& points);

/// A plane with two axes in it, and how far some points reach along them.
struct PointSetFrame {
  Vector origin{};
  Vector normal{};
  Vector firstAxis{};
  Vector secondAxis{};  ///< normal × firstAxis.
  Interval u{};
  Interval v{};
};

/// Completes `given`. Without a normal, the plane is that of least squares through the centroid,
/// or if all points have normals, the one across their sum. Without a first axis, that is the
/// direction of widest spread.
PointSetFrame fitPlaneToPointSet(const CDataPointSubset& points, PointSetFrame given = {});
