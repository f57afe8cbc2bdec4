#pragma once

#include "kernel/nurbs/spline/nurbs_surf.h"

/// The cubic over [0, 1] between two points with these directions; never null.
///
/// Its inner control points lie along the directions, the factors times the chord from the ends,
/// and are then drawn towards each other by `pull` times their distance. From `divisions` = 4 on,
/// the same curve has `divisions` - 2 equal spans.
std::unique_ptr<iTorv::NurbsSurf> cubicBezierCurve(const Vector& start, const Vector& startTangent,
                                                   const Vector& end, const Vector& endTangent,
                                                   int divisions = 3, double startFactor = 0.353552,
                                                   double endFactor = 0.35355, double pull = 0);
