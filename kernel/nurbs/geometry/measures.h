#pragma once

#include <optional>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

/// The sum of the arc lengths between neighbours of ascending parameters.
double lengthOverParams(const CParametricGeometry& curve, const Vector& params);

/// The length between two parameters, which may come in either order.
double arcLengthBetween(const CParametricGeometry& curve, double t0, double t1);

/// Ends closer than this coincide.
inline constexpr double kClosedGap = 1e-4;

/// Whether the two ends of a direction coincide, all along the other.
bool isClosedU(const CParametricGeometry& geometry);
bool isClosedV(const CParametricGeometry& geometry);

/// The step in parameter space along `direction` that moves the point at `uv` by a unit length.
double inverseSpeedAlong(const CParametricGeometry& surface, const Vector& uv, Vector direction);

/// What `tolerance` in space amounts to in parameter space at the end of a sequence of projected
/// points; along u if there is but one. -1 without a surface or a point.
double paramTolerance(const CParametricGeometry* surface, const CDataPointSubset& points,
                      double tolerance);

/// A curve in a surface's parameter plane on which one parameter is constant.
struct UVIsoLine {
  /// `uvEast` or `uvNorth` at the end of the range; `uvWest` (u constant) or `uvSouth` (v constant)
  /// anywhere else, also in the interior.
  BoundaryPosition boundary;
  double isoValue;
  double first;  ///< The other parameter at the curve's start.
  double last;
};

std::optional<UVIsoLine> classifyUVIsoLine(const CParametricGeometry& uvCurve,
                                           const CParametricGeometry& surface);
