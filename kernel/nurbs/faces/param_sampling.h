#pragma once

#include "kernel/base/interval.h"
#include "kernel/base/vector.h"

class CFlatMesh;
class CParametricGeometry;

// Ascending grid values per parameter direction, dense where the surface is long or bends.

/// Adds the ends of `range` and keeps the values within it (those at an end within 1.1e-15 for a
/// range of no width).
void restrictToRange(Vector& values, const Interval& range);

/// Steps of about `distance` along the surface, from the knots at the ranges' starts to the
/// surface's ends. Without a surface nothing changes.
void sampleParamsByDerivative(const CParametricGeometry* surface, double distance, Vector& u,
                              Vector& v, const Interval& uRange, const Interval& vRange);

/// Steps whose chords stay within `tolerance` of the iso-curves, over the ranges; `restrict` clips
/// the samples that they start from to the ranges. Without a surface nothing changes.
void subdivideWithCurvature(const CParametricGeometry* surface, double tolerance, Vector& u,
                            Vector& v, const Interval& uRange, const Interval& vRange,
                            bool restrict);

/// Appends the whole surface as quads within `tolerance`, welded. Returns the number of polygons
/// added.
int meshSurfaceGrid(const CParametricGeometry* surface, CFlatMesh* mesh, double tolerance);
