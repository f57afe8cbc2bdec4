#pragma once

#include <optional>

#include "kernel/nurbs/spline/nurbs_surf.h"

/// Rescales the knots to [0, lengthU] and [0, lengthV], the mean lengths of the surface in space,
/// so that distances in (u, v) are roughly lengths. False for null.
bool stretchUV(iTorv::NurbsSurf* surface, double& lengthU, double& lengthV);

namespace iTorv {

/// Puts other knots, by default uniform ones a unit apart, under the same control points and resets
/// the constraints. False, and no change, unless they are healthy and for as many points.
bool setKnotsU(NurbsSurf& surface, std::optional<knots> replacement = std::nullopt);
bool setKnotsV(NurbsSurf& surface, std::optional<knots> replacement = std::nullopt);

/// Makes the parameter of an open polyline its length. Does nothing to any other curve.
void chordLengthKnotsU(NurbsSurf& curve);

}  // namespace iTorv
