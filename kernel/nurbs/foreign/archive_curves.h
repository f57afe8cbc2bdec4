#pragma once

#include <memory>

#include "kernel/nurbs/foreign/ci_curve.h"

class ON_Curve;
class ON_NurbsCurve;

// Between the curves of the archive and those of the kernel.

/// Null for null and for a curve that is not valid.
std::unique_ptr<iTorv::NurbsSurf> onNurbsCurveToNurbsCurve(const ON_NurbsCurve* curve);

/// The curve as it is traversed, reversed and trimmed; a cyclic one is opened. Unless it is a
/// `spaceCurve` it lies in a parameter plane and loses its z. Null for null and an empty curve.
std::unique_ptr<ON_NurbsCurve> nurbsCurveToOnCurve(const iTorv::NurbsSurf* curve, bool spaceCurve);

/// A view of `curve`, which must outlive it. The trims and edges of a brep have theirs in
/// `archive_breps.h`.
std::unique_ptr<ciCurve> onTrimToCons(const ON_Curve& curve);
