#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

// Exact cuts in u; a surface is cut in all its rows. A piece is clamped, and null if it would be
// shorter than 1e-8 in its parameter.

namespace iTorv {

/// Moves the seam of a cyclic curve to its point at x. Unless the curve is reversed, the range then
/// starts at x (wrapped) and every point keeps its parameter, up to whole periods. False, and no
/// change, for another kind of curve.
bool setCyclicStart(NurbsSurf& curve, double x, bool simplifyAfter = false);

/// The piece between a and b, which runs the way the curve does, reversed or not. On a cyclic curve
/// it goes from a onwards to b, through the seam if need be; on another their order is of no
/// account, and they are kept within the range. Unless the curve is reversed, the points keep their
/// parameters, which go on rising after the seam.
std::unique_ptr<NurbsSurf> subCurve(const NurbsSurf& curve, double a, double b);

/// `subCurve` through the seam: null unless the curve is cyclic and a > b.
std::unique_ptr<NurbsSurf> wrapSubCurve(const NurbsSurf& curve, double a, double b);

/// The piece of the stored shape over [a, b], which on a cyclic curve may be any stretch.
std::unique_ptr<NurbsSurf> getTrivialSubCurve(const NurbsSurf& curve, double a, double b);

/// The stored shape over its range, on clamped knots. Null for an empty curve.
std::unique_ptr<NurbsSurf> openCyclicCurve(const NurbsSurf& curve);

/// Appends the header lines of `source` that are not empty.
void copyHeaderLines(NurbsSurf& target, const NurbsSurf& source);

}  // namespace iTorv
