#pragma once

#include <span>

#include "kernel/base/lines.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// A polygon here is a cyclic curve of degree 1 with a control point for each corner.

/// The polygon with at most `corners` corners, and no fewer than three: again and again, the edge
/// goes whose two neighbours meet nearest to one of its ends.
std::unique_ptr<iTorv::NurbsSurf> reducePolygonCorners(const iTorv::NurbsSurf& polygon,
                                                       int corners);

/// Moves the edges of a convex polygon outwards; a sharp corner goes at most ten times as far. The
/// polygon then begins one corner later.
void offsetClosedPolygon(iTorv::NurbsSurf& polygon, double distance);

/// A polygon of four corners round the curves as seen in `plane`: their reduced convex hull, or the
/// smallest rectangle round their control points. Null if there is none.
std::unique_ptr<iTorv::NurbsSurf> quadrilateralOfCurves(
    std::span<const iTorv::NurbsSurf* const> curves, const Ray3D& plane, bool viaHull);
