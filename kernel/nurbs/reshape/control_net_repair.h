#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

// Repairs of a control net's shape.

namespace iTorv {

/// Moves every control point at which its neighbours along u, then along v, meet at less than
/// `maxAngle` degrees to their midpoint, and smooths the net round each. True when more than a
/// tenth of the net moved, which marks it as damaged.
bool healSpikes(NurbsSurf& surface, double maxAngle);

/// Recomputes the control points more than `border` inside the rectangle (i0, j0) to (i1, j1),
/// whose indices are clamped into the net, as a membrane spanned by its edge. False, and no
/// change, for a rectangle without area.
bool smoothControlNetRegion(NurbsSurf& surface, int i0, int j0, int i1, int j1, int border);

/// Spaces the control points of every row, then of every column, evenly along their polygon;
/// `resetKnots` also makes both knot vectors uniform over their ranges.
void equalizeControlNet(NurbsSurf& surface, bool resetKnots);

}  // namespace iTorv

/// The curve of `degree` through n + 1 points of `curve` at equal arc length, or with `uniform`
/// false crowded towards the ends, refitted at their chord lengths on its own knots.
std::unique_ptr<iTorv::NurbsSurf> resampleCurveToNurbs(const CParametricGeometry& curve,
                                                       int intervals, int degree, bool uniform);
