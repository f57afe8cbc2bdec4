#pragma once

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Makes one side of a patch end on a curve and, where that curve lies on another surface, meet it
// with a common tangent plane there. Sides are uvSouth (row 0), uvNorth (the last row), uvWest
// (column 0) and uvEast (the last column); the row or column next to a side is its adjacent row.

namespace iTorv {

/// Fits the side to `target` by adaptive re-interpolation within `tolerance`, after snapping the
/// nearest end (`snapNearest`) or both ends (`snapBoth`) onto the target's ends, and writes it into
/// the net, with the knots that it needed. With `g1` the adjacent row is then turned into the
/// tangent planes of the target's surface. False, with the control points unchanged, for a side
/// that is none and when an adaptive fit fails.
bool makeG1(NurbsSurf& surface, BoundaryPosition side, const CParametricGeometry& target, bool g1,
            bool snapBoth, bool snapNearest, bool adaptive, double tolerance);

/// Spreads the side's control points over `target` by the arc length of their polygon, from the
/// nearer end, and turns the adjacent row into the target's tangent planes when it lies on a
/// surface.
bool placeBoundaryOnCurve(NurbsSurf& surface, BoundaryPosition side,
                          const CParametricGeometry& target);

/// Moves each adjacent control point onto the line from its side point to the inner end of the
/// strip's ruling there. False, and no change, unless the strip has a ruling for each.
bool alignCrossTangentsToStrip(NurbsSurf& surface, BoundaryPosition side, const NurbsSurf& strip);
/// Moves each adjacent control point into the plane through its side point across the `Normal`
/// of the matching point. False, and no change, unless there is a point for each.
bool alignCrossTangentsToNormals(NurbsSurf& surface, BoundaryPosition side,
                                 const CDataPointList& points);

}  // namespace iTorv

/// Writes the control points of `curve` into the side, weights included; with `moveAdjacent` the
/// adjacent row moves with them, so that the tangents across the side stay. False, and no change,
/// unless the curve has one control point for each.
bool setBoundaryFromCurve(iTorv::NurbsSurf& surface, BoundaryPosition side,
                          const iTorv::NurbsSurf& curve, bool moveAdjacent);
