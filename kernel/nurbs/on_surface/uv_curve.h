#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// The curve in a surface's parameter plane that a curve on it follows: its control points are
// (u, v, 0).

/// Facets the curve within `facetTolerance`, projects the facet points onto the surface one after
/// the other from `startUV` (or from the nearest of a grid of samples), unwraps them across the
/// seams of a closed surface and interpolates them at `degree`. Null when that fails and so does
/// the approximation of their polyline within `approxTolerance`.
std::unique_ptr<iTorv::NurbsSurf> uvCurveOnSurface(const CParametricGeometry& curve,
                                                   const CParametricGeometry& surface, int degree,
                                                   double approxTolerance, double facetTolerance,
                                                   const Vector* startUV = nullptr);

/// The uv curve through points whose `uv` are on the surface, for a 3-D curve that is `closed`
/// or not. On a surface that closes, a jump across its seam starts the run there, and a closed
/// curve's ends go onto the seam; `mapReversed` takes reversed directions into account.
std::unique_ptr<iTorv::NurbsSurf> fitUVPolyline(const CParametricGeometry& surface, bool closed,
                                                const CDataPointList& points, bool mapReversed,
                                                double tolerance, int degree);

/// The positions of the points that their polyline needs within `tolerance`, appended to
/// `kept`; an open chain keeps both its ends. Returns how many.
int thinPointSubset(const CDataPointSubset& points, double tolerance, MK::List<int>& kept,
                    bool closed);
int thinPoints(CDataPointList& points, double tolerance, MK::List<int>& kept, bool closed);
