#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Curves at a distance beside another curve. Offset a moves along a first direction L and offset
// b sideways along H0, both unit vectors and orthogonal to each other, so a sample moves by
// a L + b H0. Samples whose offset would come closer to another part of the curve than the
// offset allows are left out, and a cubic runs through the others.

/// The offset points of a curve in the frame of its tangent T and a direction V: L is the part of
/// V across T, H0 is T × V, and the side does not flip between neighbouring samples. Each point
/// has the curve parameter of its probe in `uv`, L in `SurfNormal` and its sample's index in
/// `side`; sharp turns of their polyline are dropped. Empty `params` are filled by facetting.
void offsetPointsInFrame(const CParametricGeometry& curve, double a, double b, const Vector& v,
                         MK::List<double>& params, CDataPointList& points);
/// The same for an iso-parameter curve of a surface: L is the surface normal and H0 the direction
/// across the curve, away from the surface. The sideways offset grows where the curve runs
/// askew to its cross direction.
void offsetPointsOnSurface(const CParametricGeometry& isoCurve, double a, double b,
                           MK::List<double>& params, CDataPointList& points);

namespace iTorv {

/// The offset of a NURBS curve by a along the part of `v` across its tangent and b along
/// tangent × `v`. With `reorder` its control point j stems from the curve's control point j, on
/// the curve's knots; otherwise an offset beyond 1 is re-approximated. A copy for offsets below
/// 1e-5 together; null when no sample keeps a point.
std::unique_ptr<NurbsSurf> offsetCurve(const NurbsSurf& curve, double a, double b, const Vector& v,
                                       bool reorder);

}  // namespace iTorv

/// The offset of the iso-curve of `surface` at `value`, by a along the surface normal and b
/// outward across the curve, on the surface's knots of that direction.
std::unique_ptr<iTorv::NurbsSurf> offsetIsoCurve(const CParametricGeometry& surface,
                                                 IsoDirection direction, double value, double a,
                                                 double b);
