#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/base/lines.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The curve whose control points are what thinning by 25 × `tolerance` leaves of the points; with
/// `refine` it is then fitted to all of them. An open one has constraints that hold its ends, and
/// its end tangents where the points have them. The points receive their parameters. Null for fewer
/// than two.
std::unique_ptr<iTorv::NurbsSurf> fitCurveWithBoundaryConstraints(CDataPointList& points,
                                                                  bool cyclic, double tolerance,
                                                                  int degree, bool refine);

/// That fit, refined, of the curve's control points.
std::unique_ptr<iTorv::NurbsSurf> refitCurveToControlPolygon(const iTorv::NurbsSurf* curve,
                                                             double tolerance, int degree);

/// The shadow of a curve along the plane's normal. Null for null.
std::unique_ptr<iTorv::NurbsSurf> projectCurveOntoPlane(const CParametricGeometry* curve,
                                                        const Ray3D& plane, bool untwist);

namespace iTorv {

/// Exchanges neighbouring control points at which the polygon turns by more than 270° in all.
/// False when there are none.
bool untwistControlPolygon(NurbsSurf& curve);

}  // namespace iTorv
