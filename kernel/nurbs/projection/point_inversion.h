#pragma once

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace iTorv {

/// What `projectPoints` does on a NURBS.
void invertPoints(const NurbsSurf& surface, const CDataPointSubset& points, int maxIterations);

/// Brings each cyclic parameter of `uv` to within 0.01 before the start and 0.01 before the end of
/// its range, so that a point just before the seam stays beside those just after it.
void wrapCyclicParams(const NurbsSurf& surface, Vector& uv);

}  // namespace iTorv
