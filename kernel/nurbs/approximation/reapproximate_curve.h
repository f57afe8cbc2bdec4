#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

/// An open curve with at most `maxControlPoints` control points and the same ends, range and
/// direction: the curve itself when it has no more, else the least-squares fit of dense samples by
/// chord length, of degree up to 3 on uniform knots. Null for fewer than two control points, for a
/// cyclic curve and for a surface.
std::unique_ptr<iTorv::NurbsSurf> reapproximateCurve(const iTorv::NurbsSurf& curve,
                                                     int maxControlPoints);
