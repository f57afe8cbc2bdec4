#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

// Surfaces of the device's debug scene (`CSPlatform::writeDeviceGeometry`).

/// The surface through a circle of radius `r0` about `p0` and one of `r1` about `p1`, both across
/// the line between them; `r1` < 0 takes `r0`. Null when it cannot be made.
std::unique_ptr<iTorv::NurbsSurf> makeTubeSurface(const Vector& p0, const Vector& p1, double r0,
                                                  double r1 = -1);
/// A leg: circles of radius 6 at the ends and 10 at the middle.
std::unique_ptr<iTorv::NurbsSurf> makeLegSurface(const Vector& p0, const Vector& p1);
