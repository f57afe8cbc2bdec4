#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

// Judges the shape of a control net. A net that is missing, unhealthy or empty counts as folded,
// so that callers treat it as unusable.

namespace iTorv {

/// The angle in degrees at (i, j) between its two neighbours along u, or along v: 180 for a
/// straight run, 0 when the neighbours coincide. (i, j) must have both neighbours.
double ctrlPtAngle(const NurbsSurf& surface, int i, int j, bool alongV);

/// Whether the control polygon of a curve turns back: by more than 162° at one point, or by more
/// than 216° at two neighbouring points.
bool isControlPolygonFolded(const NurbsSurf& curve);
/// Whether a row or column of the net folds: an angle below 35° at a control point, or two
/// neighbouring angles that add up to less than 140°.
bool isControlNetFolded(const NurbsSurf& surface);
/// The same with 5° and 25°: a spike rather than a fold.
bool isControlNetSpiked(const NurbsSurf& surface);

}  // namespace iTorv
