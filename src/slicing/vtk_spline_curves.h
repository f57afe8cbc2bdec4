#pragma once

#include <memory>

#include "kernel/nurbs/facetting/arc_length.h"

class vtkParametricSpline;

/// A live view of a spline, which must outlive it and is for one thread at a time: a `ciCurve`.
///
/// With `extend` it is a `CCompositeCurve` from 0 to 3, in which a straight run, as long as the
/// spline's ends are apart, leads into the spline at 1 and another out of it at 2. The runs do not
/// follow later changes.
std::unique_ptr<CParametricGeometry> curveFromVtkSpline(vtkParametricSpline& spline, bool extend);

/// The table of that curve.
CArcLengthParametrisation arcLengthFromVtkSpline(vtkParametricSpline& spline, int intervals,
                                                 bool extend);
