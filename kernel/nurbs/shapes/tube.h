#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The surface through circles across the curve, facing outwards. Without caps u goes round the
/// circles and v along the curve. With `caps`, the half spheres that an open curve gets, u runs
/// from pole to pole and v round. A bend tighter than the radius makes the tube cross itself;
/// `dropSelfIntersecting` leaves out the circles that come near the curve elsewhere. Null for a
/// null curve, one without length, or a radius that is not positive.
std::unique_ptr<iTorv::NurbsSurf> tubeSurface(const iTorv::NurbsSurf* curve, double radius,
                                              bool caps, bool dropSelfIntersecting);

/// Widens the tube around `curve` across the normals of `points`, which lie along the curve and
/// receive their parameters: at the distance `radius` by up to as much again, the more the steeper
/// that sideways direction is. False, and no change, for null and when no such field exists.
bool rbfDeformSurface(const iTorv::NurbsSurf* curve, const CDataPointSubset& points,
                      iTorv::NurbsSurf* tube, double radius);
