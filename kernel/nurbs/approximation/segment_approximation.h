#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

// Curves with few control points, as many as their turning asks for.

/// The angles between the tangents at `intervals` + 1 parameters of equal arc length, in degrees.
double totalTurningAngle(const CParametricGeometry& curve, int intervals);

/// From 1 for a straight curve to 9 for one that turns by 220 degrees or more.
int segmentCountForTurning(double degrees);

/// The curve over [0, 1] with `segments` + 3 control points, of degree at most 4 or with
/// `fullDegree` a single Bézier piece, that fits `curve` best while it keeps the ends and each
/// inner control point stays in a plane across `curve`. Null for no segments, and if the fit fails.
std::unique_ptr<iTorv::NurbsSurf> approximateWithTangents(const CParametricGeometry& curve,
                                                          int segments, bool fullDegree);

std::unique_ptr<iTorv::NurbsSurf> approximateBySegments(const CParametricGeometry& curve,
                                                        int maxSegments, bool fullDegree);

/// Both on the same knots, so that they can be opposite sides of a patch.
std::array<std::unique_ptr<iTorv::NurbsSurf>, 2> approximatePairBySegments(
    const CParametricGeometry& a, const CParametricGeometry& b, int maxSegments, bool fullDegree);
