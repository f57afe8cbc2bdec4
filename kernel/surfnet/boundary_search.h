#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

// Where on the boundary of a patch a point lies. A curve is a patch of one row.

struct CPointOnSurfaceBoundary {
  BoundaryPosition position = undefinedPosition;
  const iTorv::NurbsSurf* surface = nullptr;
  const CParametricGeometry* curve = nullptr;  ///< Stands in where there is no patch.
  double parameter = 0;                        ///< Along the side.

  /// A place exactly at an end of a side of `surface` becomes that corner.
  void setPosition(BoundaryPosition side, double t);
};

/// The corner whose control point is nearest, if that is within `tolerance`.
BoundaryPosition cornerPosition(const Point3d& point, const iTorv::NurbsSurf& patch,
                                double tolerance);

struct BoundaryParam {
  BoundaryPosition position;  ///< The corner that the point lies at, or else the side asked for.
  double param;               ///< -1 when that is no side, or the corner is not on it.
};

/// The parameter of a point along `side`, which at a corner is exactly the end of the range.
BoundaryParam paramOnBoundary(const Point3d& point, const iTorv::NurbsSurf& patch,
                              BoundaryPosition side, double tolerance);

struct BoundaryStretch {
  BoundaryPosition side = undefinedPosition;
  Interval range;
  CPointOnSurfaceBoundary posA;
  CPointOnSurfaceBoundary posB;
};

/// The side along which two points lie, and the stretch of it between them.
BoundaryStretch getBoundaryPOs(const Point3d& pointA, const Point3d& pointB,
                               const iTorv::NurbsSurf* patch);

inline BoundaryPosition boundarySide(const Point3d& pointA, const Point3d& pointB,
                                     const iTorv::NurbsSurf* patch) {
  return getBoundaryPOs(pointA, pointB, patch).side;
}
