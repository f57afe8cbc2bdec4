#pragma once

#include <memory>
#include <span>

#include "kernel/nurbs/spline/nurbs_surf.h"

// Exact surfaces of revolution: u goes round the axis and v along the profile. They face outwards
// where the profile runs along the axis.

/// The frustum about the z axis, made of `circleCurve`s; the axis points from the first height to
/// the second. A cap is a flat ring down to a radius of 1e-6, which tessellation closes.
std::unique_ptr<iTorv::NurbsSurf> coneSurface(double radius1, double radius2, double height1,
                                              double height2, bool capStart, bool capEnd);

/// Likewise through (radius, height) pairs; a pair that repeats its neighbour counts once. `closed`
/// leads from the last back to the first. Null for an odd count or fewer than two distinct circles.
std::unique_ptr<iTorv::NurbsSurf> coneSurfaceMulti(std::span<const double> profile, bool capStart,
                                                   bool capEnd, bool closed);

/// With v from the pole above the centre in y to the one below. Null unless the radius is positive.
std::unique_ptr<iTorv::NurbsSurf> sphereSurface(const Vector& centre, double radius);

namespace iTorv {

/// Cyclic in u over [0, 4], a quarter turn a unit, with the profile at u = 0.
std::unique_ptr<NurbsSurf> revolve(const NurbsSurf& profile, const Vector& pointOnAxis,
                                   const Vector& axis);

}  // namespace iTorv
