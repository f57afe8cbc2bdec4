#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

// More knots or a higher degree for the same shape, with the same parameters.

namespace iTorv {

/// Expresses a direction on other knots of the same degree, in one pass. The shape over their range
/// is kept exactly if they hold every present knot in it, as often. They may cover only a part (a
/// clamped piece) and, of a cyclic direction, any stretch or period (a piece across the seam, a
/// moved seam). False, and no change, for unhealthy knots or another degree.
bool refineToKnots(NurbsSurf& surface, int dir, knots finer);

/// Adds up to `times` copies of x, until it occurs as often as the degree, and returns how many.
/// A value within 1e-8 of a knot is that knot. Constraints on single points follow their points.
/// In v a curve has nothing to do, and answers `times`.
int insertKnotAt(NurbsSurf& surface, double x, int times, int dir);

/// Adds `count` evenly spaced knots to every span. With `endSpansOnly`, halves the first and the
/// last span instead, or cuts a single span at 20 % and 80 %.
bool refineKnots(NurbsSurf& surface, int dir, int count, bool endSpansOnly);

struct InsertedKnot {
  double value;
  int count;
};

/// Makes every span of a direction a Bézier piece. Returns each distinct knot, but for the closing
/// one of a cyclic direction, with the number of copies that it gained.
std::vector<InsertedKnot> decomposeToBezier(NurbsSurf& surface, int dir = kDirU);

/// Raises the degree by one; on a curve in u, whatever `dir` says. Every knot gains one copy, or
/// unless `removeAdded` as many as leave Bézier pieces. Resets the constraints. False, and no
/// change, at the highest degree.
bool elevateDegree(NurbsSurf& surface, int dir, bool removeAdded = true);

}  // namespace iTorv
