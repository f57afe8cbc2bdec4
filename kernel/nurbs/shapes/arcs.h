#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

// Circles and arcs are exact, and turn right-handed about their axis.

/// Clamped, three arcs over [0, 3]. It starts 60° on from `orthogonalVector(axis)`.
std::unique_ptr<iTorv::NurbsSurf> circleCurve(const Vector& centre, const Vector& axis,
                                              double radius);

/// Cyclic, four arcs over [0, 4]. It starts towards `startDirection`, which should be across the
/// axis. An `aspect` other than 1 stretches it to an ellipse across that direction.
std::unique_ptr<iTorv::NurbsSurf> circleCurveCyclic(const Vector& centre, const Vector& axis,
                                                    const Vector& startDirection, double aspect,
                                                    double radius);

/// The shorter way round, over [0, 1]. Null for three points on a line.
std::unique_ptr<iTorv::NurbsSurf> circularArc(const Vector& start, const Vector& end,
                                              const Vector& centre);

/// An arc of less than 180° that leaves `start` AGAINST `tangent`. Its centre lies along the unit
/// vector `radial`.
std::unique_ptr<iTorv::NurbsSurf> arcFromPoint(const Vector& start, const Vector& tangent,
                                               const Vector& radial, double radius, double degrees);

/// The Bézier curve over [0, 1].
std::unique_ptr<iTorv::NurbsSurf> makeQuadraticCurve(const Vector& p0, const Vector& p1,
                                                     const Vector& p2);
