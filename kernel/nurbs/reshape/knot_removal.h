#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

// The tolerance is a distance between homogeneous control points, so it bounds the weights too. It
// holds for each copy that is removed, not for their sum.

namespace iTorv {

/// Takes out up to `count` copies of the inner knot U[index] and returns how many. Nothing changes
/// on a surface whose rows could not all lose equally many. A cyclic direction keeps one copy of
/// its seam, and one control point more than its degree.
int removeKnotAtIndex(NurbsSurf& surface, int index, int count, double tolerance, int dir = kDirU);

/// Takes out every knot that the shape does not need, in u or in both directions, and returns how
/// many. After a cancel, what was taken out stays out.
int simplifyU(NurbsSurf& surface, double tolerance, CProgress* progress = nullptr);
int simplify(NurbsSurf& surface, double tolerance, CProgress* progress = nullptr);

}  // namespace iTorv
