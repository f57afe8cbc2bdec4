#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

namespace iTorv {

/// Cuts a direction to its range and clamps it there, so that the outer control points lie on the
/// shape. The parameters stay. False, and no change, for a range without length.
bool clampToRange(NurbsSurf& surface, int dir);

/// A copy that stores backwards what the original only flags as reversed.
std::unique_ptr<NurbsSurf> copyAsTraversed(const NurbsSurf& surface);

}  // namespace iTorv

/// A copy with open knots in the first cyclic direction, the wrapping control points spelled out.
/// Null without such a direction.
std::unique_ptr<iTorv::NurbsSurf> unwrapCyclicKnots(const iTorv::NurbsSurf& surface);

/// The same shape as CAD programs take it: clamped, untrimmed and without reverse flags.
std::unique_ptr<iTorv::NurbsSurf> makeAcisCompliant(const iTorv::NurbsSurf* surface);
