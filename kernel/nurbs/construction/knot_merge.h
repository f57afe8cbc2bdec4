#pragma once

#include "kernel/nurbs/construction/curve_list.h"

// Making curves or surfaces compatible: one degree and one knot vector. All change them in place.

/// Raises all to the highest degree among them.
void unifyDegrees(NurbsSpan members, int dir);

/// Maps members of one degree onto the union of their ranges and gives each the knots of all; the
/// shapes stay. False for different degrees and for a mixture of end conditions.
bool classicKnotMerge(NurbsSpan members, int dir);
bool mergeKnotPair(iTorv::NurbsSurf& a, iTorv::NurbsSurf& b);

/// Refines the curve to as many control points as `target` has and puts those knots under them,
/// which CHANGES the shape slightly.
bool adoptKnotVector(iTorv::NurbsSurf& curve, const knots& target);

enum class KnotMerge {
  kClassic = 1,
  kPairwise = 2,  ///< Each with the richest in turn, until all have its knots.
  kAdopt = 3      ///< All adopt the knots of the richest.
};

/// Unifies the degrees in u, then merges.
bool mergeKnotsU(NurbsSpan curves, KnotMerge mode);
