#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

class CCONS;

namespace iTorv {

/// The exact curve that runs in `direction` where the other stored parameter is t. Null for a
/// direction that the surface does not have.
std::unique_ptr<NurbsSurf> extractIsoCurve(const NurbsSurf& surface, double t,
                                           IsoDirection direction);

/// A side as a curve on the surface, which must outlive it. The four run counter-clockwise. Null
/// for a position that is no side.
std::unique_ptr<CCONS> getBoundaryCurve(const NurbsSurf& surface, BoundaryPosition side);

/// The iso-curve of a side moved `a` along the surface normal and `b` outwards across the side, on
/// the surface's knots along it (`offsetIsoCurve`). Null for a position that is no side.
std::unique_ptr<NurbsSurf> surfaceAtBoundary(const NurbsSurf& surface, BoundaryPosition side,
                                             double a, double b);

}  // namespace iTorv

/// The iso-curve of a side, with the constraints on the single control points of that side.
std::unique_ptr<iTorv::NurbsSurf> getBoundaryIsoCurve(const iTorv::NurbsSurf& surface,
                                                      BoundaryPosition side);

/// Moves the control points of the side nearest to the curve, so that it follows the curve. False,
/// and no change, when that fails.
bool snapBoundaryToCurve(iTorv::NurbsSurf& surface, const iTorv::NurbsSurf& curve);
